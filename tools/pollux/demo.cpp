// `pollux demo`: paints a small landscape dab by dab with several brushes, the way a host would
// drive the engine stroke by stroke, and writes the flattened page to demo.png and its layers to demo.ora.
#include "demo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pollux.h"

namespace {
constexpr int32_t kWidth = 1600, kHeight = 1000, kLargestBrush = 160;

struct Colour {
    int32_t r, g, b;  // 0..255
};

Colour mix(Colour a, Colour b, double t) {
    return {int32_t(a.r + (b.r - a.r) * t), int32_t(a.g + (b.g - a.g) * t), int32_t(a.b + (b.b - a.b) * t)};
}

// A brush as a host would keep it in a preset.
struct Brush {
    int32_t size = 40;
    float tipStrength = 1.0f;
    int32_t edgeSoftness = 200;  // 0..255 of the radius
    int32_t alphaPercent = 100;
    int32_t gritCellSize = 0, gritCellChance = 0, gritPixelChance = 0, density = 256, drawingLength = 0;
    int32_t colorVary = 0, pixColorVary = 0, pixLumVary = 0;
    int32_t blendStrength = 0, remix = 0;  // smudging
    int32_t mixMode = 32, mixAmount = 256;
    double spacing = 0.25;  // dab distance as a fraction of the size
};

void selectBrush(const Brush &b) {
    PLX_SetSize(b.size);
    PLX_SetAlpha(b.alphaPercent);
    PLX_SetDensity(b.density);
    PLX_SetPixColorVary(b.pixColorVary);
    PLX_SetPixLumVary(b.pixLumVary);
    PLX_SetTool(b.tipStrength, b.gritCellSize, b.gritCellChance, b.gritPixelChance, b.edgeSoftness, b.colorVary,
                b.drawingLength, b.blendStrength, 0, b.remix, 0, 0, 0, "", "", 0);
    PLX_SetMixMode(b.mixMode, b.mixAmount);
}

using Path = std::function<void(double t, double &x, double &y)>;

struct Painter {
    int32_t strokes = 0, dabs = 0;

    // One stroke on a layer: dabs along the path, colour running from one end to the other, the
    // dab shrinking toward the ends when taper is set; then merged into the layer and saved for
    // undo, as a host does after the pen lifts.
    void stroke(int32_t slot, const Brush &brush, const Path &path, Colour from, Colour to, bool taper = false) {
        PLX_SetLayer(slot);
        selectBrush(brush);
        const bool smudge = brush.blendStrength > 0;
        if (!smudge) PLX_CreatePaintLayer(100, 100, "Normal");
        double x0, y0, x1, y1;
        path(0.0, x0, y0);
        if (smudge) PLX_CopyBlendBufferSurface(int32_t(x0), int32_t(y0), 0, 0);
        // Walk the path in small steps and drop a dab whenever the spacing has been covered.
        const double step = std::max(1.0, brush.size * brush.spacing);
        double travelled = step;
        const int32_t samples = 2000;
        for (int32_t i = 0; i <= samples; ++i) {
            const double t = double(i) / samples;
            path(t, x1, y1);
            travelled += std::hypot(x1 - x0, y1 - y0);
            x0 = x1, y0 = y1;
            if (travelled < step) continue;
            travelled = 0;
            if (taper)
                PLX_SetScaleSize(std::max(2, int32_t(brush.size * std::sin(M_PI * std::min(1.0, 0.15 + t * 0.85)))));
            const Colour c = mix(from, to, t);
            PLX_DrawDabGrit(int32_t(x1), int32_t(y1), c.r << 8, c.g << 8, c.b << 8);
            PLX_DecDrawingLength();
            ++dabs;
        }
        if (!smudge) PLX_MergePaintLayer(slot);
        PLX_SaveUndoBuffer(1, 0);
        ++strokes;
    }

    // A stroke of an image brush: the flower picture is sized to the brush, turned by `turn`
    // degrees more at every dab and copied into the blend buffer, which the dab lays down with
    // the picture's alpha as coverage.
    void imageStroke(int32_t slot, const Path &path, int32_t dabCount, int32_t turn);
};

std::vector<uint8_t> flowerPicture(int32_t n);

void Painter::imageStroke(int32_t slot, const Path &path, int32_t dabCount, int32_t turn) {
    PLX_SetLayer(slot);
    Brush b;
    b.size = 64;
    b.edgeSoftness = 0;
    b.blendStrength = 256;
    selectBrush(b);
    PLX_SetImageBrushMode(1);
    PLX_CreatePaintLayer(100, 100, "Normal");
    const std::vector<uint8_t> flower = flowerPicture(96);
    PLX_LoadImageBrushFromRGBA32(flower.data(), 96, 96);
    PLX_CopyFromImageBrush(0);  // sizes it to the brush
    for (int32_t i = 0; i < dabCount; ++i) {
        const double t = (i + 0.5) / dabCount;
        double x, y;
        path(t, x, y);
        const int32_t size = int32_t(40 + 24 * std::sin(i * 1.7) * std::sin(i * 0.6));
        PLX_SetSize(size);
        PLX_SetTool(b.tipStrength, 0, 0, 0, 0, 0, 0, b.blendStrength, 0, 0, 0, 0, 0, "", "", 0);
        PLX_SizeImageBrush();
        PLX_RotateImageBrush(i * turn);
        PLX_CopyFromImageBrushRotate(0);
        PLX_DrawDabGrit(int32_t(x), int32_t(y - 20 * std::sin(i * 2.3)), 0, 0, 0);
        ++dabs;
    }
    PLX_SetImageBrushMode(0);
    PLX_MergePaintLayer(slot);
    PLX_SaveUndoBuffer(1, 0);
    ++strokes;
}

// A wavy horizontal line across the canvas.
Path wave(double y, double amplitude, double waves, double phase, double left = -60, double right = kWidth + 60) {
    return [=](double t, double &x, double &py) {
        x = left + (right - left) * t;
        py = y + amplitude * std::sin(phase + waves * 2 * M_PI * t);
    };
}

// A quadratic curve from (ax, ay) through the pull of (cx, cy) to (bx, by).
Path curve(double ax, double ay, double cx, double cy, double bx, double by) {
    return [=](double t, double &x, double &y) {
        const double u = 1 - t;
        x = u * u * ax + 2 * u * t * cx + t * t * bx;
        y = u * u * ay + 2 * u * t * cy + t * t * by;
    };
}

// A spiral around (cx, cy), for the sun's glow.
Path spiral(double cx, double cy, double radius, double turns) {
    return [=](double t, double &x, double &y) {
        const double a = turns * 2 * M_PI * t, r = radius * (1 - t);
        x = cx + r * std::cos(a);
        y = cy + r * std::sin(a);
    };
}

double hash(int32_t i) { return std::fmod(std::sin(i * 12.9898) * 43758.5453, 1.0) * 0.5 + 0.5; }

void paintLandscape(Painter &p) {
    enum : int32_t { kSky = 2, kHills = 3, kShadows = 4, kDetail = 5 };

    // The sky: broad, soft, see-through washes from deep blue down to a warm horizon.
    Brush wash;
    wash.size = 160;
    wash.tipStrength = 0.55f;
    wash.edgeSoftness = 255;
    wash.alphaPercent = 45;
    wash.colorVary = 6;
    wash.spacing = 0.12;
    const Colour zenith{38, 70, 140}, horizon{250, 190, 130};
    // Under the washes, a smooth gradient from the zenith to the horizon haze (dithered, so the
    // long ramp shows no bands).
    PLX_SetLayer(kSky);
    PLX_IPLGradient(zenith.r, zenith.g, zenith.b, 150, 140, 170, horizon.r, horizon.g, horizon.b, 0, 0, 0, 3, 0, 0, 0,
                    700, "Linear");
    PLX_SaveUndoBuffer(1, 0);
    for (int32_t band = 0; band < 9; ++band) {
        const double t = band / 8.0;
        p.stroke(kSky, wash, wave(40 + band * 62, 18, 1.2, band * 0.9), mix(zenith, horizon, t),
                 mix(zenith, horizon, std::min(1.0, t + 0.08)));
    }

    // The sun and its glow: screen mix mode, so the paint can only lighten the sky.
    Brush glow = wash;
    glow.size = 120;
    glow.alphaPercent = 40;
    glow.mixMode = 34;  // screen
    glow.mixAmount = 256;
    glow.colorVary = 0;
    p.stroke(kSky, glow, spiral(1150, 430, 150, 3.5), {140, 90, 40}, {255, 230, 150});
    Brush sun;
    sun.size = 70;
    sun.edgeSoftness = 60;
    p.stroke(kSky, sun, spiral(1150, 430, 22, 2.0), {255, 245, 210}, {255, 250, 230});

    // Clouds: lighten, with a little per-pixel colour noise.
    Brush cloud = wash;
    cloud.size = 90;
    cloud.alphaPercent = 55;
    cloud.mixMode = 36;  // lighten
    cloud.pixColorVary = 12;
    for (int32_t c = 0; c < 4; ++c) {
        const double cx = 200 + c * 330, cy = 150 + 60 * hash(c);
        p.stroke(kSky, cloud, curve(cx - 140, cy + 20, cx, cy - 60, cx + 170, cy + 10), {235, 225, 230},
                 {255, 240, 225});
    }

    // Hills: a gritty, textured brush, far ridges blue-grey, near ones green.
    Brush grit;
    grit.size = 110;
    grit.edgeSoftness = 120;
    grit.gritCellSize = 3;
    grit.gritCellChance = 200;
    grit.gritPixelChance = 230;
    grit.density = 200;
    grit.drawingLength = 6;
    grit.colorVary = 10;
    grit.spacing = 0.1;
    const Colour far1{110, 120, 150}, far2{130, 140, 160};
    for (int32_t r = 0; r < 5; ++r) p.stroke(kHills, grit, wave(610 + r * 22, 35, 1.6, 0.5 + r * 0.2), far1, far2);
    Brush fill = grit;
    fill.gritCellSize = 0;
    fill.size = 150;
    fill.edgeSoftness = 90;
    fill.pixLumVary = 30;
    const Colour near1{60, 110, 50}, near2{110, 140, 60};
    for (int32_t r = 0; r < 7; ++r)
        p.stroke(kHills, fill, wave(720 + r * 45, 40 - r * 3, 0.9, 2.0 + r * 0.3), mix(near1, near2, r / 6.0),
                 mix(near2, near1, r / 6.0));

    // Smudge the ridge line softly into the sky's haze: the blend buffer picks paint up and lays it
    // down again along the stroke.
    Brush smudge;
    smudge.size = 60;
    smudge.edgeSoftness = 255;
    smudge.blendStrength = 200;
    smudge.remix = 1;
    smudge.spacing = 0.08;
    for (int32_t s = 0; s < 3; ++s) p.stroke(kHills, smudge, wave(600 + s * 18, 30, 1.6, 0.5 + s * 0.3), {}, {});

    // Shadows in the valleys, on a layer in Multiply.
    Brush shade = wash;
    shade.size = 130;
    shade.alphaPercent = 35;
    shade.colorVary = 0;
    for (int32_t s = 0; s < 4; ++s)
        p.stroke(kShadows, shade, wave(800 + s * 50, 25, 1.1, 1.0 + s), {120, 100, 170}, {150, 120, 180});

    // Trees: tapered dark strokes; grass: short bright flicks in lighten mode.
    Brush trunk;
    trunk.size = 26;
    trunk.edgeSoftness = 80;
    trunk.spacing = 0.1;
    Brush crown = grit;
    crown.size = 55;
    crown.gritCellSize = 2;
    crown.density = 230;
    crown.colorVary = 14;
    for (int32_t t = 0; t < 9; ++t) {
        const double x = 120 + t * 165 + 60 * hash(t + 7), base = 860 + 60 * hash(t + 3), h = 170 + 90 * hash(t + 11);
        p.stroke(kDetail, trunk, curve(x, base, x + 10, base - h * 0.5, x - 6, base - h), {40, 30, 25}, {60, 45, 30},
                 true);
        for (int32_t k = 0; k < 3; ++k)
            p.stroke(kDetail, crown, spiral(x - 4, base - h + 10 - k * 14, 42 - k * 10, 1.3), {30, 70, 35},
                     {70, 110, 45});
    }
    Brush blade;
    blade.size = 10;
    blade.edgeSoftness = 160;
    blade.mixMode = 36;  // lighten
    blade.colorVary = 20;
    blade.spacing = 0.3;
    for (int32_t g = 0; g < 160; ++g) {
        const double x = 20 + g * 10 + 6 * hash(g), y = 960 - 40 * hash(g + 100), h = 40 + 50 * hash(g + 200);
        p.stroke(kDetail, blade, curve(x, y, x + 4, y - h * 0.6, x + 14 * (hash(g + 300) - 0.3), y - h), {90, 150, 60},
                 {190, 220, 110}, true);
    }

    // A trail of flowers painted with an image brush: the picture is loaded into the blend
    // buffer, turned a little further at every dab, and laid down with its alpha as coverage.
    p.imageStroke(kDetail, curve(80, 930, 700, 820, 1500, 950), 28, 60);
}

// A flower of five petals around a yellow heart, as an RGBA picture of side n.
std::vector<uint8_t> flowerPicture(int32_t n) {
    std::vector<uint8_t> rgba(size_t(n) * n * 4, 0);
    const double c = (n - 1) / 2.0;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const double dx = x - c, dy = y - c, r = std::hypot(dx, dy) / c, a = std::atan2(dy, dx);
            const double petal = 0.55 + 0.4 * std::cos(5 * a);
            uint8_t *p = &rgba[(size_t(y) * n + x) * 4];
            if (r < 0.28) {
                p[0] = 250, p[1] = 205, p[2] = 60, p[3] = 255;
            } else if (r < petal) {
                const double shade = 1.0 - 0.35 * r;
                p[0] = uint8_t(235 * shade), p[1] = uint8_t(120 * shade), p[2] = uint8_t(170 * shade);
                p[3] = uint8_t(std::min(255.0, (petal - r) * 6 * 255));
            }
        }
    return rgba;
}

// The title, in the text tool's font (DejaVu Serif Bold), drawn through the premultiplied route
// with a soft dark copy under it.
void paintTitle(int32_t slot) {
    uint8_t record[60] = {};
    const int32_t height = -110, weight = 700;
    std::memcpy(record, &height, 4);
    std::memcpy(record + 16, &weight, 4);
    std::strncpy(reinterpret_cast<char *>(record + 28), "DejaVu Serif", 31);
    PLX_SetFontRecord(0, record);
    if (!PLX_ChooseFont()) return;
    PLX_SetLayer(slot);
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLText(40, 30, 60, 74, 44, 0, 0, 0, 0, "pollux", 1);
    PLX_IPLText(255, 248, 235, 68, 38, 0, 0, 0, 0, "pollux", 1);
    PLX_IPLFreeSrcBuffer32();
    PLX_SaveUndoBuffer(1, 0);
}
}  // namespace

int runDemo(const char *path) {
    PLX_CreateImage(nullptr, kWidth, kHeight, kLargestBrush, 0);
    PLX_SetRandomSeed(2026);
    PLX_SetUndoLevels(30);
    PLX_SetUndoMB(512);
    PLX_CalculateAlphaSmoothLum4Values();
    static const struct {
        int32_t slot;
        const char *mode;
        int32_t opacity;
    } kLayers[] = {{1, "Normal", 100},  {2, "Normal", 100}, {3, "Normal", 100},
                   {4, "Multiply", 80}, {5, "Normal", 100}, {6, "Normal", 100}};
    for (const auto &layer : kLayers) {
        if (!PLX_CreateLayer(layer.slot, kWidth, kHeight)) {
            std::fprintf(stderr, "pollux: could not create layer %d: %s\n", layer.slot, PLX_GetLastError());
            PLX_DeleteImage();
            return 1;
        }
        PLX_SetLayerOptions(layer.slot, 1, 0, layer.opacity, layer.mode);
    }
    // Warm paper under everything.
    PLX_SetLayer(1);
    PLX_Clear(244, 236, 220, 255);

    Painter painter;
    paintLandscape(painter);
    paintTitle(6);

    // What the host's window would show, at half size.
    PLX_SetViewSize(kWidth / 2, kHeight / 2);
    PLX_SetScale(1, 2.0f);
    std::vector<uint8_t> screen(size_t(kWidth / 2) * 3 * (kHeight / 2));
    PLX_Render(screen.data(), kWidth / 2 * 3, 0, 0, kWidth, kHeight);

    PLX_SavePageToFileRGB24(path, ".png", 150);
    const bool written = PLX_GetWidthFromPNG(path) == kWidth;
    std::printf("painted %d strokes (%d dabs) on a %d x %d canvas of %d layers; %d undo steps kept (%d MB)\n",
                painter.strokes, painter.dabs, kWidth, kHeight, PLX_GetLayerCount(), PLX_GetUndoCount(),
                PLX_GetCurrentUndoMemory());
    if (!written) {
        std::fprintf(stderr, "pollux: could not write %s: %s\n", path, PLX_GetLastError());
        PLX_DeleteImage();
        return 1;
    }
    std::printf("wrote %s\n", path);
    // The layers as they are, for painting programs that read OpenRaster.
    std::string layered = path;
    const size_t dot = layered.rfind('.');
    layered = (dot == std::string::npos ? layered : layered.substr(0, dot)) + ".ora";
    if (PLX_SaveOpenRaster(layered.c_str()))
        std::printf("wrote %s\n", layered.c_str());
    else
        std::fprintf(stderr, "pollux: could not write %s: %s\n", layered.c_str(), PLX_GetLastError());
    PLX_DeleteImage();
    return 0;
}
