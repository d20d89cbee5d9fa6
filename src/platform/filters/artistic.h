// Artistic routines: oil paint, stipple, halftone, mosaic, crackle, fingerprint, gauzy, scribble
// and the inner and outer glows. Seeded routines give the same picture for the same seed on any
// number of threads. Source and target have one shape and may be the same picture unless said.
// False, target untouched, for bad pictures or controls.
#pragma once
#include "platform/filters/picture.h"

namespace platform::filters {

// Oil paint (RGB or RGBA): each pixel takes the mean colour of the most common brightness band in
// its (2 size + 1) neighbourhood (size 1..50), brightness counted in `levels` bands (0..256; below
// 2 counts as 2).
bool oilPaint(const ConstPicture &source, const Picture &target, int32_t size, int32_t levels);
// Stipple (RGB or RGBA): the picture redrawn as dots on white paper, more dots where it is darker;
// density 0..100; dotSize 0..10 makes the dots (and their spacing) larger; ink 0 draws black
// dots, any other value dots in the picture's colour.
bool stipple(const ConstPicture &source, const Picture &target, double density, int32_t dotSize, int32_t ink,
             uint32_t seed);
// Halftone in place (RGB or RGBA): antialiased round dots on a grid of `cell` pixels (2..200) whose
// size follows darkness; colour screens red, green and blue separately at their own angles,
// otherwise one black screen of brightness.
bool halftone(const Picture &picture, int32_t cell, bool colour);
// Mosaic in place (any channels): cells of `cell` pixels (1..10000) take their mean.
bool mosaic(const Picture &picture, int32_t cell);
// Crackle (RGB or RGBA): the picture cracks into irregular cells about `size` pixels across
// (4..400); style 0 dark cracks, 1 light cracks, 2 raised tiles (cracks and a lit bevel); shaded
// adds a slight tilt to each tile.
bool crackle(const ConstPicture &source, const Picture &target, double size, int32_t style, bool shaded, uint32_t seed);
// Fingerprint (grey to grey): whorls of ridges `spacing` pixels apart (1..128) that bend round the
// picture's shapes; `width` 0..100 percent of each ridge is inked; invert gives light ridges on
// dark.
bool fingerprint(const ConstPicture &grey, const Picture &target, double spacing, double width, bool invert);
// Gauzy soft focus (RGB or RGBA): a Gaussian of `radius` (0..100) glows through the picture by
// amount 0..100 percent, brightened by brightness -100..100; mode 0 screen, 1 lighten, 2 plain mix.
bool gauzy(const ConstPicture &source, const Picture &target, double radius, double amount, double brightness,
           int32_t mode);
// Scribble (RGB or RGBA): the picture redrawn as pen strokes on white paper, more strokes where it
// is darker; density 0..100; mode 0 short hatching in one direction, 1 cross-hatching, 2 loose
// curls; colour draws in the picture's colour instead of black.
bool scribble(const ConstPicture &source, const Picture &target, double density, int32_t mode, bool colour,
              uint32_t seed);
// Inner glow in place (RGBA): a glow of the colour (red, green, blue) `size` pixels (1..500) wide
// inside the edges of the picture's alpha, at opacity 0..100; soft uses a Gaussian fall-off,
// otherwise a linear one.
bool innerGlow(const Picture &picture, double size, double opacity, int32_t red, int32_t green, int32_t blue,
               bool soft);
// Outer glow in place (RGBA): the colour spreads `size` pixels (1..500) beyond the alpha's edges,
// under the picture, at opacity 0..100.
bool outerGlow(const Picture &picture, double size, double opacity, int32_t red, int32_t green, int32_t blue,
               bool soft);

}  // namespace platform::filters
