// The handler shapes: the moves every entry of a shape makes around its routine.
#include "catalogue/shapes.h"

#include <cmath>
#include <cstring>

#include "core/canvas.h"
#include "imaging/work_buffers.h"
#include "support/heap.h"
#include "support/parallel_rows.h"

namespace catalogue {

using platform::filters::Picture;

// NaN has to be caught first: it fails both range tests and would reach the cast, which is
// undefined for values int32_t cannot hold. So 1e12 gives INT32_MAX, and -3.9 gives -3.
int32_t trunc32(double v) {
    if (!(v == v)) return 0;  // NaN
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

namespace {

int32_t canvasWidth() { return canvas().width; }
int32_t canvasHeight() { return canvas().height; }

// Rows may be handed out in parallel on a large canvas, so a body must write only to its own row
// and must not depend on the order of rows.
template <class Body>
void eachRow(Body &&body) {
    forEachRow(canvasHeight(), aboveParallelPixelThreshold(canvasWidth(), canvasHeight()), static_cast<Body &&>(body));
}

// The alpha of each pixel of `from` spread into the colour of `to`, opaque: the picture a
// geometric effect moves so that the alpha follows the colour.
void spreadAlpha(const uint8_t *from, uint8_t *to) {
    const size_t row = size_t(canvasWidth()) * 4;
    eachRow([&](int32_t y) noexcept {
        const uint8_t *s = from + size_t(y) * row;
        uint8_t *d = to + size_t(y) * row;
        for (int32_t x = 0; x < canvasWidth(); ++x, s += 4, d += 4) d[0] = d[1] = d[2] = s[3], d[3] = 255;
    });
}

// The moved alpha (the mean of the alpha picture's colour) put back as the picture's alpha.
void takeAlpha(const uint8_t *alpha, uint8_t *picture) {
    const size_t row = size_t(canvasWidth()) * 4;
    eachRow([&](int32_t y) noexcept {
        const uint8_t *s = alpha + size_t(y) * row;
        uint8_t *d = picture + size_t(y) * row;
        // The sum is taken in 32 bits because three bytes can reach 765. The division drops the
        // remainder, so 10, 11 and 11 give 10.
        for (int32_t x = 0; x < canvasWidth(); ++x, s += 4, d += 4) d[3] = uint8_t((uint32_t(s[0]) + s[1] + s[2]) / 3);
    });
}

}  // namespace

void shapeA(const FilterRequest &r, PictureRoutine routine, uint32_t options) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination || !routine) return;
    if (!(options & kHostSource)) refresh();
    premultiply(source);
    // In place, the routine gets the same memory as source and target, so it must cope with
    // reading pixels it has already overwritten.
    uint8_t *out = options & kInPlace ? source : destination;
    if (!routine(r, {picture32(source), picture32(out)})) return;
    unpremultiply(out);
    load(out);
}

void shapeB(const FilterRequest &r, PictureRoutine routine, uint32_t options) {
    uint8_t *source = sourceBuffer();
    if (!source || !routine) return;
    // kRefresh wins over kHostSource when both are set. With neither, the buffer gets a plain copy
    // of the layer.
    if (options & kRefresh)
        refresh();
    else if (!(options & kHostSource))
        copyLayerInto(source);
    if (options & kRestrictFirst) restrictToSelection(source);
    if (!routine(r, {picture32(source), picture32(source)})) return;
    load(source);
}

void shapeC(const FilterRequest &r, PictureRoutine routine, uint32_t options) {
    // The allocation is tested last, so a null routine returns before anything is allocated. Past
    // this line there is no early return, which keeps free24() paired with it even when the
    // routine refuses.
    if (!routine || !allocate24()) return;
    uint8_t *source = source24(), *destination = destination24();
    uint8_t *out = options & kInPlace ? source : destination;
    if (routine(r, {picture24(source), picture24(out)})) load24(out);
    free24();
}

void shapeD(const FilterRequest &r, const char *name, uint32_t options) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination) return;
    refresh();
    if (options & kClearMask) clearSelection();
    if (options & kPremultiplied) premultiply(source);
    // The filter is handed no pictures, only a name and controls. It works on the shared work
    // buffers, and its result is taken from the destination. A null name falls back to the
    // request's own.
    ownFilter(name ? name : r.name, controlsOf(r));
    if (options & kPremultiplied) unpremultiply(destination);
    load(destination);
}

void shapeE(const FilterRequest &r, PictureRoutine routine, uint32_t) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination || !routine) return;
    refresh();
    if (routine(r, {picture32(source), picture32(destination)})) load(destination);
}

void shapeF(const FilterRequest &r, int32_t effect, EffectRoutine values, uint32_t options) {
    uint8_t *source = sourceBuffer();
    if (!source || !values) return;
    EffectValues v;
    values(r, v);
    copyLayerInto(source);
    if (options & kPremultiplied) premultiply(source);
    const bool ok = runScriptEffect(source, effect, v.span());
    if (!ok) return;
    if (options & kPremultiplied) unpremultiply(source);
    load(source);
}

// The effect runs twice with the same values, so alpha and colour undergo the same move. The
// destination holds the moved alpha from the first run until takeAlpha, so nothing in between may
// overwrite it.
void shapeG(const FilterRequest &r, int32_t effect, EffectRoutine values, uint32_t) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination || !values) return;
    EffectValues v;
    values(r, v);
    refresh();
    spreadAlpha(source, destination);
    if (!runScriptEffect(destination, effect, v.span())) return;
    refresh();
    premultiply(source);
    if (!runScriptEffect(source, effect, v.span())) return;
    // The moved alpha must be in place before un-premultiplying, because the colour is divided by
    // the alpha found in the picture.
    takeAlpha(destination, source);
    unpremultiply(source);
    load(source);
}

void shapeH(const FilterRequest &r, TransformRoutine transform, uint32_t options) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination || !transform) return;
    // Either option turns premultiplication off. The same flag goes to the chain and decides the
    // un-premultiply, so the three must stay in step.
    const bool premultiplied = !(options & (kStraight | kHostSource));
    if (!(options & kHostSource)) refresh();
    if (premultiplied) premultiply(source);
    platform::filters::TransformChain chain;
    chain.clear();
    if (!transform(r, chain)) return;
    // colorRef carries no alpha: what no source pixel reaches is transparent, of that colour.
    if (!chain.process(picture32(source), picture32(destination), uint32_t(r.colorRef), premultiplied)) return;
    if (premultiplied) unpremultiply(destination);
    load(destination);
}

// Style 1 gives 0 and 12 gives 11, which leaves 12 free for style 0. Negative styles and those
// from 13 up pass through unchanged.
int32_t generatorDrawMode(int32_t style2) {
    if (style2 == 0) return 12;
    if (style2 >= 1 && style2 <= 12) return style2 - 1;
    return style2;
}

// Thirteen values are set, within the capacity of 16; set() silently drops whatever exceeds it.
// Slider s4 is a percentage of a full turn, so 25 gives 90 degrees. With style1 0 the colour is
// white, whatever the request's colour.
EffectValues generatorValues(const FilterRequest &r, double base) {
    EffectValues v;
    v.set(3, r.variant);
    v.set(4, generatorDrawMode(r.style2));
    v.set(5, base * r.s1);
    v.set(6, r.s2 * 10.0);
    v.set(7, r.s3 * 10.0);
    v.set(8, r.s4 / 100.0 * 360.0);
    v.set(9, r.s5 * 0.25);
    v.set(10, r.s6);
    v.set(11, on(r.flag1) ? 1 : 0);
    v.set(12, on(r.flag2) ? 1 : 0);
    const bool own = r.style1 != 0;
    v.set(13, own ? r.red : 255);
    v.set(14, own ? r.green : 255);
    v.set(15, own ? r.blue : 255);
    return v;
}

void shapeJ(const FilterRequest &r, int32_t effect, double base) {
    uint8_t *source = sourceBuffer();
    if (!source) return;
    // The span passed to the effect points into this object's own array, so it has to outlive the
    // call.
    const EffectValues v = generatorValues(r, base);
    copyLayerInto(source);
    if (runScriptEffect(source, effect, v.span())) load(source);
}

void shapeQ(const FilterRequest &r, BufferEntry entry) {
    if (r.style1 < 0 || r.style1 >= kNumberedWorkBuffers) return;
    WorkBuffer &buffer = workBuffers().numbered[r.style1];
    const size_t bytes = canvasBytes32();
    // This must be read before ensureWorkBuffer, which may replace the buffer. A buffer of another
    // size, such as one kept from a different canvas, counts as new and is cleared below.
    const bool existed = buffer && buffer.bytes == bytes;
    if (!ensureWorkBuffer(buffer, bytes)) return;
    // A buffer made just now holds nothing yet: transparent, not whatever the memory held; and
    // there is nothing in it to load or merge.
    if (!existed) {
        std::memset(buffer.get(), 0, bytes);
        if (entry == BufferEntry::kLoad || entry == BufferEntry::kMerge) return;
    }
    switch (entry) {
        case BufferEntry::kCopy: copyLayerInto(buffer.get()); break;
        // The destination carries the old buffer contents while the buffer takes the layer. The
        // load comes last, since the layer must be copied before it is overwritten. With a buffer
        // made just now, the layer receives transparent pixels.
        case BufferEntry::kSwap: {
            uint8_t *destination = destinationBuffer();
            if (!destination) return;
            std::memcpy(destination, buffer.get(), bytes);
            copyLayerInto(buffer.get());
            load(destination);
            break;
        }
        case BufferEntry::kLoad: load(buffer.get()); break;
        case BufferEntry::kMerge:
            restrictToSelection(buffer.get());
            // The factor turns 0..100 into an opacity of 0..255 by truncation: 50 gives 127.95,
            // hence 127, and 100 gives 255.9, hence 255.
            blendOntoLayer(buffer.get(), r.style2, trunc32(r.s1 * 2.559));
            break;
    }
}

}  // namespace catalogue
