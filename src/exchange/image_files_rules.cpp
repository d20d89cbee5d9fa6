// The arithmetic behind the file exports: resolution units and snapping, thumbnail and web-picture
// sizes, the resampling mode of the resized fetch, extension matching.
#include <strings.h>

#include <cmath>

#include "exchange/image_files.h"
#include "platform/resample.h"
#include "support/checked_numbers.h"

namespace files {
namespace {
constexpr double kPerCentimetre = 2.5400000025908;  // per cm -> per inch
constexpr double kPerMetre = 0.025400000025908;     // per metre -> per inch

int64_t scaled(uint32_t value, double factor) { return int64_t(double(value) * factor); }
}  // namespace

int32_t dpiFromRecord(codec::FileKind kind, uint32_t value, int32_t unit) {
    int64_t dpi = 72;
    switch (kind) {
        case codec::FileKind::BMP:
            if (unit == 1)
                dpi = scaled(value, kPerCentimetre);
            else if (unit == 2)
                dpi = scaled(value, kPerMetre);
            break;
        case codec::FileKind::JPEG:
            if (unit == 1)
                dpi = value;
            else if (unit == 2)
                dpi = scaled(value, kPerCentimetre);
            break;
        case codec::FileKind::PNG:
            if (unit == 1) dpi = scaled(value, kPerMetre);
            break;
        case codec::FileKind::TIFF:
        case codec::FileKind::PSD:
            if (unit == 2)
                dpi = value;
            else if (unit == 3)
                dpi = scaled(value, kPerCentimetre);
            break;
        default: break;
    }
    return snapDpi(dpi);
}

int32_t snapDpi(int64_t dpi) {
    static const int32_t kSteps[] = {96, 150, 200, 300, 450, 600};
    for (int32_t step : kSteps)
        if (dpi >= step - 1 && dpi <= step + 1) return step;
    return 72;
}

uint32_t pixelsPerMetre(int32_t dpi) {
    // A resolution record holds 32 bits: a dpi beyond it is stored as the largest value.
    return dpi > 0 ? checked::toUint32Saturating(double(dpi) * 39.3700787) : 0;
}

int32_t resizedFetchMode(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height) {
    const bool tiny = sourceWidth < 5 || sourceHeight < 5 || width < 5 || height < 5;
    return tiny ? platform::kResampleBicubic : platform::kResampleLanczos3;
}

Size thumbnailSize(int32_t w, int32_t h, int32_t size) {
    Size s;
    if (w <= 0 || h <= 0 || size <= 0) return s;
    if (h < w) {
        s.width = size;
        s.height = int32_t(double(size) / w * h);
    } else {
        s.height = size;
        s.width = int32_t(double(size) / h * w);
    }
    // A very long, thin picture keeps at least one pixel across.
    if (s.width < 1) s.width = 1;
    if (s.height < 1) s.height = 1;
    return s;
}

Size webPictureSize(int32_t w, int32_t h, int32_t mw, int32_t mh) {
    Size s{w, h};
    if (w <= 0 || h <= 0 || mw <= 0 || mh <= 0) return Size{};
    if (double(mw) / double(mh) > double(w) / double(h)) {
        if (mh < h) s = Size{int32_t(double(w) * mh / h), mh};
    } else {
        if (mw < w) s = Size{mw, int32_t(double(h) * mw / w)};
    }
    if (s.width < 1) s.width = 1;
    if (s.height < 1) s.height = 1;
    return s;
}

bool sameExtension(const char *extension, const char *wanted) {
    return extension && wanted && strcasecmp(extension, wanted) == 0;
}

}  // namespace files
