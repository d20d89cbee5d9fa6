// pollux: the engine's command-line program.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "pollux.h"

namespace {
constexpr int kOk = 0, kFailed = 1, kUsage = 2;

struct LayerPlan {
    int32_t slot;
    const char *mode;
    int32_t opacity;
    int32_t visible;
};

int runLayerTour() {
    const int32_t width = 800, height = 600;
    PLX_CreateImage(nullptr, width, height, 128, 0);
    std::printf("canvas %d x %d, largest brush 128\n", width, height);

    const LayerPlan plan[] = {
        {1, "Normal", 100, 1}, {2, "Multiply", 80, 1}, {3, "Screen", 50, 1}, {4, "Layer Mask", 100, 0}};
    for (const LayerPlan &layer : plan) {
        if (!PLX_CreateLayer(layer.slot, width, height)) {
            std::fprintf(stderr, "could not create layer %d: %s\n", layer.slot, PLX_GetLastError());
            return kFailed;
        }
        PLX_SetLayerOptions(layer.slot, layer.visible, 0, layer.opacity, layer.mode);
        std::printf("layer %d: \"%s\" at %d%%%s, %s\n", layer.slot, layer.mode, layer.opacity,
                    layer.visible ? "" : " (hidden)", PLX_IsLayerTransparent(layer.slot) ? "transparent" : "opaque");
    }
    PLX_SetLayer(2);
    std::printf("current layer %d of %d\n", PLX_GetLayerNum(), PLX_GetLayerCount());

    PLX_CreatePaintLayer(100, 100, "Normal");
    PLX_SetPaintLayerExtents(10, 10, 20, 20);
    PLX_ClearPaintLayer_old();
    int32_t left, top, right, bottom;
    PLX_FindDataExtentsLayer(2, &left, &top, &right, &bottom);
    std::printf("paint layer ready; layer 2 holds no paint yet (extent %d,%d..%d,%d)\n", left, top, right, bottom);

    PLX_SwapLayers(2, 3);
    std::printf("swapped layers 2 and 3; texture map %s\n", PLX_CreateTexture(1) ? "built from the background" : "not built");
    PLX_DeleteTexture();
    PLX_DeleteImage();
    std::printf("canvas released, %d layers left\n", PLX_GetLayerCount());
    return kOk;
}

// Blend modes side by side: a colourful background, and one layer per mode whose paint covers only
// its own column (a soft disc over a horizontal band), written through the page writer.
int writeBlendModeSheet(const char *path) {
    static const char *const kModes[] = {"Normal", "Multiply", "Screen", "Overlay", "Difference", "Hard Light",
                                         "Soft Light", "Dodge", "Burn", "Color"};
    const int32_t columns = int32_t(sizeof kModes / sizeof kModes[0]);
    const int32_t cell = 120, width = cell * columns, height = 300;
    PLX_CreateImage(nullptr, width, height, 16, 0);
    std::vector<uint8_t> picture(size_t(width) * height * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t *p = &picture[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(40 + 200 * x / width);
            p[1] = uint8_t(40 + 200 * y / height);
            p[2] = uint8_t(((x / 20 + y / 20) % 2) ? 200 : 90);
            p[3] = 255;
        }
    if (!PLX_CreateLayer(1, width, height)) return kFailed;
    PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
    PLX_LoadRGBA32Layer(picture.data(), width * 4, 1, 0, 0, width, height, 0);
    for (int32_t i = 0; i < columns; ++i) {
        const int32_t slot = 2 + i;
        if (!PLX_CreateLayer(slot, width, height)) return kFailed;
        PLX_SetLayerOptions(slot, 1, 0, 100, kModes[i]);
        std::vector<uint8_t> paint(size_t(cell) * height * 4, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < cell; ++x) {
                uint8_t *p = &paint[(size_t(y) * cell + x) * 4];
                const int32_t dx = x - cell / 2, dy = y - 110, d2 = dx * dx + dy * dy;
                if (d2 < 50 * 50) {
                    p[0] = 230, p[1] = 90, p[2] = 30, p[3] = uint8_t(255 - d2 * 128 / 2500);
                } else if (y >= 200 && y < 260) {
                    p[0] = uint8_t(255 * x / cell), p[1] = 128, p[2] = uint8_t(255 - 255 * x / cell), p[3] = 255;
                }
            }
        PLX_LoadRGBA32Layer(paint.data(), cell * 4, slot, i * cell, 0, cell, height, 0);
    }
    PLX_SavePageToFileRGB24(path, ".png", 96);
    const int32_t written = PLX_GetWidthFromPNG(path);
    PLX_DeleteImage();
    if (written != width) {
        std::fprintf(stderr, "pollux: could not write %s: %s\n", path, PLX_GetLastError());
        return kFailed;
    }
    std::printf("wrote %s: %d x %d, blend modes left to right:", path, width, height);
    for (const char *mode : kModes) std::printf(" \"%s\"", mode);
    std::printf("\n");
    return kOk;
}

int runDemo() {
    const int tour = runLayerTour();
    if (tour != kOk) return tour;
    return writeBlendModeSheet("demo.png");
}

// What the file's first bytes say it is (for the report only; the engine recognises files itself).
const char *kindOf(const unsigned char *b, size_t n) {
    auto is = [&](const char *magic, size_t length) { return n >= length && std::memcmp(b, magic, length) == 0; };
    if (is("\x89PNG\r\n\x1a\n", 8)) return "PNG";
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "JPEG";
    if (is("GIF87a", 6) || is("GIF89a", 6)) return "GIF";
    if (is("8BPS", 4)) return "PSD";
    if (is("BM", 2)) return "BMP";
    if (is("II*\0", 4) || is("MM\0*", 4)) return "TIFF";
    if (n >= 44 && b[0] == 1 && !b[1] && !b[2] && !b[3] && std::memcmp(b + 40, " EMF", 4) == 0) return "EMF (enhanced metafile)";
    if (is("\xD7\xCD\xC6\x9A", 4) || (n >= 6 && (b[0] == 1 || b[0] == 2) && !b[1] && b[2] == 9 && !b[3])) return "WMF (metafile)";
    if (n >= 4 && b[0] == 0x0A && b[2] == 1) return "PCX";
    return "TGA or other";
}

bool isMetafile(const char *kind) { return std::strstr(kind, "metafile") != nullptr; }

// Reads the start of a file; false with a message when it cannot be opened or is empty.
bool probe(const char *path, std::string &kind) {
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "pollux: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    unsigned char head[64];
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
    PLX_CreateImage(nullptr, canvasW, canvasH, 16, 0);
    PLX_SetLastError("");
    if (PLX_ReadFromFile(path) || PLX_ReadFromFileRAW(path)) return true;
    std::fprintf(stderr, "pollux: %s (%s) could not be read: damaged, cut short, too large or of a format the engine does not know\n",
                 path, kind.c_str());
    return false;
}

const char *extensionOf(const char *path) {
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) ? dot : nullptr;
}

bool parseInt(const char *text, int32_t &value) {
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 100000) return false;
    value = int32_t(v);
    return true;
}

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
    if (!probe(path, kind)) return kFailed;
    std::printf("file: %s\nkind: %s\n", path, kind.c_str());
    if (isMetafile(kind.c_str())) {
        std::printf("size: none of its own (drawn at the canvas size)\n");
    } else {
        if (!readPicture(path, 0, 0, kind)) return kFailed;
        std::printf("size: %d x %d\n", PLX_GetNewRGBAWidth(), PLX_GetNewRGBAHeight());
        std::printf("alpha: %s\n", PLX_IsNewRGBA32Transparent() ? "yes (some pixels not opaque)" : "opaque");
        PLX_DeleteNewRGBA();
    }
    std::printf("dpi: %d\n", PLX_GetDPIFromFile(path));
    return kOk;
}

int runConvert(int argc, char **argv) {
    const char *in = nullptr, *out = nullptr;
    int32_t dpi = -1, canvasW = 1024, canvasH = 768;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc) {
            if (!parseInt(argv[++i], dpi)) return -1;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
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
    for (const char *e : kWithAlpha) known |= alpha |= extension && strcasecmp(extension, e) == 0;
    for (const char *e : kWithoutAlpha) known |= extension && strcasecmp(extension, e) == 0;
    if (!known) {
        std::fprintf(stderr, "pollux: cannot tell the format of %s from its extension (known: .png .tga .tif .bmp .jpg .gif .pcx .psd .emf .wmf)\n", out);
        return kUsage;
    }
    std::string kind;
    if (!readPicture(in, canvasW, canvasH, kind)) return kFailed;
    if (dpi < 0) dpi = PLX_GetDPIFromFile(in);
    const int32_t w = PLX_GetNewRGBAWidth(), h = PLX_GetNewRGBAHeight();
    std::vector<uint8_t> pixels(size_t(w) * h * (alpha ? 4 : 3));
    if (alpha) PLX_GetNewRGBA32(pixels.data());
    else PLX_GetNewRGBA24(pixels.data());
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

void usage(FILE *to) {
    std::fprintf(to,
                 "usage: pollux COMMAND [ARGUMENTS]\n"
                 "commands:\n"
                 "  demo                       build a small layer stack, report what the engine did, and write\n"
                 "                             demo.png: blend modes side by side through the page writer\n"
                 "  info FILE                  kind, size and resolution of a picture file\n"
                 "  convert IN OUT [--dpi N] [--size WxH]\n"
                 "                             convert a picture; OUT's extension picks the format (.png .tga .tif\n"
                 "                             keep alpha; .bmp .jpg .gif .pcx .psd .emf .wmf do not); --dpi sets\n"
                 "                             the resolution record (default: IN's); --size is the canvas that\n"
                 "                             metafiles are drawn at (default 1024x768)\n"
                 "exit codes: 0 success, 1 the file could not be read or written, 2 usage\n");
}
}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        usage(stderr);
        return kUsage;
    }
    const char *command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "help") == 0 || std::strcmp(command, "-h") == 0) {
        usage(stdout);
        return kOk;
    }
    int result = -1;
    if (std::strcmp(command, "demo") == 0) result = argc == 2 ? runDemo() : -1;
    else if (std::strcmp(command, "info") == 0) result = runInfo(argc - 2, argv + 2);
    else if (std::strcmp(command, "convert") == 0) result = runConvert(argc - 2, argv + 2);
    else {
        std::fprintf(stderr, "pollux: unknown command \"%s\"\n", command);
        usage(stderr);
        return kUsage;
    }
    if (result < 0) {
        std::fprintf(stderr, "pollux: wrong arguments for \"%s\"\n", command);
        usage(stderr);
        return kUsage;
    }
    return result;
}
