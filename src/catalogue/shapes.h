// The handler shapes of the filter menu: each takes an entry's routine (a picture routine, a
// transform, a script effect's values or an own filter's name) and does the moves around it
// (reading the layer into the work buffers, the alpha filters, the write-back through the
// selection). An entry of the catalogue is then one row: a name, a shape and its routine.
#pragma once
#include <cstdint>
#include <span>

#include "catalogue/catalogue_steps.h"
#include "catalogue/filter_request.h"
#include "platform/filters/picture.h"
#include "platform/filters/transforms.h"

namespace catalogue {

// int() of a double as the entries' formulas write it: truncated toward zero, and held to the
// range of int32 (sliders far outside 0..1000 never overflow a conversion).
int32_t trunc32(double v);
// A flag as the switches of the platform routines see it: its low byte set.
inline bool on(int32_t flag) { return (flag & 0xFF) != 0; }

// What a picture routine reads and writes: the source and the target, one picture for the
// routines that work in place.
struct Pictures {
    platform::filters::Picture source, target;
};
using PictureRoutine = bool (*)(const FilterRequest &, const Pictures &);
// Adds the entry's transform to the chain.
using TransformRoutine = bool (*)(const FilterRequest &, platform::filters::TransformChain &);

// The numbered values of one script effect.
struct EffectValues {
    static constexpr int32_t kCapacity = 16;
    EffectValue values[kCapacity];
    int32_t count = 0;
    void set(int32_t index, double value) {
        if (count < kCapacity) values[count++] = {index, value};
    }
    std::span<const EffectValue> span() const { return {values, size_t(count)}; }
};
using EffectRoutine = void (*)(const FilterRequest &, EffectValues &);

// Switches of a row.
enum ShapeOption : uint32_t {
    kPremultiplied = 1u << 0,  // D, F: premultiply the source around the routine
    kInPlace = 1u << 1,        // A, C: the routine works on the source, which is written back
    kHostSource = 1u << 2,     // A, B, H: the source buffer as the host left it (no read of the layer)
    kRefresh = 1u << 3,        // B: the layer read as the source buffer's refresh
    kRestrictFirst = 1u << 4,  // B: the source restricted by mask and texture before the routine
    kClearMask = 1u << 5,      // D: the selection cleared to nothing first
    kStraight = 1u << 6,       // H: no premultiplication around the transform
};

// A: the layer premultiplied in the source buffer, the routine into the destination (or in place),
// un-premultiplied and written back through the selection on success.
void shapeA(const FilterRequest &r, PictureRoutine routine, uint32_t options);
// B: the layer in the source buffer, the routine in place, written back on success.
void shapeB(const FilterRequest &r, PictureRoutine routine, uint32_t options);
// C: the 24-bit pair, the routine from the 24-bit source into the 24-bit destination (or in
// place), its colour written back on success; alpha stays.
void shapeC(const FilterRequest &r, PictureRoutine routine, uint32_t options);
// D: the own filter `name` with all of the request's controls, written back.
void shapeD(const FilterRequest &r, const char *name, uint32_t options);
// E: a MagickWand routine from the source buffer into the destination, written back on success.
void shapeE(const FilterRequest &r, PictureRoutine routine, uint32_t options);
// F: script effect `effect` on a copy of the layer, written back on success.
void shapeF(const FilterRequest &r, int32_t effect, EffectRoutine values, uint32_t options);
// G: the same effect run on the alpha plane (spread into the colour channels) and then on the
// premultiplied colour, so that transparency moves with the picture.
void shapeG(const FilterRequest &r, int32_t effect, EffectRoutine values, uint32_t options);
// H: one transform of the transform engine from the premultiplied source into the destination,
// fill colorRef, written back on success.
void shapeH(const FilterRequest &r, TransformRoutine transform, uint32_t options);
// J: generator effect `effect` drawing onto a copy of the layer: seed, draw mode from style2,
// sizes from the sliders (`base` x s1 for the count or size) and the colour.
void shapeJ(const FilterRequest &r, int32_t effect, double base);
// The draw mode a generator gets for style2: 0 paints normally (12), 1..12 are one less, the
// rest as they are.
int32_t generatorDrawMode(int32_t style2);
// The values shape J gives generator `effect` (seed, mode, sizes, switches, colour).
EffectValues generatorValues(const FilterRequest &r, double base);

// Q: the numbered work buffer style1 (0..3; anything else does nothing).
enum class BufferEntry : int32_t { kCopy, kSwap, kLoad, kMerge };
void shapeQ(const FilterRequest &r, BufferEntry entry);

}  // namespace catalogue
