// Text on the canvas, the per-character clips of a text brush, and the two font records with their
// choosers. There is no common font dialog on Linux: a host shows its own and fills a record with
// PLX_SetFontRecord; the choosers report whether the record names a face the font stack has.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "history/undo_store.h"
#include "imaging/font_records.h"
#include "imaging/layer_io.h"
#include "imaging/tool_support.h"
#include "imaging/work_buffers.h"
#include "platform/codecs/codec.h"
#include "platform/text.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"

namespace tools {

platform::FontSpec fontSpecFromRecord(const uint8_t *record) {
    platform::FontSpec spec;
    int32_t height = 0, weight = 0;
    std::memcpy(&height, record + 0, 4);
    std::memcpy(&weight, record + 16, 4);
    spec.height = height;
    spec.weight = weight;
    spec.italic = record[20] != 0;
    spec.underline = record[21] != 0;
    spec.strikeOut = record[22] != 0;
    const char *name = reinterpret_cast<const char *>(record + 28);
    spec.family.assign(name, strnlen(name, kFontFaceNameBytes));
    return spec;
}

}  // namespace tools

namespace {

// The face a record asks for (the nearest one when its family is unknown); false when the font
// stack has none at all.
bool faceFor(const uint8_t *record, platform::FontSpec &spec, platform::FontFile &file) {
    spec = tools::fontSpecFromRecord(record);
    const platform::FontLookup found = platform::findFontFile(spec, file);
    return found == platform::FontLookup::Found || found == platform::FontLookup::Substitute;
}

const char *fontErrorText(platform::FontLookup result) {
    switch (result) {
        case platform::FontLookup::NoFonts: return "Font Err: CFERR_NOFONTS";
        case platform::FontLookup::InitFailed: return "Font Err: CDERR_INITIALIZATION";
        default: return "Font Err: Other Error";
    }
}

// A chooser: non-zero when the record names a face the font stack can match (an empty record
// names the default sans face), 0 (the cancel result) otherwise. When the font stack itself fails,
// the error text is set, the record is cleared and the default face is tried once more.
int32_t chooseFont(uint8_t *record) {
    try {
        platform::FontFile file;
        const platform::FontLookup found = platform::findFontFile(tools::fontSpecFromRecord(record), file);
        if (found == platform::FontLookup::Found) return 1;
        if (found == platform::FontLookup::Substitute) return 0;
        setLastError(fontErrorText(found));
        std::memset(record, 0, kFontRecordBytes);
        return platform::findFontFile(platform::FontSpec{}, file) == platform::FontLookup::Found ? 1 : 0;
    } catch (const std::bad_alloc &) {
        // The chooser reports its own font errors in place of the export's text: the font stack's
        // look-ups build strings and lists, and running out of memory there is its memory failure.
        setLastError("Font Err: CDERR_MEMALLOCFAILURE");
    } catch (...) {
        // Anything else the font stack throws is its unnamed failure.
        setLastError("Font Err: Other Error");
    }
    return 0;
}

// Opens a clip file for writing without following a link at its place, so the clip lands in the
// folder and nowhere else.
FILE *openClip(const char *path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ftruncate(fd, 0) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE *file = fdopen(fd, "wb");
    if (!file) close(fd);
    return file;
}

// The byte length of the character starting at p: a UTF-8 sequence when the text is UTF-8, else one byte.
size_t characterBytes(const char *p, bool utf8) {
    if (!utf8) return 1;
    const uint8_t c = uint8_t(*p);
    return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

bool isUtf8(const char *text) {
    // The font stack reads invalid UTF-8 as Latin-1; the clips split characters the same way.
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n;) {
        const uint8_t c = uint8_t(text[i]);
        const size_t extra = c < 0x80                   ? 0
                             : (c >= 0xC2 && c <= 0xDF) ? 1
                             : (c >= 0xE0 && c <= 0xEF) ? 2
                             : (c >= 0xF0 && c <= 0xF4) ? 3
                                                        : 9;
        if (extra == 9 || n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// One PNG clip a character of text in folder (clip0.png, clip1.png, ...). False, with the clips
// written so far left in place, when the font stack has no face, a character cannot be measured,
// a clip's path would not fit, its memory cannot be had or its file cannot be written.
bool buildClips(int32_t red, int32_t green, int32_t blue, const char *text, const char *folder) {
    platform::FontSpec spec;
    platform::FontFile file;
    if (!faceFor(fontRecords().textBrush, spec, file)) return false;
    int32_t wWidth = 0, lineHeight = 0;
    if (!platform::measureText(file, spec, "W", wWidth, lineHeight)) return false;
    const int32_t height = std::max(1, lineHeight);
    const platform::TextColour colour{uint8_t(red), uint8_t(green), uint8_t(blue), 255};
    const bool utf8 = isUtf8(text);
    std::vector<char> character;
    int32_t index = 0;
    for (const char *p = text; *p; ++index) {
        const size_t bytes = characterBytes(p, utf8);
        character.assign(p, p + bytes);
        character.push_back('\0');
        p += bytes;
        char path[256];
        const int n = std::snprintf(path, sizeof path, "%s/clip%i.png", folder, index);
        if (n < 0 || n > 255) return false;  // the clip path would not fit
        int32_t width = 0, measuredHeight = 0;
        if (!platform::measureText(file, spec, character.data(), width, measuredHeight)) return false;
        width = std::max(1, width);
        const size_t pixels = size_t(width) * size_t(height);
        HeapArray<uint8_t> clip = x_NewCharUndoReduce(pixels * 4);
        if (!clip) return false;
        std::memset(clip.get(), 0, pixels * 4);
        premultiplyRGBA32(clip.get(), width, height);
        platform::drawText(clip.get(), width, height, size_t(width) * 4, 0, 0, width, height, character.data(), file,
                           spec, colour, platform::TextBlend::Premultiplied);
        unpremultiplyRGBA32(clip.get(), width, height);
        FILE *out = openClip(path);
        if (!out) return false;
        const codec::Resolution resolution{3937, 3937, 1};
        codec::PngOptions options;
        options.channels = 4;
        options.resolution = &resolution;
        const bool written = codec::writePNG(out, clip.get(), width, height, options);
        const bool closed = std::fclose(out) == 0;
        if (!written || !closed) return false;
    }
    return true;
}

}  // namespace

extern "C" PLX_API void PLX_IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t ignored1,
                                    int32_t ignored2, int32_t ignored3, int32_t ignored4, const char *text,
                                    int32_t smoothFlag) {
    (void)ignored1, (void)ignored2, (void)ignored3, (void)ignored4;
    guarded(error_text::IPLText, [&] {
        WorkBuffer &source = workBuffers().source32;
        if (!text || !source || source.bytes != canvasBytes32() || !currentLayerWithPixels()) return;
        platform::FontSpec spec;
        platform::FontFile file;
        if (!faceFor(fontRecords().textTool, spec, file)) return;
        uint8_t *buffer = source.get();
        const int32_t width = canvas().width, height = canvas().height;
        const size_t rowBytes = size_t(width) * 4;
        fillFromCurrentLayer32(buffer);
        const platform::TextColour colour{uint8_t(red), uint8_t(green), uint8_t(blue), 255};
        bool drawn;
        if (uint8_t(smoothFlag) != 0) {
            const size_t pixels = size_t(canvas().pixels());
            for (size_t i = 0; i < pixels; ++i)
                if (buffer[4 * i + 3] == 0) buffer[4 * i] = buffer[4 * i + 1] = buffer[4 * i + 2] = 0;
            premultiplyRGBA32(buffer, width, height);
            drawn = platform::drawText(buffer, width, height, rowBytes, x, y, width, height, text, file, spec, colour,
                                       platform::TextBlend::Premultiplied);
            unpremultiplyRGBA32(buffer, width, height);
        } else {
            drawn = platform::drawText(buffer, width, height, rowBytes, x, y, width, height, text, file, spec, colour,
                                       platform::TextBlend::Straight);
        }
        if (drawn) imaging::loadCurrentLayerThroughSelection(buffer, rowBytes);
    });
    invalidateDirtyUndoCanvas();
}

extern "C" PLX_API int32_t PLX_ChooseFont(void) {
    return guarded(error_text::ChooseFont, int32_t(0), [&]() -> int32_t { return chooseFont(fontRecords().textTool); });
}

extern "C" PLX_API int32_t PLX_ChooseTextBrushFont(void) {
    return guarded(error_text::ChooseTextBrushFont, int32_t(0),
                   [&]() -> int32_t { return chooseFont(fontRecords().textBrush); });
}

extern "C" PLX_API void PLX_SetFontRecord(int32_t which, const uint8_t *record) {
    guarded(error_text::SetFontRecord, [&] {
        uint8_t *target = which == 0 ? fontRecords().textTool : which == 1 ? fontRecords().textBrush : nullptr;
        if (!target) return;
        if (record)
            std::memcpy(target, record, kFontRecordBytes);
        else
            std::memset(target, 0, kFontRecordBytes);
    });
}

extern "C" PLX_API void PLX_BuildTextBrushClips(int32_t red, int32_t green, int32_t blue, const char *text,
                                                const char *folderPath) {
    if (!text || !*text) return;
    guarded(error_text::BuildTextBrushClips, [&] {
        if (!folderPath || !*folderPath || !buildClips(red, green, blue, text, folderPath))
            setLastError(error_text::BuildTextBrushClips);
    });
}
