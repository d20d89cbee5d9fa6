// Pen tablets over evdev: a decoder that turns raw input_event records (from a device node, a pipe,
// any file descriptor) into pen packets, and a thin device part that finds the pen among
// /dev/input/event* with libevdev and reads its absolute ranges and tool bits. Machines without a
// pen device (or without /dev/input) simply find none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace platform {

// One packet: the status bits, the position in screen pixels and the raw pressure.
struct TabletPacket {
    uint32_t status = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t pressure = 0;
};

// Status bits of a packet.
enum : uint32_t {
    kPacketOutOfProximity = 0x01,  // the pen left the tablet's range with this packet
    kPacketQueueError = 0x02,      // events were lost before this packet
    kPacketInverted = 0x10,        // the pen's eraser end is in use
};

struct AxisRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
};

// The device's absolute axes and the screen the position is mapped onto: the x range spreads over
// screenWidth pixels, the y range over screenHeight (0 keeps device units).
struct TabletGeometry {
    AxisRange x, y, pressure;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};

// Size of one input_event record on this machine.
size_t inputEventSize();
// Packs one record the way the kernel writes it (tests write these into pipes).
std::vector<uint8_t> encodeInputEvent(uint16_t type, uint16_t code, int32_t value);

class TabletDecoder {
public:
    explicit TabletDecoder(const TabletGeometry &geometry = {}) : geometry_(geometry) {}

    // Takes bytes of input_event records (a record may be split across calls). A packet is made at
    // each SYN_REPORT while the pen is near, and one more, marked out of proximity, when it leaves.
    // After SYN_DROPPED everything up to the next SYN_REPORT is discarded and the next packet carries
    // the queue-error bit.
    void feed(const uint8_t *bytes, size_t count, std::deque<TabletPacket> &out);

    // Current axis and tool state as the records left it (also what a resynchronisation sets).
    struct State {
        int32_t rawX = 0, rawY = 0, rawPressure = 0;
        bool pen = false, eraser = false;
    };
    const State &state() const { return state_; }
    void resynchronise(const State &state) { state_ = state; }
    bool droppedSinceLastReport() const { return dropping_; }
    const TabletGeometry &geometry() const { return geometry_; }

private:
    void record(uint16_t type, uint16_t code, int32_t value, std::deque<TabletPacket> &out);
    int32_t mapAxis(int32_t raw, const AxisRange &range, int32_t pixels) const;

    TabletGeometry geometry_;
    State state_;
    std::vector<uint8_t> partial_;
    bool dropping_ = false;
    bool lostEvents_ = false;
    bool wasNear_ = false;
};

// A pen device opened through libevdev: its file descriptor (non-blocking) and ranges.
struct PenDevice {
    int fd = -1;
    std::string path;
    std::string name;
    AxisRange x, y, pressure;
    bool hasEraser = false;
};

// The first event device under `directory` with a pen tool and absolute x, y and pressure axes;
// false (nothing open) when there is none.
bool openPenDevice(PenDevice &device, const char *directory = "/dev/input");
void closePenDevice(PenDevice &device);
// Reads every record waiting on the descriptor into the decoder; after a drop on a real device the
// axis and tool state are read back from it. False when the descriptor failed or was closed.
bool readTabletEvents(int fd, TabletDecoder &decoder, std::deque<TabletPacket> &out);

}  // namespace platform
