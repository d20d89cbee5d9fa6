/*
 * Validates picture views and supplies copying, overlap, table and OpenCV thread helpers.
 * validPicture is the gate: copyPicture, overlaps and applyTable use sizes and pointers unchecked,
 * so callers validate first. The last thread count is remembered so that cv::setNumThreads runs
 * only on a change.
 */
#include "platform/filters/picture.h"

#include <opencv2/core/utility.hpp>

#include "platform/filters/filter_support.h"

namespace platform::filters {

bool validPicture(const ConstPicture &p) { return validPicture(p, kAnyChannels); }

bool validPicture(const ConstPicture &p, uint32_t channelMask) {
    if (!p.pixels || p.width < 1 || p.height < 1 || p.width > kMaxPictureSide || p.height > kMaxPictureSide)
        return false;
    // The range test comes first so that the shift stays small; 3 channels test bit 3.
    if (p.channels < 1 || p.channels > 4 || !(channelMask & (1u << p.channels))) return false;
    return p.rowBytes >= size_t(p.width) * size_t(p.channels);
}

bool samePictureShape(const ConstPicture &a, const ConstPicture &b) {
    return validPicture(a) && validPicture(b) && a.width == b.width && a.height == b.height && a.channels == b.channels;
}

namespace detail {

namespace {
int32_t openCvThreads = -1;  // what OpenCV was last told
}

void syncOpenCvThreads() { setOpenCvThreads(rowWorkerCount()); }

void setOpenCvThreads(int32_t wanted) {
    int32_t &current = openCvThreads;
    if (wanted != current) {
        cv::setNumThreads(wanted);
        current = wanted;
    }
}

void copyPicture(const ConstPicture &from, const Picture &to) {
    const size_t bytes = size_t(from.width) * size_t(from.channels);
    // Rows already in place are skipped, and memmove allows a row to overlap its own destination.
    for (int32_t y = 0; y < from.height; ++y)
        if (from.row(y) != to.row(y)) std::memmove(to.row(y), from.row(y), bytes);
}

// Compares whole memory spans, so two views side by side in one buffer count as overlapping.
bool overlaps(const ConstPicture &a, const ConstPicture &b) {
    const uint8_t *aEnd = a.row(a.height - 1) + size_t(a.width) * size_t(a.channels);
    const uint8_t *bEnd = b.row(b.height - 1) + size_t(b.width) * size_t(b.channels);
    return a.pixels < bEnd && b.pixels < aEnd;
}

void applyTable(const Picture &p, const uint8_t table[256]) {
    // The last of 2 or 4 channels is alpha and bypasses the table.
    const int32_t colour = p.channels == 4 ? 3 : p.channels == 2 ? 1 : p.channels;
    rows(p.width, p.height, [&](int32_t y) noexcept {
        uint8_t *r = p.row(y);
        for (int32_t x = 0; x < p.width; ++x, r += p.channels)
            for (int32_t c = 0; c < colour; ++c) r[c] = table[r[c]];
    });
}

}  // namespace detail
}  // namespace platform::filters
