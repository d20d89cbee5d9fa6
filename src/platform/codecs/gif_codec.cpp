// GIF through giflib: decoding the first frame (with its transparent colour, interlaced or not) to
// RGBA on the logical screen, and writing one 8-bit frame with its palette.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "platform/codecs/codec.h"

namespace codec {
namespace {
// Decodes the first image of a GIF held in memory and writes single-image GIFs to a stream.
// decodeGIF hands this struct to giflib as user data; readMemory advances `at` as the library
// pulls bytes, while decodeFirstFrame walks the records up to the first image. decodeGIF then
// closes the handle and empties the picture if anything failed. writeGIF goes the other way, with
// the stream as user data for writeFile.
struct MemoryInput {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};

// Near the end of the data it returns fewer bytes than asked, which giflib takes as a read error.
// `at` cannot pass `size`, so the subtraction does not wrap.
int readMemory(GifFileType *gif, GifByteType *out, int length) {
    auto *in = static_cast<MemoryInput *>(gif->UserData);
    if (length <= 0) return 0;
    const size_t n = std::min(size_t(length), in->size - in->at);
    std::memcpy(out, in->data + in->at, n);
    in->at += n;
    return int(n);
}

int writeFile(GifFileType *gif, const GifByteType *data, int length) {
    return int(std::fwrite(data, 1, size_t(length), static_cast<FILE *>(gif->UserData)));
}

bool decodeFirstFrame(GifFileType *gif, Picture &out) {
    const auto *in = static_cast<const MemoryInput *>(gif->UserData);
    // -1 matches no pixel index, so without a graphics control block nothing is transparent. If
    // several blocks precede the image, the last one that parses counts.
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
        if (record == TERMINATE_RECORD_TYPE) return false;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            // block[0] is the length of the data that follows it; the control fields need four
            // bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
            }
            // The remaining sub-blocks must be consumed, or the next record type would be read
            // from the middle of the extension.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
        const GifImageDesc &frame = gif->Image;
        int64_t screenW = gif->SWidth, screenH = gif->SHeight;
        // Without a usable screen size the screen reaches to the frame's far edges: left 10 and
        // width 20 give 30.
        if (screenW <= 0 || screenH <= 0) screenW = frame.Left + frame.Width, screenH = frame.Top + frame.Height;
        if (!plausibleSize(screenW, screenH) || !plausibleSize(frame.Width, frame.Height)) return false;
        // The frame's pixels come from the data; the screen around it may not dwarf it.
        const int64_t framePixels = int64_t(frame.Width) * frame.Height;
        // A frame of 100 by 100 allows 160000 + 1048576 = 1208576 screen pixels, so a screen of
        // 1000 by 1000 passes and one of 1200 by 1200 does not.
        if (!plausibleExpansion(framePixels, in->size) || screenW * screenH > framePixels * 16 + (int64_t(1) << 20))
            return false;
        // The frame's own colour table takes precedence over the shared one.
        const ColorMapObject *map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!map || map->ColorCount <= 0) return false;
        if (!allocatePicture(out, int32_t(screenW), int32_t(screenH), 4)) return false;
        // Zero alpha everywhere: what the frame does not cover, or marks transparent, stays clear.
        std::memset(out.pixels.get(), 0, size_t(screenW) * size_t(screenH) * 4);
        std::vector<GifPixelType> line(size_t(frame.Width));
        std::vector<int> order(size_t(frame.Height));
        if (frame.Interlace) {
            // Interlaced rows arrive in four passes. For height 10 the order is 0, 8, then 4, then
            // 2, 6, then 1, 3, 5, 7, 9, so each row appears once and `order` is filled exactly.
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            size_t n = 0;
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < frame.Height; y += step[pass]) order[n++] = y;
        } else {
            for (int y = 0; y < frame.Height; ++y) order[size_t(y)] = y;
        }
        for (int i = 0; i < frame.Height; ++i) {
            // The line is read even when its row falls outside the screen, because the lines can
            // only be taken in sequence.
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
            const int64_t y = int64_t(frame.Top) + order[size_t(i)];
            if (y < 0 || y >= screenH) continue;
            uint8_t *dst = out.row(int32_t(y));
            for (int x = 0; x < frame.Width; ++x) {
                const int64_t sx = int64_t(frame.Left) + x;
                if (sx < 0 || sx >= screenW) continue;
                const int index = line[size_t(x)];
                // An index beyond the colour table is left transparent instead of reading past the
                // table.
                if (index == transparent || index >= map->ColorCount) continue;
                uint8_t *p = dst + 4 * sx;
                p[0] = map->Colors[index].Red, p[1] = map->Colors[index].Green, p[2] = map->Colors[index].Blue,
                p[3] = 255;
            }
        }
        return true;
    }
}
}  // namespace

bool decodeGIF(const uint8_t *data, size_t size, Picture &out) {
    out = Picture{};
    if (!data || size < 13) return false;
    MemoryInput input{data, size};
    int error = 0;
    GifFileType *gif = DGifOpen(&input, readMemory, &error);
    if (!gif) return false;
    bool ok = false;
    try {
        ok = decodeFirstFrame(gif, out);
    } catch (...) {
        // Decoders never throw (codec.h); caught here so that the library's handle is closed below.
        ok = false;
    }
    DGifCloseFile(gif, &error);
    if (!ok) out = Picture{};
    return ok;
}

// Sizes stop at 65535 because GIF stores them in 16 bits. `indices` must hold exactly one entry a
// pixel, row after row.
bool writeGIF(FILE *file, const IndexedPicture &picture, int32_t width, int32_t height) {
    if (!file || width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    if (picture.palette.empty() || picture.palette.size() > 256 ||
        picture.indices.size() != size_t(width) * size_t(height))
        return false;
    // Eight bits a pixel: the colour table always has 256 entries, the unused ones black.
    GifColorType colours[256] = {};
    for (size_t i = 0; i < picture.palette.size(); ++i)
        colours[i] = GifColorType{picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    // giflib copies the colours into the map and copies the map again for the handle, so this one
    // is freed here on both paths.
    ColorMapObject *map = GifMakeMapObject(256, colours);
    if (!map) return false;
    int error = 0;
    GifFileType *gif = EGifOpen(file, writeFile, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return false;
    }
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
    for (int32_t y = 0; y < height && ok; ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType *>(picture.indices.data() + size_t(y) * size_t(width)), width) !=
             GIF_ERROR;
    // Closing writes the trailer, so a failure here spoils the file. It also runs after an earlier
    // error, to release the handle.
    if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
    GifFreeMapObject(map);
    return ok;
}

}  // namespace codec
