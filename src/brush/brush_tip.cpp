// The brush tip: a picture (effect script or picture file, rotated, optionally softened, scaled
// to the brush size and made grey) or the procedural round tip.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/brush_buffers.h"
#include "brush/tip_pictures.h"
#include "brush/tool_state.h"
#include "core/canvas.h"
#include "core/picture_files.h"
#include "core/pixel.h"
#include "imaging/own_filters.h"
#include "platform/codecs/codec.h"
#include "platform/resample.h"
#include "platform/script_effects.h"
#include "pollux.h"
#include "support/checked_numbers.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
constexpr int32_t kRotateEffect = 51;
constexpr int32_t kDecimateMode = platform::kResampleAreaAverage;  // decimation, mode 1
constexpr int32_t kPlainResizeMode = platform::kResampleBilinear;

// The strength scales a level linearly: 25600 at strength 0.5 is stored as 12800. Values beyond
// int32 are saturated before the cut to 16 bits.
uint16_t tipValue(double v, float strength) {
    // Kept to 16 bits; a NaN or infinite strength converts like any other value out of range.
    return static_cast<uint16_t>(checked::toInt32Saturating(v * double(strength)));
}

// The round tip into entries (row b, column a) of the zeroed shape.
void buildRoundTip(uint16_t *shape, int32_t mbs, int32_t bs, bool integerCentre) {
    const ToolState &t = toolState();
    // W is the width of the soft rim and Ri the radius where the fade starts. With bs 20 and
    // edgeSoftness 51, R is 10, W is 2 and Ri is 8, so a pixel at distance 9 gets (2 - 1) / 2 of
    // full level. Softness 255 makes the fade start at the centre.
    const double R = bs / 2.0;
    const float C = bs * 0.5f;
    const double W = t.tip.edgeSoftness * (1.0 / 255.0) * R;
    const float Ri = static_cast<float>(R - W);
    const int32_t c = bs / 2;
    for (int32_t a = 0; a < bs; ++a)
        for (int32_t b = 0; b < bs; ++b) {
            double d;
            // The whole-pixel centre is lopsided for even sizes: with bs 4 it is pixel 2, so
            // column 0 lies 2 away and column 3 only 1. The other branch measures from pixel
            // middles, where both lie 1.5 away.
            if (integerCentre) {
                d = std::sqrt(double(a - c) * (a - c) + double(b - c) * (b - c));
            } else {
                const double da = a + 0.5 - C, db = b + 0.5 - C;
                d = std::sqrt(da * da + db * db);
            }
            // Skipped pixels keep the zero that buildBrushShape filled in, also for an inverted
            // tip: inversion works inside the disc only.
            if (d > R) continue;
            double v = 65535;
            // The softness test comes first because W is 0 for a hard edge and would be divided
            // by.
            if (t.tip.edgeSoftness != 0 && d > Ri) v = std::clamp((W - (d - Ri)) / W * 65535, 0.0, 65535.0);
            const double stored = t.tip.invertTip ? std::fabs(v - 65535) : v;
            // Rows lie mbs entries apart whatever the brush size, since the shape buffer is laid
            // out for the largest brush.
            shape[size_t(b) * size_t(mbs) + size_t(a)] = tipValue(stored, t.tip.tipStrength);
        }
}

// strncpy leaves no terminator when the name fills the buffer, hence the explicit zero. A path too
// long to fit is stored cut, so it never equals the full path in buildPictureTip and the picture
// is loaded anew on each build.
void recordTipName(const char *name) {
    ToolState &t = toolState();
    std::strncpy(t.files.tipSourceName, name, kToolPathCapacity - 1);
    t.files.tipSourceName[kToolPathCapacity - 1] = 0;
}

// Loads the tip picture into the cache, as an effect script first unless only pictures count.
void loadTipSource(const char *path, bool picturesOnly) {
    ToolState &t = toolState();
    if (!picturesOnly) {
        platform::beginScriptEffects();
        // The destructor ends the effect session on every way out of this block, including the
        // early return and an exception.
        struct Finish {
            ~Finish() { platform::endScriptEffects(); }
        } finish;
        if (platform::loadEffectScript(path)) {
            int32_t w = 0, h = 0;
            if (platform::readEffectScriptSize(path, w, h) && w > 0 && h > 0) {
                HeapArray<uint8_t> pixels = x_NewCharUndoReduce(size_t(w) * size_t(h) * 4);
                if (pixels && platform::renderEffectScript(pixels.get())) {
                    // Pixels, size and name are replaced together and only after a successful
                    // render, so they describe the same picture.
                    brushBuffers().brushShapeSource = std::move(pixels);
                    t.files.tipSourceWidth = w;
                    t.files.tipSourceHeight = h;
                    recordTipName(path);
                }
            }
            // Once the script has loaded, the picture reader is not tried, even if rendering
            // failed; the cache then stays empty and the caller falls back to the round tip.
            return;
        }
    }
    RgbaPicture picture;
    if (!readRgbaPictureFile(path, picture)) return;
    brushBuffers().brushShapeSource = std::move(picture.pixels);
    t.files.tipSourceWidth = picture.width;
    t.files.tipSourceHeight = picture.height;
    recordTipName(path);
}

// Turns the cached pixels in place, so it may run only once per load: a second call would add to
// the first turn. The angle is recorded for the reuse test in buildPictureTip.
void rotateTipSource(int32_t angle) {
    ToolState &t = toolState();
    platform::beginScriptEffects();
    if (platform::addEffect(kRotateEffect, 1)) {
        platform::setEffectValue(0, 3, angle);
        platform::setEffectValue(0, 4, 100);
        platform::runEffectsOnPicture(brushBuffers().brushShapeSource.get(), t.files.tipSourceWidth,
                                      t.files.tipSourceHeight);
    }
    platform::endScriptEffects();
    t.files.tipSourceAngle = angle;
}

// PLX_UnloadBrushShape leaves the stored name and angle alone, so a matching name proves nothing
// without this test.
bool tipSourceCached() {
    return brushBuffers().brushShapeSource && toolState().files.tipSourceWidth > 0 &&
           toolState().files.tipSourceHeight > 0;
}

// The picture route of the tip build (read, turn, soften, scale): true when the picture tip was
// written into the shape.
bool buildPictureTip(const char *path, int32_t angle, bool original) {
    ToolState &t = toolState();
    // A new brush size or strength alone does not reload the file: the cache holds the turned
    // picture at its own size, and scaling starts from it each time.
    const bool reuse =
        tipSourceCached() && std::strcmp(t.files.tipSourceName, path) == 0 && t.files.tipSourceAngle == angle;
    if (!reuse) {
        // Emptied before loading, so that a failed load cannot leave the previous picture behind
        // as the new tip.
        brushBuffers().brushShapeSource.reset();
        t.files.tipSourceWidth = t.files.tipSourceHeight = 0;
        loadTipSource(path, original);
        if (tipSourceCached()) rotateTipSource(angle);
    }
    if (!tipSourceCached()) return false;

    const int32_t bs = usableBrushSize();
    const int32_t mbs = canvas().maxBrushSize;
    if (bs < 1) return false;
    const int32_t w = t.files.tipSourceWidth, h = t.files.tipSourceHeight;
    const uint8_t *source = brushBuffers().brushShapeSource.get();
    HeapArray<uint8_t> scaled = x_NewCharUndoReduce(size_t(bs) * size_t(bs) * 4);
    HeapArray<uint8_t> grey = x_NewCharUndoReduce(size_t(bs) * size_t(bs));
    // The shape has not been written yet, so returning false here leaves it zeroed for the round
    // tip.
    if (!scaled || !grey) return false;

    bool ok = false;
    if (original) {
        // Lanczos is used only when picture and brush measure at least 5 pixels each way. In all
        // three branches the target is a bs x bs square, so an oblong picture is stretched.
        const int32_t mode = w >= 5 && h >= 5 && bs >= 5 ? platform::kResampleLanczos3 : platform::kResampleBicubic;
        ok = platform::resizeImage(source, w, h, size_t(w) * 4, scaled.get(), bs, bs, size_t(bs) * 4, 4, mode);
    } else if (t.tip.shapeBlur < 1) {
        // Only the width decides: a picture 200 wide is averaged down to a brush of 50, while one
        // 32 wide is enlarged with Lanczos.
        const int32_t mode = bs < w ? platform::kResampleAreaAverage : platform::kResampleLanczos3;
        ok = platform::resizeImage(source, w, h, size_t(w) * 4, scaled.get(), bs, bs, size_t(bs) * 4, 4, mode);
    } else {
        HeapArray<uint8_t> copy = x_NewCharUndoReduce(size_t(w) * size_t(h) * 4);
        if (copy) {
            std::memcpy(copy.get(), source, size_t(w) * size_t(h) * 4);
            // More shapeBlur gives a lower slider value: 30 becomes (100 - 30) * 10 = 700. The
            // 64-bit subtraction cannot overflow, and the result is saturated back to int32.
            // Scaling then reads the copy.
            valueBlurInPlace(const_cast<uint8_t *>(source), copy.get(), w, h,
                             checked::saturate<int32_t>((100 - int64_t(t.tip.shapeBlur)) * 10));
            const int32_t mode = bs < w ? kDecimateMode : kPlainResizeMode;
            ok = platform::resizeImage(copy.get(), w, h, size_t(w) * 4, scaled.get(), bs, bs, size_t(bs) * 4, 4, mode);
        }
    }
    if (ok) {
        greyFromRgba(scaled.get(), bs, bs, grey.get());
        uint16_t *shape = brushBuffers().brushShapeBuffer.get();
        // A grey byte times 256 gives a level of at most 65280; grey 128 at strength 0.5 becomes
        // 16384. The strength is already in the product, so tipValue gets 1.0 and only converts.
        for (int32_t r = 0; r < bs; ++r)
            for (int32_t c = 0; c < bs; ++c)
                shape[size_t(r) * size_t(mbs) + size_t(c)] = tipValue(
                    double(float(int32_t(grey[size_t(r) * size_t(bs) + size_t(c)]) * 256) * t.tip.tipStrength), 1.0f);
    }
    t.grit.drawingLengthLeft = t.grit.drawingLength;
    return ok;
}

}  // namespace

void buildBrushShape(const char *tipFile, int32_t angle, bool original) {
    guarded(error_text::SetBrushShape, [&] {
        uint16_t *shape = brushBuffers().brushShapeBuffer.get();
        const int32_t mbs = canvas().maxBrushSize;
        if (!shape || mbs <= 0) return;
        // Both routes rely on this clearing: the picture writes only its bs x bs corner and the
        // round tip skips pixels outside its radius, so a larger earlier tip would otherwise show
        // through.
        std::fill(shape, shape + size_t(mbs) * size_t(mbs), uint16_t(0));
        bool pictureTip = false;
        // A null, empty or one-character name means no picture and goes straight to the round tip.
        if (tipFile && std::strlen(tipFile) > 1) {
            try {
                pictureTip = buildPictureTip(tipFile, angle, original);
            } catch (...) {
                // A picture tip that cannot be built (memory, an unreadable file) falls back to
                // the round tip below: the brush always has a shape.
                pictureTip = false;
            }
        }
        if (!pictureTip) buildRoundTip(shape, mbs, usableBrushSize(), original);
    });
}

// ---- Tip pictures ---------------------------------------------------------------------------

bool readRgbaPictureFile(const char *path, RgbaPicture &out) {
    // Reset first and filled only at the end, so every failure leaves the caller an empty picture.
    out = RgbaPicture{};
    if (!path) return false;
    codec::Picture picture;
    if (readCanvasPictureFile(path, picture) != codec::ReadResult::Read) return false;
    if (picture.width <= 0 || picture.height <= 0 || !picture.pixels) return false;
    const size_t count = size_t(picture.width) * size_t(picture.height);
    HeapArray<uint8_t> pixels = x_NewCharUndoReduce(count * 4);
    if (!pixels) return false;
    const uint8_t *s = picture.pixels.get();
    uint8_t *d = pixels.get();
    if (picture.channels == 4) {
        std::memcpy(d, s, count * 4);
    } else if (picture.channels == 3) {
        // Three-channel pictures become opaque; channel counts other than 3 and 4 are refused.
        for (size_t i = 0; i < count; ++i, s += 3, d += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
    } else {
        return false;
    }
    out.pixels = std::move(pixels);
    out.width = picture.width;
    out.height = picture.height;
    return true;
}

// The weights add up to 256, so the shift by 8 keeps white at 255; pure green gives 150 * 255 >> 8
// = 149. Alpha is ignored, and a negative size counts as zero pixels.
void greyFromRgba(const uint8_t *rgba, int32_t width, int32_t height, uint8_t *grey) {
    const size_t count = size_t(std::max(0, width)) * size_t(std::max(0, height));
    for (size_t i = 0; i < count; ++i, rgba += 4)
        grey[i] = static_cast<uint8_t>((77u * rgba[0] + 150u * rgba[1] + 29u * rgba[2]) >> 8);
}

// Allocates the result itself. On null input, an empty size or failed allocation, out stays empty
// with no size set.
void greyFromRgba(const uint8_t *rgba, int32_t width, int32_t height, GreyPicture &out) {
    out = GreyPicture{};
    if (!rgba || width <= 0 || height <= 0) return;
    out.pixels = x_NewCharUndoReduce(size_t(width) * size_t(height));
    if (!out.pixels) return;
    out.width = width;
    out.height = height;
    greyFromRgba(rgba, width, height, out.pixels.get());
}

void valueBlurInPlace(uint8_t *source, uint8_t *rgba, int32_t width, int32_t height, int32_t secondPerMille) {
    if (!rgba || width <= 0 || height <= 0) return;
    ownfilters::FilterControls controls;
    controls.singleBuffer = 1;
    controls.sliders[1] = secondPerMille;
    ownfilters::runOnBuffers(source, rgba, width, height, "Value Blur", controls);
}

// ---- Exports --------------------------------------------------------------------------------

extern "C" PLX_API void PLX_SetBrushShape(const char *tipFile, int32_t angle) {
    guarded(error_text::SetBrushShape, [&] { buildBrushShape(tipFile, angle, false); });
}

// Differs from PLX_SetBrushShape in four ways: effect scripts are not tried, shapeBlur is ignored,
// the resampling mode is chosen by the 5-pixel rule, and the round tip is centred on a whole
// pixel.
extern "C" PLX_API void PLX_SetBrushShape_ORIGINAL(const char *tipFile, int32_t angle) {
    guarded(error_text::SetBrushShape_ORIGINAL, [&] { buildBrushShape(tipFile, angle, true); });
}

// Drops only the cached source picture. The built shape stays in use until the next build, which
// has to read the file again.
extern "C" PLX_API void PLX_UnloadBrushShape(void) {
    guarded(error_text::PLX_UnloadBrushShape, [] {
        brushBuffers().brushShapeSource.reset();
        toolState().files.tipSourceWidth = 0;
        toolState().files.tipSourceHeight = 0;
    });
}
