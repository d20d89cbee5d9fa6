// The hostile-argument sweep: one table of rows, each calling one export with hostile values
// (slots -1, 0, 272, 100000 and the ends of int32; zero, negative and huge sizes; null buffers;
// rectangles outside the canvas; row steps smaller than a row; paths that are missing,
// directories, FIFOs or carry control characters) and checking the stated result: the return
// value, the last error text, and that host buffers and layers the refusal must not touch stay as
// they were. The sanitizer build proves that nothing outside the documented bytes is touched.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "engine/engine_state.h"
#include "pollux.h"

namespace hostile {

constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
// The canvas of the sweep; 272 is a row (and a slot) just past everything.
constexpr int32_t W = 48, H = 48;
// Slots no table entry holds, and slot 0 (the tracing slot, empty on the sweep's canvas).
inline const std::vector<int32_t> kBadSlots = {-1, 272, 100000, kMin, kMax};
inline const std::vector<int32_t> kEmptySlots = {-1, 0, 272, 100000, kMin, kMax};
// Integers at and around the ends of every range.
inline const std::vector<int32_t> kInts = {kMin, -100000, -1, 0, 272, 100000, kMax};
// Row steps smaller than any row of the sweep's buffers.
inline const std::vector<int32_t> kShortSteps = {-1, kMin, 0, 1};

// What an export does with hostile values (the table of the note is made from these).
enum class Rule {
    Clamp,   // takes the value into range and goes on
    Refuse,  // does nothing, returns 0 or its stated value, leaves a text where one is stated
    Caller,  // the caller guarantees the buffer's size; hostile sizes and pointers are refused
    Store,   // stores the value; every later use is range-safe
};

constexpr uint8_t kCanary = 0xA5;
constexpr uint16_t kCanary16 = 0xA5A5;

struct Sweep {
    bool canvas = false;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(W) * H * 8, kCanary);
    std::vector<uint16_t> wide = std::vector<uint16_t>(size_t(W) * H * 4, kCanary16);
    std::vector<uint16_t> layerBefore;
    std::string dir, missing, fifo, control, png, bigPng, outPng;

    // ---- Checks ----------------------------------------------------------------------------
    // The last error text is exactly t (empty: none was set); it is cleared for the next call.
    void text(const char *t, const char *where = "") const {
        EXPECT_STREQ(PLX_GetLastError(), t) << where;
        PLX_SetLastError("");
    }
    // The text of a refusal that only a canvas with a current layer can reach.
    const char *onCanvas(const char *t) const { return canvas ? t : ""; }
    void untouched(const char *where = "") const {
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != kCanary) {
                ADD_FAILURE() << "host bytes written at " << i << " " << where;
                break;
            }
        for (size_t i = 0; i < wide.size(); ++i)
            if (wide[i] != kCanary16) {
                ADD_FAILURE() << "host 16-bit buffer written at " << i << " " << where;
                break;
            }
    }
    void refill() {
        std::fill(bytes.begin(), bytes.end(), kCanary);
        std::fill(wide.begin(), wide.end(), kCanary16);
    }
    std::vector<uint16_t> layer2() const {
        const LayerSlot &s = layerTable().slots[2];
        if (!s.pixels) return {};
        return std::vector<uint16_t>(s.pixels.get(), s.pixels.get() + size_t(s.height) * size_t(s.stride));
    }
    void layerUnchanged(const char *where = "") const {
        EXPECT_TRUE(layer2() == layerBefore) << "layer 2 changed " << where;
    }
    uint8_t *b() { return bytes.data(); }
    uint16_t *w() { return wide.data(); }
    // Every path a reader must refuse: null, empty, missing, a directory, a FIFO, a device, a name
    // with control characters.
    std::vector<const char *> badSources() const {
        return {nullptr, "", missing.c_str(), dir.c_str(), fifo.c_str(), "/dev/zero", control.c_str()};
    }
};

// Runs call on its own thread and fails when it has not returned within a generous bound; a
// call that blocks on the FIFO is then released by opening the FIFO's other ends, so a fault
// fails the test instead of hanging the run.
template <class Call>
void returnsWithoutBlocking(const std::string &fifo, Call call, const char *what) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
    ADD_FAILURE() << what << " blocked on the FIFO";
    const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    done.wait();
    if (fd >= 0) close(fd);
}

struct Row {
    const char *name;     // the export
    Rule rule;            // its rule for hostile values
    const char *hostile;  // what is passed
    std::function<void(Sweep &)> body;
};

// The table, family by family.
std::vector<Row> lifecycleRows();
std::vector<Row> layerRows();
std::vector<Row> transferRows();
std::vector<Row> compositeRows();
std::vector<Row> historyAndMaskRows();
std::vector<Row> imagingRows();
std::vector<Row> fileRows();
std::vector<Row> brushRows();
std::vector<Row> exactRows();
std::vector<Row> toolRows();
std::vector<Row> desktopRows();
std::vector<Row> exportRows();
std::vector<Row> scriptRows();
std::vector<Row> pluginRows();

}  // namespace hostile
