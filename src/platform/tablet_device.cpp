/*
 * Finds a pen among the input event devices and turns its kernel events into tablet packets.
 * openPenDevice picks the device and reads its axis ranges; readTabletEvents drains the descriptor
 * into TabletDecoder::feed, which cuts the bytes into events for record. Axis and tool events only
 * update the decoder's state, and a packet is made from that state when a report ends. After lost
 * events, the reader asks the device for its current state and gives it to the decoder.
 */
#include "platform/tablet_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

size_t inputEventSize() { return sizeof(input_event); }

// Produces the same native byte layout that TabletDecoder::feed consumes, with the time left at
// zero.
std::vector<uint8_t> encodeInputEvent(uint16_t type, uint16_t code, int32_t value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&event);
    return {bytes, bytes + sizeof event};
}

// With a range of 0..1000 and 101 pixels, raw 500 gives 500 * 100 / 1000 = 50. Values outside the
// range land on the nearest edge. Without a usable range or screen size the raw value passes
// through unchanged.
int32_t TabletDecoder::mapAxis(int32_t raw, const AxisRange &range, int32_t pixels) const {
    const int64_t span = int64_t(range.maximum) - range.minimum;
    if (pixels <= 0 || span <= 0) return raw;
    // The range spreads over the pixels: the minimum lands on 0, the maximum on pixels - 1.
    const int64_t offset = std::clamp<int64_t>(int64_t(raw) - range.minimum, 0, span);
    return int32_t(offset * (pixels - 1) / span);
}

// Input may be split anywhere, even inside an event. Where an event takes 24 bytes, a call with 36
// handles one event and keeps 12 bytes in partial_ for the next call.
void TabletDecoder::feed(const uint8_t *bytes, size_t count, std::deque<TabletPacket> &out) {
    if (!bytes) return;
    const size_t size = sizeof(input_event);
    partial_.insert(partial_.end(), bytes, bytes + count);
    size_t at = 0;
    for (; at + size <= partial_.size(); at += size) {
        input_event event;
        // Copied out because the bytes in partial_ need not be aligned for an input_event.
        std::memcpy(&event, partial_.data() + at, size);
        record(event.type, event.code, event.value, out);
    }
    partial_.erase(partial_.begin(), partial_.begin() + ptrdiff_t(at));
}

void TabletDecoder::record(uint16_t type, uint16_t code, int32_t value, std::deque<TabletPacket> &out) {
    if (type == EV_SYN && code == SYN_DROPPED) {
        // The two flags end at different times: dropping_ at the next SYN_REPORT, lostEvents_ only
        // when a packet has carried the queue error out.
        dropping_ = true;
        lostEvents_ = true;
        return;
    }
    // The report that ends the gap is swallowed too, so no packet is built from a half-updated
    // state.
    if (dropping_) {
        // The kernel's buffer overflowed: what follows up to the next report is incomplete.
        if (type == EV_SYN && code == SYN_REPORT) dropping_ = false;
        return;
    }
    switch (type) {
        case EV_ABS:
            if (code == ABS_X)
                state_.rawX = value;
            else if (code == ABS_Y)
                state_.rawY = value;
            else if (code == ABS_PRESSURE)
                state_.rawPressure = value;
            break;
        case EV_KEY:
            if (code == BTN_TOOL_PEN)
                state_.pen = value != 0;
            else if (code == BTN_TOOL_RUBBER)
                state_.eraser = value != 0;
            break;
        case EV_SYN: {
            if (code != SYN_REPORT) break;
            const bool near = state_.pen || state_.eraser;
            // wasNear_ lets one more packet through after the pen leaves, marked out of proximity
            // and with pressure 0. Later reports stay silent until a tool comes near again.
            if (!near && !wasNear_) break;
            TabletPacket packet;
            packet.x = mapAxis(state_.rawX, geometry_.x, geometry_.screenWidth);
            packet.y = mapAxis(state_.rawY, geometry_.y, geometry_.screenHeight);
            // A negative reading is raised to 0 first, since the conversion to unsigned would make
            // it huge.
            packet.pressure = near ? uint32_t(std::max(0, state_.rawPressure)) : 0;
            if (state_.eraser) packet.status |= kPacketInverted;
            if (!near) packet.status |= kPacketOutOfProximity;
            if (lostEvents_) packet.status |= kPacketQueueError;
            lostEvents_ = false;
            wasNear_ = near;
            out.push_back(packet);
            break;
        }
        default: break;
    }
}

namespace {
// Demands the pen tool as well as position and pressure, so mice and plain touch devices without
// that tool are passed over.
bool isPen(libevdev *device) {
    return libevdev_has_event_code(device, EV_KEY, BTN_TOOL_PEN) && libevdev_has_event_code(device, EV_ABS, ABS_X) &&
           libevdev_has_event_code(device, EV_ABS, ABS_Y) && libevdev_has_event_code(device, EV_ABS, ABS_PRESSURE);
}

AxisRange rangeOf(libevdev *device, unsigned code) {
    const input_absinfo *info = libevdev_get_abs_info(device, code);
    return info ? AxisRange{info->minimum, info->maximum} : AxisRange{};
}
}  // namespace

// Takes the first device, in name order, that opens and passes isPen. On success the descriptor
// stays open in device until closePenDevice; candidates that do not fit are closed here.
bool openPenDevice(PenDevice &device, const char *directory) {
    device = PenDevice{};
    if (!directory) return false;
    DIR *dir = opendir(directory);
    if (!dir) return false;
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir))
        if (std::strncmp(entry->d_name, "event", 5) == 0) names.push_back(entry->d_name);
    closedir(dir);
    // readdir promises no order, so sorting makes the choice repeatable. The order is textual:
    // event10 comes before event2.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        const std::string path = std::string(directory) + "/" + name;
        // Non-blocking reads let readTabletEvents stop when the queue is empty instead of waiting
        // for the next event.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        libevdev *evdev = nullptr;
        if (libevdev_new_from_fd(fd, &evdev) == 0 && isPen(evdev)) {
            device.fd = fd;
            device.path = path;
            device.name = libevdev_get_name(evdev) ? libevdev_get_name(evdev) : "";
            device.x = rangeOf(evdev, ABS_X);
            device.y = rangeOf(evdev, ABS_Y);
            device.pressure = rangeOf(evdev, ABS_PRESSURE);
            device.hasEraser = libevdev_has_event_code(evdev, EV_KEY, BTN_TOOL_RUBBER);
            // libevdev_free does not close the descriptor, so device.fd remains usable.
            libevdev_free(evdev);
            return true;
        }
        if (evdev) libevdev_free(evdev);
        close(fd);
    }
    return false;
}

void closePenDevice(PenDevice &device) {
    if (device.fd >= 0) close(device.fd);
    device = PenDevice{};
}

// Reads until nothing is waiting. True means the source is drained but still open; false means a
// bad descriptor, the end of the stream or a read error. Packets decoded before a false return are
// still in out.
bool readTabletEvents(int fd, TabletDecoder &decoder, std::deque<TabletPacket> &out) {
    if (fd < 0) return false;
    uint8_t buffer[64 * sizeof(input_event)];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            decoder.feed(buffer, size_t(got), out);
            if (decoder.droppedSinceLastReport()) {
                // A real device can say where things stand now; a pipe cannot, and keeps the old state.
                TabletDecoder::State now = decoder.state();
                input_absinfo info{};
                if (ioctl(fd, EVIOCGABS(ABS_X), &info) == 0) now.rawX = info.value;
                if (ioctl(fd, EVIOCGABS(ABS_Y), &info) == 0) now.rawY = info.value;
                if (ioctl(fd, EVIOCGABS(ABS_PRESSURE), &info) == 0) now.rawPressure = info.value;
                // One bit for each key code, rounded up to whole words: with 64-bit words, 767 /
                // 64 + 1 = 12.
                unsigned long keys[KEY_MAX / (8 * sizeof(unsigned long)) + 1] = {};
                if (ioctl(fd, EVIOCGKEY(sizeof keys), keys) >= 0) {
                    const auto bit = [&](unsigned code) {
                        // With 64-bit words, BTN_TOOL_PEN (320) is bit 0 of word 5, and
                        // BTN_TOOL_RUBBER (321) is bit 1.
                        return (keys[code / (8 * sizeof(unsigned long))] >> (code % (8 * sizeof(unsigned long)))) & 1;
                    };
                    now.pen = bit(BTN_TOOL_PEN);
                    now.eraser = bit(BTN_TOOL_RUBBER);
                }
                decoder.resynchronise(now);
            }
            continue;
        }
        if (got == 0) return false;  // the writer went away
        // A signal interrupted the read before any data arrived, so it is simply repeated.
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

}  // namespace platform
