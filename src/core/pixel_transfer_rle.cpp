// The colour-line and grey-line run-length codecs the host stores layer and mask rows in.
#include <algorithm>
#include <cstdint>

#include "core/pixel_transfer.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {

constexpr int32_t kLongestRun = 255;
constexpr size_t kColorRecordBytes = 5;
constexpr size_t kGreyRecordBytes = 2;

struct ColorKey {
    uint8_t r, g, b, a;
    bool operator==(const ColorKey &) const = default;
};

inline ColorKey keyOf(const Pixel64 &p) { return {narrow16(p.r), narrow16(p.g), narrow16(p.b), narrow16(p.a)}; }

// Runs of equal keys, at most 255 long; emit(length, first index of the run) for each in order.
template <class KeyAt, class Emit>
void forEachRun(int32_t n, KeyAt keyAt, Emit emit) {
    if (n <= 0) return;
    auto key = keyAt(0);
    int32_t length = 1;
    for (int32_t i = 1; i < n; ++i) {
        const auto next = keyAt(i);
        if (next == key && length < kLongestRun) {
            ++length;
            continue;
        }
        emit(length, key);
        key = next;
        length = 1;
    }
    emit(length, key);
}

// Walks records of recordBytes; write(record, first pixel, count) for each run, cut at n.
template <class Write>
size_t forEachRecord(const uint8_t *data, size_t dataBytes, size_t recordBytes, int32_t n, Write write) {
    if (!data || n <= 0) return 0;
    size_t used = 0;
    int32_t written = 0;
    while (written < n && dataBytes - used >= recordBytes) {
        const uint8_t *record = data + used;
        const int32_t length = record[0];
        if (length == 0) break;  // a damaged line: nothing after it can be trusted
        used += recordBytes;
        const int32_t count = std::min(length, n - written);
        write(record, written, count);
        written += count;
    }
    return used;
}

}  // namespace

size_t encodeColorLineRLE(const Pixel64 *pixels, int32_t n, uint8_t *out) {
    if (!pixels || !out) return 0;
    size_t bytes = 0;
    forEachRun(
        n, [&](int32_t i) { return keyOf(pixels[i]); },
        [&](int32_t length, ColorKey key) {
            uint8_t *record = out + bytes;
            record[0] = uint8_t(length);
            record[1] = key.r;
            record[2] = key.g;
            record[3] = key.b;
            record[4] = key.a;
            bytes += kColorRecordBytes;
        });
    return bytes;
}

size_t decodeColorLineRLE(const uint8_t *data, size_t dataBytes, Pixel64 *pixels, int32_t n) {
    if (!pixels) return 0;
    return forEachRecord(
        data, dataBytes, kColorRecordBytes, n, [&](const uint8_t *record, int32_t first, int32_t count) {
            const Pixel64 value = {widen8(record[1]), widen8(record[2]), widen8(record[3]), widen8(record[4])};
            std::fill(pixels + first, pixels + first + count, value);
        });
}

size_t encodeGreyLineRLE(const uint16_t *values, int32_t n, uint8_t *out) {
    if (!values || !out) return 0;
    size_t bytes = 0;
    forEachRun(
        n, [&](int32_t i) { return narrow16(values[i]); },
        [&](int32_t length, uint8_t key) {
            out[bytes] = uint8_t(length);
            out[bytes + 1] = key;
            bytes += kGreyRecordBytes;
        });
    return bytes;
}

size_t decodeGreyLineRLE(const uint8_t *data, size_t dataBytes, uint16_t *values, int32_t n) {
    if (!values) return 0;
    return forEachRecord(data, dataBytes, kGreyRecordBytes, n,
                         [&](const uint8_t *record, int32_t first, int32_t count) {
                             std::fill(values + first, values + first + count, widen8(record[1]));
                         });
}

namespace {
// The slot's row when it lies inside the layer, with the canvas-wide pixel count to code.
LayerSlot *lineLayer(int32_t slot, int32_t row, int32_t &pixels) {
    LayerSlot *layer = slotWithPixels(slot);
    if (!layer || row < 0 || row >= layer->height) return nullptr;
    pixels = canvasColumnsOf(*layer);
    return layer;
}
}  // namespace

extern "C" PLX_API int32_t PLX_GetRGBA32LayerLineRLE(uint8_t *destination, int32_t slot, int32_t row) {
    return guarded(error_text::GetRGBA32LayerLineRLE, int32_t(0), [&]() -> int32_t {
        int32_t n = 0;
        LayerSlot *layer = lineLayer(slot, row, n);
        if (!layer || !destination) return 0;
        return int32_t(encodeColorLineRLE(layer->row(row), n, destination));
    });
}

extern "C" PLX_API void PLX_PutRGBA32LayerLineRLE(const uint8_t *data, int32_t slot, int32_t row) {
    guarded(error_text::PutRGBA32LayerLineRLE, [&] {
        int32_t n = 0;
        LayerSlot *layer = lineLayer(slot, row, n);
        // The stored line carries no length of its own: it is read record by record up to the row's end.
        if (layer && data) decodeColorLineRLE(data, SIZE_MAX, layer->row(row), n);
    });
}
