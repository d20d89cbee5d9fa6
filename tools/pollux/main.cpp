// pollux: the engine's command-line program.
#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo.h"
#include "effects.h"
#include "lua_command.h"
#include "pollux.h"

namespace {
// The exit codes that the usage text promises. The commands add -1 for wrong arguments, which main
// turns into kUsage.
constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// What the file's first bytes say it is (for the report only; the engine recognises files itself).
const char *kindOf(const unsigned char *b, size_t n) {
    // The length is passed explicitly because some of the marks contain a zero byte, where strlen
    // would stop short. Testing n first keeps a very short file from being compared beyond what
    // was read.
    auto is = [&](const char *magic, size_t length) { return n >= length && std::memcmp(b, magic, length) == 0; };
    if (is("\x89PNG\r\n\x1a\n", 8)) return "PNG";
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "JPEG";
    if (is("GIF87a", 6) || is("GIF89a", 6)) return "GIF";
    if (is("8BPS", 4)) return "PSD";
    if (is("BM", 2)) return "BMP";
    if (is("II*\0", 4) || is("MM\0*", 4)) return "TIFF";
    // The mark at byte 40 is four long, hence at least 44 bytes. The word "metafile" in this text
    // and the next is what isMetafile looks for, so it must stay if they are reworded.
    if (n >= 44 && b[0] == 1 && !b[1] && !b[2] && !b[3] && std::memcmp(b + 40, " EMF", 4) == 0)
        return "EMF (enhanced metafile)";
    // Two openings count as WMF: the four-byte mark, or a header that begins with 1 or 2, then 0,
    // 9, 0.
    if (is("\xD7\xCD\xC6\x9A", 4) || (n >= 6 && (b[0] == 1 || b[0] == 2) && !b[1] && b[2] == 9 && !b[3]))
        return "WMF (metafile)";
    if (n >= 4 && b[0] == 0x0A && b[2] == 1) return "PCX";
    // Reached when no test matched, so it is a guess and not a finding. Reading is still attempted
    // for such files.
    return "TGA or other";
}

// Works on the text from kindOf, so it needs no second look at the file.
bool isMetafile(const char *kind) { return std::strstr(kind, "metafile") != nullptr; }

// Reads the start of a file; false with a message when it cannot be opened or is empty.
bool probe(const char *path, std::string &kind) {
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "pollux: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    // Must hold at least the 44 bytes that the longest test in kindOf looks at.
    unsigned char head[64];
    // Fewer than 64 bytes is no error: n goes along to kindOf, whose tests each check it. Only a
    // count of 0 is turned down.
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n == 0) {
        std::fprintf(stderr, "pollux: %s is empty\n", path);
        return false;
    }
    kind = kindOf(head, n);
    return true;
}

// Reads a picture into the new-RGBA buffer; metafiles are drawn at canvasW x canvasH.
bool readPicture(const char *path, int32_t canvasW, int32_t canvasH, std::string &kind) {
    if (!probe(path, kind)) return false;
    // The canvas has to exist before the read, because a metafile has no pixel size of its own and
    // takes this one.
    PLX_CreateImage(nullptr, canvasW, canvasH, 16, 0);
    PLX_SetLastError("");
    // The RAW reader is tried only when the ordinary one has refused the file. On success the
    // picture waits in the new-RGBA buffer, and the caller must fetch it and then call
    // PLX_DeleteNewRGBA.
    if (PLX_ReadFromFile(path) || PLX_ReadFromFileRAW(path)) return true;
    std::fprintf(
        stderr,
        "pollux: %s (%s) could not be read: damaged, cut short, too large or of a format the engine does not know\n",
        path, kind.c_str());
    return false;
}

// Returns a pointer into path, dot included, or null. A dot in a directory name does not count:
// "v1.2/picture" has no extension.
const char *extensionOf(const char *path) {
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) ? dot : nullptr;
}

// Takes whole numbers from 0 to 100000 and nothing after them. As negatives are refused,
// runConvert can use -1 to mean that no value was given.
bool parseInt(const char *text, int32_t &value) {
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 100000) return false;
    value = int32_t(v);
    return true;
}

// Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" fails because "600x2" is
// no number. Both sides must be 1 to 10000. w may already be changed when the result is false, so
// the caller must give up then.
bool parseSize(const char *text, int32_t &w, int32_t &h) {
    const char *x = std::strchr(text, 'x');
    if (!x) return false;
    const std::string left(text, x);
    return parseInt(left.c_str(), w) && parseInt(x + 1, h) && w > 0 && h > 0 && w <= 10000 && h <= 10000;
}

int runInfo(int argc, char **argv) {
    if (argc != 1) return -1;
    const char *path = argv[0];
    std::string kind;
    // Probing first gives a clear message for a missing or empty file, and tells whether the
    // picture needs to be read at all.
    if (!probe(path, kind)) return kFailed;
    std::printf("file: %s\nkind: %s\n", path, kind.c_str());
    if (isMetafile(kind.c_str())) {
        std::printf("size: none of its own (drawn at the canvas size)\n");
    } else {
        // The 0 x 0 canvas will do because metafiles, the kind drawn at the canvas size, went the
        // other way.
        if (!readPicture(path, 0, 0, kind)) return kFailed;
        std::printf("size: %d x %d\n", PLX_GetNewRGBAWidth(), PLX_GetNewRGBAHeight());
        std::printf("alpha: %s\n", PLX_IsNewRGBA32Transparent() ? "yes (some pixels not opaque)" : "opaque");
        // Only after the size and the alpha test above, which both ask about the picture being
        // released here.
        PLX_DeleteNewRGBA();
    }
    std::printf("dpi: %d\n", PLX_GetDPIFromFile(path));
    return kOk;
}

// Arguments and OUT's extension are settled before IN is opened, so a mistake there costs no
// reading and leaves OUT untouched.
int runConvert(int argc, char **argv) {
    const char *in = nullptr, *out = nullptr;
    // dpi -1 stands for "not given" and is replaced by IN's own resolution later. The canvas size
    // matters only for metafiles.
    int32_t dpi = -1, canvasW = 1024, canvasH = 768;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc) {
            if (!parseInt(argv[++i], dpi)) return -1;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            // The value is consumed with its option. An option that stands last without a value
            // falls through and is taken as a file name, or refused if both names are already set.
            if (!parseSize(argv[++i], canvasW, canvasH)) return -1;
        } else if (!in) {
            in = argv[i];
        } else if (!out) {
            out = argv[i];
        } else {
            return -1;
        }
    }
    if (!in || !out) return -1;
    const char *extension = extensionOf(out);
    static const char *const kWithAlpha[] = {".png", ".tga", ".tif"};
    static const char *const kWithoutAlpha[] = {".bmp", ".jpg", ".gif", ".pcx", ".psd", ".emf", ".wmf"};
    bool alpha = false, known = false;
    // Read from the right: the comparison goes into alpha, and alpha into known. ".PNG" therefore
    // sets both, as case is ignored, while ".jpg" sets neither here and only known in the next
    // loop. A null extension matches nothing.
    for (const char *e : kWithAlpha) known |= alpha |= extension && strcasecmp(extension, e) == 0;
    for (const char *e : kWithoutAlpha) known |= extension && strcasecmp(extension, e) == 0;
    if (!known) {
        std::fprintf(stderr,
                     "pollux: cannot tell the format of %s from its extension (known: .png .tga .tif .bmp .jpg .gif "
                     ".pcx .psd .emf .wmf)\n",
                     out);
        // Returned directly and not as -1, so main leaves it at the message above and does not
        // print the whole usage text.
        return kUsage;
    }
    std::string kind;
    if (!readPicture(in, canvasW, canvasH, kind)) return kFailed;
    // Tests for below 0, so an explicit "--dpi 0" is kept and passed to the writer.
    if (dpi < 0) dpi = PLX_GetDPIFromFile(in);
    const int32_t w = PLX_GetNewRGBAWidth(), h = PLX_GetNewRGBAHeight();
    // Four bytes a pixel with alpha, three without. The same flag picks the getter and the writer
    // below, and the three must agree or the buffer would have the wrong size or layout.
    std::vector<uint8_t> pixels(size_t(w) * h * (alpha ? 4 : 3));
    if (alpha)
        PLX_GetNewRGBA32(pixels.data());
    else
        PLX_GetNewRGBA24(pixels.data());
    // The pixels are in our own buffer by now, and w and h were saved before, so nothing further
    // is needed from the engine's copy.
    PLX_DeleteNewRGBA();
    const int32_t ok = alpha ? PLX_WriteToFileRGBA32(pixels.data(), w, h, out, extension, dpi)
                             : PLX_WriteToFileRGB24(pixels.data(), w, h, out, extension, dpi);
    if (!ok) {
        std::fprintf(stderr, "pollux: could not write %s\n", out);
        return kFailed;
    }
    std::printf("%s (%s, %d x %d) -> %s at %d dpi\n", in, kind.c_str(), w, h, out, dpi);
    return kOk;
}

int runOraInfo(int argc, char **argv) {
    if (argc != 1) return -1;
    const char *info = PLX_GetOpenRasterInfo(argv[0]);
    // Null means failure, with the reason in PLX_GetLastError. Otherwise the text is printed as it
    // comes, with no line end added after it.
    if (!info) {
        std::fprintf(stderr, "pollux: %s: %s\n", argv[0], PLX_GetLastError());
        return kFailed;
    }
    std::printf("file: %s\n%s", argv[0], info);
    return kOk;
}

// The stream is the caller's choice: stdout when help was asked for, stderr after a mistake, so
// that errors do not mix with piped output.
void usage(FILE *to) {
    std::fprintf(to,
                 "usage: pollux COMMAND [ARGUMENTS]\n"
                 "commands:\n"
                 "  demo                       paint a landscape stroke by stroke and write it to demo.png\n"
                 "                             (and its layers to demo.ora)\n"
                 "  effects OUTDIR [NAME]      every filter routine and transform on a sample picture: one\n"
                 "                             contact sheet OUTDIR/effects.png, its index OUTDIR/effects.txt\n"
                 "                             (with NAME only the entries whose name contains it)\n"
                 "  filters IN OUTDIR [NAME]   every filter-menu entry at its default controls on the picture IN:\n"
                 "                             one PNG per entry, a contact sheet OUTDIR/filters.png and its index\n"
                 "                             OUTDIR/filters.txt (with NAME only the entries whose name contains it)\n"
                 "  info FILE                  kind, size and resolution of a picture file\n"
                 "  ora-info FILE              size and layers (slot, mode, opacity, visibility, size) of an\n"
                 "                             OpenRaster file\n"
                 "  convert IN OUT [--dpi N] [--size WxH]\n"
                 "                             convert a picture; OUT's extension picks the format (.png .tga .tif\n"
                 "                             keep alpha; .bmp .jpg .gif .pcx .psd .emf .wmf do not); --dpi sets\n"
                 "                             the resolution record (default: IN's); --size is the canvas that\n"
                 "                             metafiles are drawn at (default 1024x768)\n"
                 "  lua SCRIPT IN OUT [--variant N] [--sliderK V] [--styleK N] [--flagK V] [--start-dir DIR]\n"
                 "                             run a Lua filter script on a picture (K: slider 1..6 with V 0..1000,\n"
                 "                             style 1..2, flag 1..6); paint scripts go to DIR/scripts/luapaint.srp\n"
                 "                             (DIR: the current directory); examples in data/lua/\n"
                 "exit codes: 0 success, 1 the file could not be read or written, 2 usage\n");
}
}  // namespace

int main(int argc, char **argv) {
    // Must come before argv[1] is used as the command below.
    if (argc < 2) {
        usage(stderr);
        return kUsage;
    }
    const char *command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "help") == 0 || std::strcmp(command, "-h") == 0) {
        usage(stdout);
        return kOk;
    }
    // -1 is kept apart from the exit codes, which are 0 and up. A branch below sets it when the
    // argument count is wrong, and the commands that parse their own arguments return it too.
    int result = -1;
    if (std::strcmp(command, "demo") == 0)
        result = argc == 2 ? runDemo("demo.png") : -1;
    else if (std::strcmp(command, "effects") == 0)
        result = argc == 3 || argc == 4 ? gallery::runEffects(argv[2], argc == 4 ? argv[3] : nullptr) : -1;
    else if (std::strcmp(command, "filters") == 0)
        result = argc == 4 || argc == 5 ? gallery::runFilters(argv[2], argv[3], argc == 5 ? argv[4] : nullptr) : -1;
    else if (std::strcmp(command, "info") == 0)
        result = runInfo(argc - 2, argv + 2);
    else if (std::strcmp(command, "ora-info") == 0)
        result = runOraInfo(argc - 2, argv + 2);
    else if (std::strcmp(command, "convert") == 0)
        result = runConvert(argc - 2, argv + 2);
    else if (std::strcmp(command, "lua") == 0)
        result = runLuaCommand(argc - 2, argv + 2);
    else {
        // An unknown command returns here, so the wrong arguments message below is left to
        // commands that do exist.
        std::fprintf(stderr, "pollux: unknown command \"%s\"\n", command);
        usage(stderr);
        return kUsage;
    }
    // One place for every command's argument mistakes: the commands return -1 without a message of
    // their own, and the command is named here before the usage text.
    if (result < 0) {
        std::fprintf(stderr, "pollux: wrong arguments for \"%s\"\n", command);
        usage(stderr);
        return kUsage;
    }
    return result;
}
