// SANE front end: every call starts and stops the library (sane_init / sane_exit), so a device
// configuration changed between calls (SANE_CONFIG_DIR) is seen, and nothing stays open.
#include "platform/scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/fixed_point.h"

namespace platform {
namespace {
// Owns one use of the library, from sane_init to sane_exit. Functions can return at any point
// after an error, since the destructor undoes just what was reached, in the order SANE needs:
// cancel, close, exit. Copying is deleted because two owners would close the same handle twice.
struct Session {
    bool started = false;
    SANE_Handle handle = nullptr;
    bool scanning = false;
    Session() {
        SANE_Int version = 0;
        // When this fails, started stays false, the destructor skips sane_exit, and callers must
        // make no further SANE calls.
        started = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~Session() {
        if (handle) {
            // scanning is true from a successful sane_start until scanOnePicture cancels by
            // itself, so a read that fails halfway is cancelled here.
            if (scanning) sane_cancel(handle);
            sane_close(handle);
        }
        if (started) sane_exit();
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
};

// Picks a device by exact name, or the first one listed when wanted is empty; an empty result
// means no match. The name is returned as a copy because SANE's list is valid only until the next
// sane_get_devices or sane_exit.
std::string chooseDevice(const std::string &wanted) {
    const SANE_Device **devices = nullptr;
    // SANE_TRUE asks for locally attached devices only.
    if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices) return {};
    for (int i = 0; devices[i]; ++i) {
        if (!devices[i]->name) continue;
        if (wanted.empty() || wanted == devices[i]->name) return devices[i]->name;
    }
    return {};
}

bool parseInteger(const std::string &text, SANE_Word &value) {
    if (text.empty()) return false;
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // errno catches numbers too large for long long, *end catches trailing text as in "12x", and
    // the range test catches what does not fit a 32-bit word. value is left alone on failure.
    if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
    value = SANE_Word(v);
    return true;
}

bool parseFixed(const std::string &text, SANE_Word &value) {
    if (text.empty()) return false;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // SANE_Fixed holds 16.16: about +-32767.
    if (*end || !std::isfinite(v) || v <= -32767.0 || v >= 32767.0) return false;
    // The value is scaled by 65536, so 1.5 is stored as 98304.
    value = SANE_FIX(v);
    return true;
}

// Takes 1, true or yes and 0, false or no, the words in either case. Other text is refused, not
// read as false.
bool parseBool(const std::string &text, SANE_Word &value) {
    if (text == "1" || strcasecmp(text.c_str(), "true") == 0 || strcasecmp(text.c_str(), "yes") == 0)
        return value = SANE_TRUE, true;
    if (text == "0" || strcasecmp(text.c_str(), "false") == 0 || strcasecmp(text.c_str(), "no") == 0)
        return value = SANE_FALSE, true;
    return false;
}

// Looks an option up by name and returns its index, or -1; found is set only on success. Indexes
// differ between devices, and setting one option can change the others, so setOption searches anew
// each time.
int findOption(SANE_Handle h, const std::string &name, const SANE_Option_Descriptor *&found) {
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, which is why the search starts at 1.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
    // The upper bound keeps the loop short if a device reports an absurd count.
    for (SANE_Int i = 1; i < count && i < 4096; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (d && d->name && name == d->name) return found = d, int(i);
    }
    return -1;
}

// Sets one option as the device declares it; false with a reason.
bool setOption(SANE_Handle h, const std::string &name, const std::string &text, std::string &detail) {
    const SANE_Option_Descriptor *d = nullptr;
    const int index = findOption(h, name, d);
    if (index < 0) return detail = "the device has no option \"" + name + "\"", false;
    // Whether an option is active can depend on options set earlier, so the same request may fail
    // or succeed depending on order.
    if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return detail = "option \"" + name + "\" cannot be set now", false;
    SANE_Status status = SANE_STATUS_INVAL;
    SANE_Int info = 0;
    switch (d->type) {
        case SANE_TYPE_BOOL:
        case SANE_TYPE_INT:
        case SANE_TYPE_FIXED: {
            // Only single-word options are handled; a larger size means an array, which one
            // SANE_Word could not fill.
            if (d->size != SANE_Int(sizeof(SANE_Word)))
                return detail = "option \"" + name + "\" takes a list of values", false;
            SANE_Word value = 0;
            const bool parsed = d->type == SANE_TYPE_BOOL  ? parseBool(text, value)
                                : d->type == SANE_TYPE_INT ? parseInteger(text, value)
                                                           : parseFixed(text, value);
            if (!parsed) return detail = "\"" + text + "\" is not a value of option \"" + name + "\"", false;
            // A device may round the value and still report success; that counts as set.
            status = sane_control_option(h, index, SANE_ACTION_SET_VALUE, &value, &info);
            break;
        }
        case SANE_TYPE_STRING: {
            // The size includes the closing zero, so an option of size 8 takes at most 7
            // characters.
            if (d->size <= 0 || text.size() >= size_t(d->size))
                return detail = "value of option \"" + name + "\" is too long", false;
            // The buffer has the full declared size, zero-filled, because the device may use all
            // of it and not just the text.
            std::vector<char> value(size_t(d->size), '\0');
            std::memcpy(value.data(), text.data(), text.size());
            status = sane_control_option(h, index, SANE_ACTION_SET_VALUE, value.data(), &info);
            break;
        }
        // A button carries no value, so text is ignored.
        case SANE_TYPE_BUTTON: status = sane_control_option(h, index, SANE_ACTION_SET_VALUE, nullptr, &info); break;
        default: return detail = "option \"" + name + "\" cannot be set", false;
    }
    if (status != SANE_STATUS_GOOD) return detail = "option \"" + name + "\": " + sane_strstatus(status), false;
    return true;
}

// True when the device's "mode" option lists "Color".
bool offersColour(SANE_Handle h) {
    const SANE_Option_Descriptor *d = nullptr;
    // The constraint is a union, so string_list may be read only after constraint_type has been
    // checked.
    if (findOption(h, SANE_NAME_SCAN_MODE, d) < 0 || d->type != SANE_TYPE_STRING ||
        d->constraint_type != SANE_CONSTRAINT_STRING_LIST || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    for (const SANE_String_Const *s = d->constraint.string_list; s && *s; ++s)
        if (std::strcmp(*s, SANE_VALUE_SCAN_MODE_COLOR) == 0) return true;
    return false;
}

// Sample i of a row at depth 1, 8 or 16, as 8 bits.
inline uint8_t sampleAt(const uint8_t *row, size_t i, int depth, bool lineArt) {
    if (depth == 8) return row[i];
    if (depth == 16) {
        // Copied out because the row buffer need not be aligned for 16-bit reads.
        uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);  // native byte order
        return narrow16(v);
    }
    // The leftmost pixel is in the highest bit: sample 10 is in byte 1, shifted right by 5.
    const bool bit = (row[i >> 3] >> (7 - (i & 7))) & 1;
    return lineArt ? (bit ? 0 : 255) : (bit ? 255 : 0);  // grey line art: a set bit is black
}

// One pass as the device sent it. Lines are p.bytes_per_line apart, padding included, and lines
// counts what really arrived.
struct Frame {
    SANE_Parameters p{};
    std::vector<uint8_t> bytes;
    int32_t lines = 0;
};

// Starts one frame and reads it to its end, checking the declared sizes before anything is
// allocated from them. On failure it just returns; Session cancels the scan.
bool readFrame(Session &s, Frame &frame, std::string &detail) {
    SANE_Status status = sane_start(s.handle);
    if (status != SANE_STATUS_GOOD) return detail = sane_strstatus(status), false;
    // Set straight after the start so that each failing return below leads to a cancel.
    s.scanning = true;
    // Asked after sane_start because the parameters are only an estimate before it.
    if ((status = sane_get_parameters(s.handle, &frame.p)) != SANE_STATUS_GOOD)
        return detail = sane_strstatus(status), false;
    const SANE_Parameters &p = frame.p;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return detail = "unsupported sample depth", false;
    const int samples = p.format == SANE_FRAME_RGB ? 3 : 1;
    if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB && p.format != SANE_FRAME_RED &&
        p.format != SANE_FRAME_GREEN && p.format != SANE_FRAME_BLUE)
        return detail = "unsupported frame format", false;
    if (p.pixels_per_line <= 0 || p.pixels_per_line > codec::kMaxPictureSide || p.bytes_per_line <= 0)
        return detail = "implausible frame size", false;
    // Rounded up to whole bytes: 10 one-bit grey pixels need 2 bytes, 100 RGB pixels at 16 bits
    // need 600. Longer lines are accepted as padding, up to 4096 bytes.
    const int64_t needed = (int64_t(p.pixels_per_line) * samples * p.depth + 7) / 8;
    if (p.bytes_per_line < needed || p.bytes_per_line > needed + 4096) return detail = "implausible line length", false;
    const size_t lineBytes = size_t(p.bytes_per_line);
    // Keeps both the height and the total pixel count within the codec's limits.
    const int64_t maxLines = std::min<int64_t>(codec::kMaxPictureSide, codec::kMaxPicturePixels / p.pixels_per_line);
    // SANE reports -1 lines when the height is not known in advance; that passes here, and
    // maxLines then bounds the read.
    if (p.lines > maxLines) return detail = "implausible frame size", false;
    if (p.lines > 0) frame.bytes.reserve(lineBytes * size_t(p.lines));
    std::vector<uint8_t> chunk(65536);
    const size_t limit = lineBytes * size_t(p.lines > 0 ? p.lines : maxLines);
    for (;;) {
        SANE_Int length = 0;
        status = sane_read(s.handle, chunk.data(), SANE_Int(chunk.size()), &length);
        if (status == SANE_STATUS_EOF) break;
        if (status != SANE_STATUS_GOOD) return detail = sane_strstatus(status), false;
        if (length < 0 || size_t(length) > chunk.size()) return detail = "the device returned a bad length", false;
        // Tested before the bytes are added, so a device that never stops sending cannot grow the
        // buffer past the limit.
        if (frame.bytes.size() + size_t(length) > limit)
            return detail = "the device sent more than the frame holds", false;
        frame.bytes.insert(frame.bytes.end(), chunk.begin(), chunk.begin() + length);
    }
    // The division drops an unfinished last line: 1050 bytes at 100 a line count as 10. That is
    // accepted only when the height was not declared; otherwise the count must match.
    frame.lines = int32_t(frame.bytes.size() / lineBytes);
    if (p.lines > 0 && frame.lines != p.lines) return detail = "the frame was cut short", false;
    if (frame.lines <= 0) return detail = "the device sent no lines", false;
    return true;
}
}  // namespace

// Merges one frame into an RGB picture. The first frame allocates it and fixes the size; later
// ones must match. All checks come before the first pixel is written. frame.bytes must hold
// bytesPerLine x lines bytes, which cannot be checked here.
bool addScanFrame(codec::Picture &picture, const ScanFrame &frame, std::string &detail) {
    const int samples = frame.format == SANE_FRAME_RGB ? 3 : 1;
    // Relies on SANE numbering the formats grey, RGB, red, green, blue from 0 to 4.
    if (frame.format < SANE_FRAME_GRAY || frame.format > SANE_FRAME_BLUE)
        return detail = "unsupported frame format", false;
    if (frame.depth != 1 && frame.depth != 8 && frame.depth != 16) return detail = "unsupported sample depth", false;
    if (!frame.bytes || !codec::plausibleSize(frame.pixelsPerLine, frame.lines) ||
        int64_t(frame.bytesPerLine) < (int64_t(frame.pixelsPerLine) * samples * frame.depth + 7) / 8)
        return detail = "implausible frame size", false;
    if (!picture.pixels) {
        if (!codec::allocatePicture(picture, frame.pixelsPerLine, frame.lines, 3))
            return detail = "no memory for the picture", false;
        // Single-colour frames fill one channel each, so channels still to come read as 0.
        std::memset(picture.pixels.get(), 0, picture.rowBytes() * size_t(picture.height));
    } else if (frame.pixelsPerLine != picture.width || frame.lines != picture.height || picture.channels != 3) {
        return detail = "the frames of one picture differ in size", false;
    }
    const bool lineArt = frame.depth == 1 && frame.format == SANE_FRAME_GRAY;
    // Red gives 0, green 1, blue 2. For grey and RGB the result is negative and not used.
    const int channel = frame.format - SANE_FRAME_RED;  // for single-colour frames
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t *in = frame.bytes + size_t(y) * size_t(frame.bytesPerLine);
        uint8_t *row = picture.row(y);
        for (int32_t x = 0; x < picture.width; ++x) {
            uint8_t *px = row + 3 * size_t(x);
            if (frame.format == SANE_FRAME_GRAY) {
                px[0] = px[1] = px[2] = sampleAt(in, size_t(x), frame.depth, lineArt);
            } else if (frame.format == SANE_FRAME_RGB) {
                for (int c = 0; c < 3; ++c) px[c] = sampleAt(in, 3 * size_t(x) + size_t(c), frame.depth, false);
            } else {
                // Writes one channel and leaves those from earlier passes as they are.
                px[channel] = sampleAt(in, size_t(x), frame.depth, false);
            }
        }
    }
    return true;
}

std::string scannerChooseDevice(const std::string &wanted) {
    Session session;
    if (!session.started) return {};
    return chooseDevice(wanted);
}

// Scans one picture, from a single grey or RGB frame or from up to three single-colour ones. out
// is emptied first and filled only on success, so a failure never leaves half a picture in it.
ScanResult scanOnePicture(const std::string &device, const ScanOptions &options, codec::Picture &out,
                          std::string &detail) {
    out = codec::Picture{};
    Session s;
    if (!s.started) return detail = "SANE could not start", ScanResult::NoDevice;
    const std::string name = chooseDevice(device);
    if (name.empty()) return detail = "no scanner is listed", ScanResult::NoDevice;
    SANE_Status status = sane_open(name.c_str(), &s.handle);
    if (status != SANE_STATUS_GOOD) {
        // Makes sure the destructor does not close a handle that was not opened.
        s.handle = nullptr;
        return detail = sane_strstatus(status), ScanResult::Failed;
    }
    bool modeGiven = false;
    for (const auto &option : options) modeGiven = modeGiven || option.first == SANE_NAME_SCAN_MODE;
    // Colour is the default only if the caller named no mode and the device lists it. It is set
    // before the caller's options because the mode can decide which of them are active.
    if (!modeGiven && offersColour(s.handle) &&
        !setOption(s.handle, SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_COLOR, detail))
        return ScanResult::Failed;
    // Applied in the caller's order; the first one refused ends the scan.
    for (const auto &option : options)
        if (!setOption(s.handle, option.first, option.second, detail)) return ScanResult::Failed;

    codec::Picture picture;
    bool channelSeen[3] = {false, false, false};
    // Three passes are allowed. The fourth turn exists only to report a device whose third frame
    // was still not marked as the last.
    for (int pass = 0; pass < 3 + 1; ++pass) {
        if (pass == 3) return detail = "the device sent more frames than a picture has", ScanResult::Failed;
        Frame frame;
        if (!readFrame(s, frame, detail)) return ScanResult::Failed;
        // part points into frame.bytes, which lives until the end of this turn; addScanFrame has
        // copied the samples by then.
        const ScanFrame part{int(frame.p.format),    frame.p.depth, frame.p.pixels_per_line,
                             frame.p.bytes_per_line, frame.lines,   frame.bytes.data()};
        if (!addScanFrame(picture, part, detail)) return ScanResult::Failed;
        const int format = frame.p.format;
        if (format == SANE_FRAME_RED) channelSeen[0] = true;
        if (format == SANE_FRAME_GREEN) channelSeen[1] = true;
        if (format == SANE_FRAME_BLUE) channelSeen[2] = true;
        if (format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB)
            channelSeen[0] = channelSeen[1] = channelSeen[2] = true;
        if (frame.p.last_frame) break;
    }
    // Red and green with the last-frame mark on green fail here, as does a colour sent twice in
    // place of another.
    if (!channelSeen[0] || !channelSeen[1] || !channelSeen[2])
        return detail = "the device ended before every colour was sent", ScanResult::Failed;
    // SANE wants a cancel after a finished scan too. Clearing scanning keeps the destructor from
    // sending a second one.
    sane_cancel(s.handle);
    s.scanning = false;
    out = std::move(picture);
    return ScanResult::Picture;
}

}  // namespace platform
