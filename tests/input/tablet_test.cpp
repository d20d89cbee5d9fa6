// The tablet decoder against exact input_event sequences written into a pipe, and the tablet
// exports with and without a context.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "input/tablet_state.h"
#include "platform/tablet_device.h"
#include "pollux.h"

namespace {
using platform::TabletPacket;

// One input_event without its time, in the order encodeInputEvent takes the parts, so a test can
// list events as brace triples.
struct Event {
    uint16_t type, code;
    int32_t value;
};

// Joins the encoded records with nothing between them, as the kernel would deliver them: three
// events of 24 bytes give 72 bytes.
std::vector<uint8_t> records(const std::vector<Event> &events) {
    std::vector<uint8_t> bytes;
    for (const Event &e : events) {
        const std::vector<uint8_t> r = platform::encodeInputEvent(e.type, e.code, e.value);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    return bytes;
}

// Closes a group of events. The decoder gives at most one packet per report, so axis events with
// no report after them yield nothing.
const Event kReport{EV_SYN, SYN_REPORT, 0};

// The screen sizes are one above a round number so that the last pixel is 100 or 50. Both axes
// then come to ten device units a pixel, and expected positions can be worked out by hand: x 300
// gives 300 x 100 div 1000 = 30.
platform::TabletGeometry geometry() {
    platform::TabletGeometry g;
    g.x = {0, 1000};
    g.y = {0, 500};
    g.pressure = {0, 1023};
    g.screenWidth = 101;  // 0..1000 -> 0..100
    g.screenHeight = 51;  // 0..500 -> 0..50
    return g;
}

// Owns both ends of a pipe and closes them at the end of the scope, so a test that stops early at
// a failed ASSERT leaves no descriptor open.
class Pipe {
public:
    Pipe() {
        int fds[2];
        // If pipe2 fails, both ends stay -1: the destructor then skips them and the first write()
        // reports the failure.
        if (pipe2(fds, O_CLOEXEC) == 0) readEnd = fds[0], writeEnd = fds[1];
    }
    ~Pipe() {
        if (readEnd >= 0) close(readEnd);
        if (writeEnd >= 0) close(writeEnd);
    }
    // Returns void because ASSERT_EQ leaves the function with a plain return. A failure ends only
    // this helper, and the caller carries on. A partial write counts as a failure too.
    void write(const std::vector<uint8_t> &bytes) const {
        ASSERT_EQ(::write(writeEnd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    int readEnd = -1, writeEnd = -1;
};

// Runs the events through a new pipe and a new decoder, so no pen state carries over between
// cases. With splitEvery at 0 everything is written and read at once. Otherwise each piece is read
// before the next is written, and the decoder must keep the unfinished record: with pieces of 7
// bytes, the fourth completes the first record and brings 4 bytes of the second.
std::deque<TabletPacket> decodeThroughPipe(const std::vector<Event> &events, size_t splitEvery = 0) {
    Pipe pipe;
    const int flags = fcntl(pipe.readEnd, F_GETFL);
    // The write end stays open in this same thread, so a blocking read on the emptied pipe would
    // wait forever.
    fcntl(pipe.readEnd, F_SETFL, flags | O_NONBLOCK);
    platform::TabletDecoder decoder(geometry());
    std::deque<TabletPacket> packets;
    const std::vector<uint8_t> bytes = records(events);
    if (splitEvery == 0) {
        pipe.write(bytes);
        // Running out of data counts as success, not as the end of the stream.
        EXPECT_TRUE(platform::readTabletEvents(pipe.readEnd, decoder, packets));
    } else {
        // Records split at odd places between reads.
        for (size_t at = 0; at < bytes.size(); at += splitEvery) {
            // The last piece may be shorter: 11 events are 264 bytes, which makes 37 pieces of 7
            // and one of 5.
            pipe.write(
                std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + splitEvery)));
            EXPECT_TRUE(platform::readTabletEvents(pipe.readEnd, decoder, packets));
        }
    }
    return packets;
}

void expectPackets(const std::deque<TabletPacket> &got, const std::vector<TabletPacket> &want, const char *name) {
    // ASSERT, not EXPECT: with fewer packets than wanted the loop below would index past the end
    // of `got`.
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].status, want[i].status) << name << " packet " << i;
        EXPECT_EQ(got[i].x, want[i].x) << name << " packet " << i;
        EXPECT_EQ(got[i].y, want[i].y) << name << " packet " << i;
        EXPECT_EQ(got[i].pressure, want[i].pressure) << name << " packet " << i;
    }
}
}  // namespace

// A packet repeats the last known value of an axis its report did not mention: in the first case
// the second packet keeps y = 25.
TEST(TabletDecoder, EventSequences) {
    struct Case {
        const char *name;
        std::vector<Event> events;
        std::vector<TabletPacket> packets;
    };
    // In the eraser case the pen leaves and the rubber arrives within one report, so no
    // out-of-proximity packet comes between them, and the leaving packet has pressure 0 although
    // no event said so. In the dropped case x 900 and pressure 800 are ignored and their report
    // gives no packet. The next packet still has x = 10 and carries the error flag.
    const Case cases[] = {
        {"proximity in, move, out",
         {{EV_KEY, BTN_TOOL_PEN, 1},
          {EV_ABS, ABS_X, 500},
          {EV_ABS, ABS_Y, 250},
          {EV_ABS, ABS_PRESSURE, 0},
          kReport,
          {EV_ABS, ABS_X, 1000},
          {EV_ABS, ABS_PRESSURE, 1023},
          kReport,
          {EV_KEY, BTN_TOOL_PEN, 0},
          {EV_ABS, ABS_PRESSURE, 0},
          kReport},
         {{0, 50, 25, 0}, {0, 100, 25, 1023}, {platform::kPacketOutOfProximity, 100, 25, 0}}},
        {"nothing while the pen is away", {{EV_ABS, ABS_X, 10}, kReport, {EV_ABS, ABS_X, 20}, kReport}, {}},
        {"pen turned to the eraser",
         {{EV_KEY, BTN_TOOL_PEN, 1},
          {EV_ABS, ABS_PRESSURE, 300},
          kReport,
          {EV_KEY, BTN_TOOL_PEN, 0},
          {EV_KEY, BTN_TOOL_RUBBER, 1},
          kReport,
          {EV_KEY, BTN_TOOL_RUBBER, 0},
          kReport},
         {{0, 0, 0, 300}, {platform::kPacketInverted, 0, 0, 300}, {platform::kPacketOutOfProximity, 0, 0, 0}}},
        {"dropped events up to the next report are lost",
         {{EV_KEY, BTN_TOOL_PEN, 1},
          {EV_ABS, ABS_X, 100},
          kReport,
          {EV_SYN, SYN_DROPPED, 0},
          {EV_ABS, ABS_X, 900},
          {EV_ABS, ABS_PRESSURE, 800},
          kReport,
          {EV_ABS, ABS_Y, 500},
          kReport},
         {{0, 10, 0, 0}, {platform::kPacketQueueError, 10, 50, 0}}},
        {"axes beyond the range are held at its ends",
         {{EV_KEY, BTN_TOOL_PEN, 1}, {EV_ABS, ABS_X, -40}, {EV_ABS, ABS_Y, 9000}, kReport},
         {{0, 0, 50, 0}}},
        {"other event types pass by",
         {{EV_KEY, BTN_TOOL_PEN, 1},
          {EV_MSC, MSC_SERIAL, 77},
          {EV_KEY, BTN_TOUCH, 1},
          {EV_ABS, ABS_TILT_X, 5},
          kReport},
         {{0, 0, 0, 0}}},
    };
    for (const Case &c : cases) {
        expectPackets(decodeThroughPipe(c.events), c.packets, c.name);
        // 7 and 24 share no factor, so over seven records the cuts fall on each byte offset of a
        // record once.
        expectPackets(decodeThroughPipe(c.events, 7), c.packets, c.name);  // records split across reads
    }
}

TEST(TabletDecoder, RecordsAreTheKernelLayout) {
    // Four different bytes in the value, so that a wrong byte order cannot pass.
    const std::vector<uint8_t> r = platform::encodeInputEvent(EV_ABS, ABS_PRESSURE, 0x01020304);
    ASSERT_EQ(r.size(), sizeof(input_event));
    // 24 holds where the time is two 8-byte fields. The size is asserted first because memcmp
    // below reads bytes 16 to 23.
    ASSERT_EQ(r.size(), 24u);
    // After the 16-byte time: type, code, value, little-endian.
    const uint8_t tail[8] = {EV_ABS, 0, ABS_PRESSURE, 0, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(0, std::memcmp(r.data() + 16, tail, 8));
}

TEST(TabletDevice, NoPenDeviceMeansNoTablet) {
    platform::PenDevice device;
    EXPECT_FALSE(platform::openPenDevice(device, "/nonexistent/input"));
    EXPECT_EQ(device.fd, -1);
    // A directory of event nodes that are not devices (plain files) holds no pen either.
    char dir[] = "/tmp/plx_input_XXXXXX";
    // mkdtemp writes the final name over the X's, which is why `dir` is a writable array and not a
    // string literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string node = std::string(dir) + "/event0";
    FILE *f = std::fopen(node.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a device", f);
    std::fclose(f);
    EXPECT_FALSE(platform::openPenDevice(device, dir));
    // rmdir removes only empty directories, so the file has to go first.
    std::remove(node.c_str());
    rmdir(dir);
}

// The exports work on one process-wide state. It is closed and replaced by a fresh TabletState
// before and after each test, so that each starts as if the library had just been loaded, whatever
// ran before.
class TabletExports : public ::testing::Test {
protected:
    void SetUp() override {
        PLX_CloseTablet();
        tabletState() = TabletState{};
    }
    void TearDown() override {
        PLX_CloseTablet();
        tabletState() = TabletState{};
    }
};

// Without a context the pressure query returns the remembered value and leaves it alone: 100 at
// first, 10 after a reset. It does not climb as it does with a context.
TEST_F(TabletExports, WithoutAContextEveryQueryGivesTheNoTabletResult) {
    EXPECT_EQ(PLX_ReadTabletPressure(0), 100) << "100 when the library has just loaded";
    EXPECT_EQ(PLX_ReadTabletPressure(0), 100) << "unchanged without a context";
    PLX_ResetTabletPressure();
    EXPECT_EQ(PLX_ReadTabletPressure(0), 10);
    EXPECT_EQ(PLX_ReadTabletPressure(5), 10);
    EXPECT_EQ(PLX_ReadTabletPackets(), 0);
    EXPECT_EQ(PLX_SetTabletOrigin(), 0);
    for (int32_t i : {0, 1, -1, 255}) {
        EXPECT_EQ(PLX_ReadRawTabletPressure(i), 0);
        EXPECT_EQ(PLX_IsPacketInvert(i), 0);
        EXPECT_EQ(PLX_PacketStatus(i), 0);
        EXPECT_EQ(PLX_ReadTabletX(i), 0);
        EXPECT_EQ(PLX_ReadTabletY(i), 0);
    }
    // These machines have no pen device: the context never opens.
    if (access("/dev/input", F_OK) != 0) {
        // Where the directory exists a real pen might open, so the result is checked only when it
        // is missing.
        EXPECT_EQ(PLX_InitTablet(nullptr), 0);
    }
    PLX_CloseTablet();
}

// The steps share one stream and one state, so their order matters: the remembered pressure, the
// origin and the eraser's proximity all carry over from one step to the next.
TEST_F(TabletExports, PacketsFromAStream) {
    Pipe pipe;
    platform::TabletGeometry g = geometry();
    ASSERT_EQ(openTabletStream(pipe.readEnd, g), 1);
    EXPECT_EQ(tabletState().pressureRange, 1023);

    // A context and no packets: the pressure climbs from 10 by 25 to 100.
    PLX_ResetTabletPressure();
    // Each read returns the remembered value and then raises it by 25, limited to 100: after 85
    // comes 100, not 110.
    for (int32_t expected : {10, 35, 60, 85, 100, 100}) EXPECT_EQ(PLX_ReadTabletPressure(0), expected);

    pipe.write(records({{EV_KEY, BTN_TOOL_PEN, 1},
                        {EV_ABS, ABS_X, 300},
                        {EV_ABS, ABS_Y, 100},
                        {EV_ABS, ABS_PRESSURE, 1023},
                        kReport,
                        {EV_ABS, ABS_PRESSURE, 511},
                        kReport,
                        {EV_ABS, ABS_PRESSURE, 0},
                        kReport,
                        {EV_KEY, BTN_TOOL_PEN, 0},
                        {EV_KEY, BTN_TOOL_RUBBER, 1},
                        {EV_ABS, ABS_PRESSURE, 200},
                        kReport}));
    ASSERT_EQ(PLX_ReadTabletPackets(), 4);
    EXPECT_EQ(PLX_ReadTabletPressure(0), 100) << "range 1023, raw 1023";
    // 511 x 100 div 1023 = 49, rounded down.
    EXPECT_EQ(PLX_ReadTabletPressure(1), 49) << "raw 511";
    EXPECT_EQ(PLX_ReadTabletPressure(2), 1) << "raw 0 gives 1, never 0";
    EXPECT_EQ(PLX_ReadRawTabletPressure(2), 0);
    // The raw query is a percentage as well, but without the lower limit of 1: 200 x 100 div 1023
    // = 19.
    EXPECT_EQ(PLX_ReadRawTabletPressure(3), 19);
    EXPECT_EQ(PLX_IsPacketInvert(2), 0);
    EXPECT_EQ(PLX_IsPacketInvert(3), 1);
    EXPECT_EQ(PLX_PacketStatus(3), int32_t(platform::kPacketInverted));
    EXPECT_EQ(PLX_ReadTabletX(0), 30);
    EXPECT_EQ(PLX_ReadTabletY(0), 10);
    EXPECT_EQ(PLX_ReadTabletX(4), 0) << "an index equal to the count";
    // As an unsigned number -1 is 4294967295, which is above any count, so one comparison rejects
    // both kinds of bad index.
    EXPECT_EQ(PLX_ReadTabletX(-1), 0) << "negative indexes compare unsigned";
    // Without a packet at that index, the pressure goes on from the last one read (the raw query
    // does not count).
    EXPECT_EQ(PLX_ReadTabletPressure(4), 1);
    EXPECT_EQ(PLX_ReadTabletPressure(4), 26);

    // The origin is subtracted.
    tabletState().originX = 10;
    tabletState().originY = 20;
    EXPECT_EQ(PLX_ReadTabletX(0), 20);
    // 10 - 20: positions left of or above the origin are negative and are not limited to 0.
    EXPECT_EQ(PLX_ReadTabletY(0), -10);

    // Reset empties the queue; the next read starts afresh.
    pipe.write(records({{EV_ABS, ABS_X, 0}, kReport, {EV_ABS, ABS_X, 10}, kReport}));
    // Both reports are still unread in the pipe at this point, so the reset must drain the stream
    // as well as the queue for the next read to find 0.
    PLX_ResetTabletPressure();
    EXPECT_EQ(PLX_ReadTabletPackets(), 0);

    // More than 256 waiting: the newest 256 are kept and the first says packets were lost.
    std::vector<Event> many;
    // The eraser is still near from the first batch, so these reports give packets without a new
    // proximity event. Of the 300, the 44 oldest are lost.
    for (int i = 0; i < 300; ++i) {
        many.push_back({EV_ABS, ABS_X, i});
        many.push_back(kReport);
    }
    // 600 records are 14400 bytes. They must fit into the pipe, since nothing reads while this
    // write runs.
    pipe.write(records(many));
    ASSERT_EQ(PLX_ReadTabletPackets(), 256);
    // Only the error bit is compared, because the eraser also sets the inverted bit.
    EXPECT_EQ(PLX_PacketStatus(0) & int32_t(platform::kPacketQueueError), int32_t(platform::kPacketQueueError));
    // The origin x of 10 set above still applies: 299 x 100 div 1000 = 29, read as 19.
    EXPECT_EQ(PLX_ReadTabletX(255) + 10, 299 * 100 / 1000);

    PLX_CloseTablet();
    EXPECT_EQ(PLX_ReadTabletPackets(), 0);
    EXPECT_EQ(PLX_ReadTabletX(0), 0);
}
