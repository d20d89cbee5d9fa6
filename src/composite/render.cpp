// The display: composites a canvas rectangle of the visible layers, with the stroke in progress
// and the layer masks, scales it to the view and adds the tracing image, the transparency
// checkerboard and the selection overlay, as blue-green-red bytes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "composite/blend_lanes.h"
#include "composite/display_blend.h"
#include "composite/view_state.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "mask/mask_overlay.h"
#include "pollux.h"
#include "support/checked_numbers.h"
#include "support/error_texts.h"
#include "support/fixed_point.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"
#include "support/row_step.h"

namespace {
// Canvas positions along one axis of the output, and how many output pixels show each.
struct Axis {
    std::vector<int32_t> canvas;  // distinct canvas positions, in output order
    int32_t repeat = 1;           // output pixels a position fills (the magnification)
    int32_t outputCount = 0;
    bool contiguous = true;  // canvas positions run start, start + 1, ...
};

enum class Geometry { Same, Reduced, Magnified };

Axis buildAxis(Geometry geometry, int32_t start, int32_t length, int32_t viewLimit, float scale, int32_t zoom) {
    Axis axis;
    viewLimit = std::max(viewLimit, 0);
    switch (geometry) {
        case Geometry::Same:
            axis.outputCount = std::min(length, viewLimit);
            for (int32_t i = 0; i < axis.outputCount; ++i) axis.canvas.push_back(start + i);
            break;
        case Geometry::Reduced: {
            // Columns while start + i <= min(trunc(start + length / scale - 1), start + viewLimit - 1).
            const double last = std::min(std::trunc(double(start) + double(length) / double(scale) - 1.0),
                                         double(start) + double(viewLimit) - 1.0);
            axis.outputCount = last < start ? 0 : int32_t(last) - start + 1;
            axis.contiguous = false;
            // A running fraction steps the canvas position by its integer part.
            int32_t position = start;
            float fraction = 0.0f;
            for (int32_t i = 0; i < axis.outputCount; ++i) {
                // Rounding of the running fraction never carries a position past the rectangle.
                axis.canvas.push_back(std::min(position, start + length - 1));
                fraction += scale;
                // A scale of billions steps past every canvas at once; nothing overflows.
                const int32_t step = checked::toInt32Saturating(fraction);
                fraction -= float(step);
                position = checked::saturatingAdd(position, step);
            }
            break;
        }
        case Geometry::Magnified: {
            const int64_t wanted = int64_t(zoom) * length;
            axis.outputCount = int32_t(std::min<int64_t>(wanted, viewLimit));
            axis.repeat = zoom;
            const int32_t distinct = int32_t((int64_t(axis.outputCount) + zoom - 1) / zoom);
            for (int32_t i = 0; i < distinct; ++i) axis.canvas.push_back(start + i);
            break;
        }
    }
    return axis;
}

struct RenderPlan {
    std::vector<int32_t> layers;              // the render list: visible slots 1..271, no texture layers
    bool background = false;                  // slot 1 is the first entry
    int32_t paintIndex = -1;                  // list position that shows the stroke in progress
    std::vector<BlendRowParams> layerParams;  // per list entry, read once per render
    std::vector<DisplayRowKernel> layerKernels;
    BlendRowParams paintParams;  // the stroke's, over the layer at paintIndex
    Axis columns, rows;
};

// Display pixels are composited in strips of this many columns: the running results of a strip
// (20 bytes a pixel) and one layer's pixels stay in the first-level cache while every layer is
// laid over them.
constexpr int32_t kStripColumns = 512;

// Layer pixels of one canvas row at the columns first .. first + count - 1 of the axis: the
// layer's own row where the columns are contiguous and inside it, otherwise gathered into out
// (transparent where the layer ends).
const Pixel64 *stripPixels(const LayerSlot &slot, int32_t y, const Axis &columns, int32_t first, int32_t count,
                           Pixel64 *out) {
    if (y >= slot.height || !slot.pixels) {
        std::memset(out, 0, size_t(count) * sizeof(Pixel64));
        return out;
    }
    const Pixel64 *row = slot.row(y);
    if (columns.contiguous && columns.canvas[size_t(first + count - 1)] < slot.width)
        return row + columns.canvas[size_t(first)];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = columns.canvas[size_t(first + i)];
        out[i] = x < slot.width ? row[x] : Pixel64{0, 0, 0, 0};
    }
    return out;
}

// The same pixels in out, which the caller may change.
Pixel64 *stripCopy(const LayerSlot &slot, int32_t y, const Axis &columns, int32_t first, int32_t count, Pixel64 *out) {
    const Pixel64 *pixels = stripPixels(slot, y, columns, first, count, out);
    if (pixels != out) std::memcpy(out, pixels, size_t(count) * sizeof(Pixel64));
    return out;
}

struct RowScratch {
    std::vector<float> r, g, b, a;  // the running results of one strip
    std::vector<int32_t> isFloat;
    std::vector<Pixel64> layer, paint, mask;
    std::vector<uint8_t> bytes;  // three a distinct column
    DisplayRun run() { return {r.data(), g.data(), b.data(), a.data(), isFloat.data()}; }
};

bool masksTheLayerBelow(const RenderPlan &plan, size_t k) {
    return k + 1 < plan.layers.size() && layerTable().slots[plan.layers[k + 1]].blendMode == BlendMode::LayerMask;
}

// The lowest list entry whose result shows in this strip: an opaque "Normal" layer at full
// opacity replaces whatever lies below it pixel for pixel, so the layers under a strip it covers
// entirely need not be composited. Layers the stroke, a mask or the background rule change are
// never taken as covering.
size_t firstShownLayer(const RenderPlan &plan, int32_t y, int32_t first, int32_t count) {
    const LayerTable &layers = layerTable();
    if (!plan.columns.contiguous) return 0;
    for (size_t k = plan.layers.size(); k-- > 1;) {
        const LayerSlot &slot = layers.slots[plan.layers[k]];
        if (slot.blendMode != BlendMode::Normal || plan.layerParams[k].opacity < 255 || int32_t(k) == plan.paintIndex ||
            masksTheLayerBelow(plan, k) || y >= slot.height ||
            plan.columns.canvas[size_t(first + count - 1)] >= slot.width)
            continue;
        const Pixel64 *row = slot.row(y) + plan.columns.canvas[size_t(first)];
        int32_t i = 0;
        while (i < count && row[i].a >= 65280) ++i;
        if (i == count) return k;
    }
    return 0;
}

// Composites columns first .. first + count - 1 of one canvas row of the plan into the strip's
// running results.
void compositeStrip(const RenderPlan &plan, int32_t y, int32_t first, int32_t count, RowScratch &scratch) {
    const LayerTable &layers = layerTable();
    const DisplayRun running = scratch.run();
    running.clear(count);
    for (size_t k = firstShownLayer(plan, y, first, count); k < plan.layers.size(); ++k) {
        const LayerSlot &slot = layers.slots[plan.layers[k]];
        const bool isBackground = k == 0 && plan.background;
        const bool isPaintTarget = int32_t(k) == plan.paintIndex;
        const bool masked = masksTheLayerBelow(plan, k);
        const Pixel64 *shown;
        if (!isBackground && !isPaintTarget && !masked) {
            shown = stripPixels(slot, y, plan.columns, first, count, scratch.layer.data());
        } else {
            Pixel64 *pixels = stripCopy(slot, y, plan.columns, first, count, scratch.layer.data());
            if (isBackground)
                for (int32_t i = 0; i < count; ++i) pixels[i].a = 65535;
            if (isPaintTarget) {
                // The stroke shown as merging it would leave the layer.
                const LayerSlot &paint = layers.paintLayer;
                Pixel64 *stroke = stripCopy(paint, y, plan.columns, first, count, scratch.paint.data());
                for (int32_t i = 0; i < count; ++i) stroke[i].a = uint16_t(scaleByByte(stroke[i].a, paint.alphaScale));
                blendRowKernel(paint.blendMode)(stroke, nullptr, pixels, count, plan.paintParams);
            }
            if (masked) {
                const LayerSlot &maskSlot = layers.slots[plan.layers[k + 1]];
                const Pixel64 *mask = stripPixels(maskSlot, y, plan.columns, first, count, scratch.mask.data());
                for (int32_t i = 0; i < count; ++i) {
                    const Pixel64 &m = mask[i];
                    if (m.a > 0) pixels[i].a = uint16_t(mulShift16((uint32_t(m.r) + m.g + m.b) / 3, pixels[i].a));
                    if (isBackground) pixels[i].a = 65535;
                }
            }
            shown = pixels;
        }
        plan.layerKernels[k](shown, running, count, plan.layerParams[k]);
    }
}

// What the decorations need for one canvas row, read once per row.
struct RowDecorations {
    const Pixel64 *tracing = nullptr;  // the tracing layer's row while tracing is shown
    int32_t tracingWidth = 0;
    const uint16_t *maskLevels = nullptr;  // the mask row while the overlay is shown
    uint32_t checkerDark = 0, checkerLight = 0;
    int32_t v = 0;
};

RowDecorations rowDecorations(int32_t v) {
    RowDecorations d;
    d.v = v;
    const LayerSlot &tracing = layerTable().slots[kTracingSlot];
    if (layerTable().tracingMode && tracing.pixels && v < tracing.height) {
        d.tracing = tracing.row(v);
        d.tracingWidth = tracing.width;
    }
    if (maskOverlayActive(maskPlane()) && maskPlane().levels)
        d.maskLevels = maskPlane().levels.get() + int64_t(v) * canvas().width;
    d.checkerDark = viewState().checkerDark;
    d.checkerLight = viewState().checkerLight;
    return d;
}

// Tracing, checkerboard and selection overlay of one composited pixel shown at canvas (u, v).
[[gnu::always_inline]] inline void decorate(Pixel64 c, int32_t u, const RowDecorations &row, uint8_t *bgr) {
    if (row.tracing && u < row.tracingWidth) {
        const Pixel64 &t = row.tracing[u];
        c.r = uint16_t((uint32_t(c.r) + t.r) >> 1);
        c.g = uint16_t((uint32_t(c.g) + t.g) >> 1);
        c.b = uint16_t((uint32_t(c.b) + t.b) >> 1);
    }
    if (c.a < 65535) {
        const bool odd = (((u >> 5) + (row.v >> 5)) & 1) != 0;
        const uint32_t a = c.a;
        const uint32_t checker = odd ? row.checkerDark : row.checkerLight;
        c.r = uint16_t(mixTwo16(c.r, a, checker, 65535 - a));
        c.g = uint16_t(mixTwo16(c.g, a, checker, 65535 - a));
        c.b = uint16_t(mixTwo16(c.b, a, checker, 65535 - a));
    }
    if (row.maskLevels && row.maskLevels[u] < 65535) {
        const MaskPlane &mask = maskPlane();
        const uint16_t *colour = maskOverlayColour(mask, u, row.v);
        const uint32_t weight = maskOverlayWeight(row.maskLevels[u], mask.overlayFullStrength);
        bgr[0] = maskOverlayChannel(weight, c.b, colour[2]);
        bgr[1] = maskOverlayChannel(weight, c.g, colour[1]);
        bgr[2] = maskOverlayChannel(weight, c.r, colour[0]);
        return;
    }
    bgr[0] = narrow16(c.b);
    bgr[1] = narrow16(c.g);
    bgr[2] = narrow16(c.r);
}

void render(uint8_t *output, int32_t outputRowBytes, int32_t x, int32_t y, int32_t width, int32_t height) {
    const LayerTable &layers = layerTable();
    const LayerSlot *current = layers.currentSlot;
    if (!current || !current->pixels || !output) return;
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (int64_t(x) + width > canvas().width) width = canvas().width - x;
    if (int64_t(y) + height > canvas().height) height = canvas().height - y;
    if (width <= 0 || height <= 0) return;

    RenderPlan plan;
    const int32_t currentNumber = int32_t(current - layers.slots);
    for (int32_t n = 1; n < kSlotCount; ++n) {
        const LayerSlot &slot = layers.slots[n];
        if (!slot.pixels || !slot.visible || slot.blendMode == BlendMode::Texturize3) continue;
        if (layers.paintLayer.pixels && n <= currentNumber) plan.paintIndex = int32_t(plan.layers.size());
        plan.layers.push_back(n);
    }
    plan.background = !plan.layers.empty() && plan.layers.front() == kBackgroundSlot;
    for (int32_t n : plan.layers) {
        const LayerSlot &slot = layers.slots[n];
        plan.layerParams.push_back(blendRowParams(slot.blendMode, slot.opacity, false));
        plan.layerKernels.push_back(displayRowKernel(slot.blendMode));
    }
    if (plan.paintIndex >= 0) {
        const LayerSlot &under = layers.slots[plan.layers[size_t(plan.paintIndex)]];
        const bool lock = under.transparencyLocked != 0 || canvas().alphaLocked != 0;
        plan.paintParams = blendRowParams(layers.paintLayer.blendMode, layers.paintLayer.opacity, lock);
    }

    const float zoom = float(viewState().viewZoom);
    Geometry geometry = Geometry::Same;
    if (viewState().viewScale > zoom) geometry = Geometry::Reduced;
    if (viewState().viewScale < zoom) geometry = Geometry::Magnified;
    const int32_t z = std::max(viewState().viewZoom, 1);
    plan.columns = buildAxis(geometry, x, width, viewState().viewWidth, viewState().viewScale, z);
    plan.rows = buildAxis(geometry, y, height, viewState().viewHeight, viewState().viewScale, z);
    const int32_t distinctColumns = int32_t(plan.columns.canvas.size());
    const int32_t distinctRows = int32_t(plan.rows.canvas.size());
    if (distinctColumns == 0 || distinctRows == 0) return;

    const int32_t stripColumns = std::min(distinctColumns, kStripColumns);
    const StripBytesKernel toBytes = laneStripBytesKernel(activeBlendIsa());
    std::vector<RowScratch> scratch(static_cast<size_t>(rowWorkerCount()));
    for (RowScratch &s : scratch) {
        for (std::vector<float> *channel : {&s.r, &s.g, &s.b, &s.a}) channel->resize(size_t(stripColumns));
        s.isFloat.resize(size_t(stripColumns));
        s.layer.resize(size_t(stripColumns));
        s.paint.resize(size_t(stripColumns));
        s.mask.resize(size_t(stripColumns));
        s.bytes.resize(size_t(distinctColumns) * 3);
    }
    const int32_t outputColumns = plan.columns.outputCount;
    if (!rowStepAccepted(outputRowBytes, int64_t(outputColumns) * 3, error_text::Render)) return;
    const bool inParallel = aboveParallelPixelThreshold(outputColumns, plan.rows.outputCount);
    forEachRow(distinctRows, inParallel, [&](int32_t r) noexcept {
        RowScratch &s = scratch[size_t(rowWorkerIndex())];
        const int32_t v = plan.rows.canvas[r];
        const int32_t firstOutputRow = int32_t(std::min<int64_t>(int64_t(r) * plan.rows.repeat, plan.rows.outputCount));
        const int32_t endOutputRow =
            int32_t(std::min<int64_t>(int64_t(firstOutputRow) + plan.rows.repeat, plan.rows.outputCount));
        uint8_t *first = output + int64_t(firstOutputRow) * outputRowBytes;
        const RowDecorations decorations = rowDecorations(v);
        const int32_t repeat = plan.columns.repeat;
        // Without magnification every distinct column is one output column.
        uint8_t *stripBytes = repeat == 1 ? first : s.bytes.data();
        // Contiguous columns without tracing image or overlay take the lane form of the decorations.
        const bool plainBytes = toBytes && plan.columns.contiguous && !decorations.tracing && !decorations.maskLevels;
        for (int32_t x0 = 0; x0 < distinctColumns; x0 += stripColumns) {
            const int32_t count = std::min(stripColumns, distinctColumns - x0);
            compositeStrip(plan, v, x0, count, s);
            const DisplayRun running = s.run();
            if (plainBytes) {
                toBytes(running, count, plan.columns.canvas[size_t(x0)], v, decorations.checkerDark,
                        decorations.checkerLight, stripBytes + 3 * size_t(x0));
                continue;
            }
            for (int32_t i = 0; i < count; ++i)
                decorate(running.value(i), plan.columns.canvas[size_t(x0 + i)], decorations,
                         stripBytes + 3 * size_t(x0 + i));
        }
        if (repeat != 1)
            for (int32_t i = 0; i < outputColumns; ++i) std::memcpy(first + 3 * i, &s.bytes[size_t(i / repeat) * 3], 3);
        for (int32_t j = firstOutputRow + 1; j < endOutputRow; ++j)
            std::memcpy(output + int64_t(j) * outputRowBytes, first, size_t(outputColumns) * 3);
    });
}
}  // namespace

extern "C" PLX_API void PLX_Render(uint8_t *output, int32_t outputRowBytes, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
    guarded(error_text::Render, [&] { render(output, outputRowBytes, x, y, width, height); });
}

extern "C" PLX_API void PLX_SetScale(int32_t zoom, float scale) {
    guarded(error_text::SetScale, [&] {
        viewState().viewZoom = zoom;
        viewState().viewScale = scale;
    });
}

extern "C" PLX_API void PLX_SetOffset(int32_t x, int32_t y) {
    guarded(error_text::SetOffset, [&] {
        viewState().viewOffsetX = x;
        viewState().viewOffsetY = y;
    });
}

extern "C" PLX_API void PLX_SetViewSize(int32_t width, int32_t height) {
    guarded(error_text::SetViewSize, [&] {
        viewState().viewWidth = width;
        viewState().viewHeight = height;
    });
}

extern "C" PLX_API void PLX_SetAOI(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    guarded(error_text::SetAOI, [&] {
        int32_t *area = viewState().areaOfInterest;
        area[0] = left, area[1] = top, area[2] = right, area[3] = bottom;
    });
}

extern "C" PLX_API void PLX_SetTransCheckerColor(int32_t dark, int32_t light) {
    guarded(error_text::SetTransCheckerColor, [&] {
        viewState().checkerDark = uint16_t(dark);
        viewState().checkerLight = uint16_t(light);
    });
}
