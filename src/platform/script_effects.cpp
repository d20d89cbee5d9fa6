#include "platform/script_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "support/parallel_rows.h"

namespace platform {
namespace {
constexpr int32_t kEffectRotate = 51;
constexpr int32_t kValueCount = 16;

struct Effect {
    int32_t number;
    std::array<double, kValueCount> values{};
};

struct Session {
    std::vector<Effect> effects;
};

Session &session() {
    static Session instance;
    return instance;
}

// Bilinear rotation about the centre; what falls outside the picture is transparent black.
void rotatePicture(uint8_t *bgra, int32_t width, int32_t height, double degrees, double strength) {
    const std::vector<uint8_t> source(bgra, bgra + size_t(width) * height * 4);
    const double radians = degrees * M_PI / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double mix = std::clamp(strength, 0.0, 100.0) / 100.0;
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        uint8_t *out = bgra + size_t(y) * width * 4;
        for (int32_t x = 0; x < width; ++x) {
            // The source point that lands on (x, y) after turning by the angle.
            const double dx = x - cx, dy = y - cy;
            const double sx = c * dx - s * dy + cx, sy = s * dx + c * dy + cy;
            const int32_t x0 = int32_t(std::floor(sx)), y0 = int32_t(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            double sample[4] = {0, 0, 0, 0};
            for (int32_t j = 0; j < 2; ++j)
                for (int32_t i = 0; i < 2; ++i) {
                    const int32_t px = x0 + i, py = y0 + j;
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    const double weight = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
                    const uint8_t *p = source.data() + (size_t(py) * width + px) * 4;
                    for (int32_t k = 0; k < 4; ++k) sample[k] += weight * p[k];
                }
            for (int32_t k = 0; k < 4; ++k) {
                const double original = source[(size_t(y) * width + x) * 4 + k];
                out[x * 4 + k] = uint8_t(std::lround(original + (sample[k] - original) * mix));
            }
        }
    });
}
}  // namespace

void beginScriptEffects() { session().effects.clear(); }
void endScriptEffects() { session().effects.clear(); }

bool loadEffectScript(const char *) { return false; }
bool readEffectScriptSize(const char *, int32_t &, int32_t &) { return false; }
bool renderEffectScript(uint8_t *) { return false; }

bool addEffect(int32_t number, int32_t count) {
    if (number != kEffectRotate || count < 1) return false;
    for (int32_t i = 0; i < count; ++i) session().effects.push_back({number});
    return true;
}

void setEffectValue(int32_t effectIndex, int32_t valueIndex, double value) {
    std::vector<Effect> &effects = session().effects;
    if (effectIndex < 0 || size_t(effectIndex) >= effects.size() || valueIndex < 0 || valueIndex >= kValueCount)
        return;
    effects[effectIndex].values[valueIndex] = value;
}

bool runEffectsOnPicture(uint8_t *bgra, int32_t width, int32_t height) {
    if (!bgra || width <= 0 || height <= 0) return false;
    for (const Effect &effect : session().effects)
        if (effect.number == kEffectRotate) rotatePicture(bgra, width, height, effect.values[3], effect.values[4]);
    return true;
}

}  // namespace platform
