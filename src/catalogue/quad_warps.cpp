// The quad warps: the region (the canvas, or the layer's data extents) is mapped onto a
// quadrilateral whose corners the sliders move, through a projective warp of the transform engine.
// Each entry is one corner form; docs/quad-warps.md lists them.
#include <algorithm>
#include <array>
#include <cmath>

#include "catalogue/catalogue_steps.h"
#include "catalogue/entry_handlers.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "platform/filters/transforms.h"
#include "support/parallel_rows.h"

namespace catalogue {

namespace {

struct Region {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double w() const { return double(x1) - double(x0); }
    double h() const { return double(y1) - double(y0); }
};

struct Point {
    double x = 0, y = 0;
};

// The destination corners of the region's top-left, top-right, bottom-right and bottom-left.
using Quad = std::array<Point, 4>;
enum Corner : size_t { kTopLeft = 0, kTopRight = 1, kBottomRight = 2, kBottomLeft = 3 };

Quad regionQuad(const Region &r) {
    return {Point{double(r.x0), double(r.y0)}, Point{double(r.x1), double(r.y0)}, Point{double(r.x1), double(r.y1)},
            Point{double(r.x0), double(r.y1)}};
}

// A corner move far outside the canvas gets no further than this; the warp refuses such corners.
constexpr double kFarthestMove = 1e9;

double truncatedMove(double amount) {
    if (!std::isfinite(amount)) return amount > 0 ? kFarthestMove : -kFarthestMove;
    return std::trunc(std::clamp(amount, -kFarthestMove, kFarthestMove));
}

// int(extent / 100 x (50 - s)): 0 at s = 50, half the extent at s = 0.
double move(double extent, float s) { return truncatedMove(extent / 100.0 * double(50.0f - s)); }
// int(extent x 0.04 x (50 - s)), the steeper move of "Warp Edge".
double edgeMove(double extent, float s) { return truncatedMove(extent * 0.04 * double(50.0f - s)); }

// The region of the request: the whole canvas, or with flag1 1 the current layer's data extents.
Region regionOf(const FilterRequest &r) {
    Region region{0, 0, canvas().width - 1, canvas().height - 1};
    if (r.flag1 == 1) findDataExtents(layerTable().currentLayer, &region.x0, &region.y0, &region.x1, &region.y1);
    return region;
}

// The layer warped from the region onto the quad: premultiplied source, destination starting as
// (red, green, blue, 0), un-premultiplied and written back through the selection. Nothing is
// written when the buffers are missing or the warp refuses the quad (an empty region, corners
// folded onto a line).
void warpRegion(const FilterRequest &r, const Region &region, const Quad &quad) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination) return;
    platform::filters::TransformChain chain;
    const double corners[8] = {quad[0].x, quad[0].y, quad[1].x, quad[1].y, quad[2].x, quad[2].y, quad[3].x, quad[3].y};
    if (!chain.addQuadWarp(region.x0, region.y0, region.x1, region.y1, corners)) return;
    refresh();
    premultiply(source);
    const uint8_t red = uint8_t(r.red), green = uint8_t(r.green), blue = uint8_t(r.blue);
    // The engine fills uncovered pixels with the premultiplied fill, (0, 0, 0, 0) at alpha 0; they
    // take the fill colour afterwards.
    if (!chain.process(picture32(source), picture32(destination), 0, true)) return;
    const int32_t width = canvas().width, height = canvas().height;
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        uint8_t *p = destination + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, p += 4)
            if ((p[0] | p[1] | p[2] | p[3]) == 0) p[0] = red, p[1] = green, p[2] = blue;
    });
    unpremultiply(destination);
    load(destination);
}

// ---- The corner forms ---------------------------------------------------------------------------

using CornerForm = Quad (*)(const FilterRequest &, const Region &);

// s1 the left edge's height, s3 the right edge's, s2 the top edge's width, s4 the bottom edge's.
Quad perspective(const FilterRequest &r, const Region &g) {
    const double w = g.w(), h = g.h();
    return {Point{g.x0 + move(w, r.s2), g.y0 + move(h, r.s1)}, Point{g.x1 - move(w, r.s2), g.y0 + move(h, r.s3)},
            Point{g.x1 - move(w, r.s4), g.y1 - move(h, r.s3)}, Point{g.x0 + move(w, r.s4), g.y1 - move(h, r.s1)}};
}

// Each corner along both axes by one slider: s2 top-left, s3 top-right, s4 bottom-right, s1
// bottom-left.
Quad warp(const FilterRequest &r, const Region &g) {
    const double w = g.w(), h = g.h();
    return {Point{g.x0 + move(w, r.s2), g.y0 + move(h, r.s2)}, Point{g.x1 - move(w, r.s3), g.y0 + move(h, r.s3)},
            Point{g.x1 - move(w, r.s4), g.y1 - move(h, r.s4)}, Point{g.x0 + move(w, r.s1), g.y1 - move(h, r.s1)}};
}

// One edge by style1 (0 top, 1 right, 2 bottom, 3 left): s1 moves its first corner (clockwise)
// inward, s2 its second, s3 slides both along the edge clockwise. Other styles refuse.
bool warpEdgeQuad(const FilterRequest &r, const Region &g, Quad &q) {
    if (r.style1 < 0 || r.style1 > 3) return false;
    q = regionQuad(g);
    const size_t edge = size_t(r.style1);
    const size_t first = edge, second = (edge + 1) % 4;
    // Inward and clockwise directions of the edge.
    static constexpr double kInward[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    static constexpr double kAlong[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const bool across = edge == 1 || edge == 3;  // a vertical edge
    const double deep = across ? g.w() : g.h(), length = across ? g.h() : g.w();
    const double in1 = edgeMove(deep, r.s1), in2 = edgeMove(deep, r.s2), slide = edgeMove(length, r.s3);
    q[first].x += kInward[edge][0] * in1 + kAlong[edge][0] * slide;
    q[first].y += kInward[edge][1] * in1 + kAlong[edge][1] * slide;
    q[second].x += kInward[edge][0] * in2 + kAlong[edge][0] * slide;
    q[second].y += kInward[edge][1] * in2 + kAlong[edge][1] * slide;
    return true;
}

// Three corners move inward on both axes by a slider pair each, (s1, s2), (s3, s4), (s5, s6) in
// clockwise order after the fourth, which completes a parallelogram. The fourth is the first of
// flag2 top-left, flag3 top-right, flag4 bottom-right, flag5 bottom-left that is set, else the
// bottom-right corner.
Quad warpThreePoint(const FilterRequest &r, const Region &g) {
    const int32_t flags[4] = {r.flag2, r.flag3, r.flag4, r.flag5};
    size_t derived = kBottomRight;
    for (size_t c = 0; c < 4; ++c)
        if (flags[c]) {
            derived = c;
            break;
        }
    Quad q = regionQuad(g);
    // Inward on each axis, per corner.
    static constexpr double kInX[4] = {1, -1, -1, 1}, kInY[4] = {1, 1, -1, -1};
    const float pairs[3][2] = {{r.s1, r.s2}, {r.s3, r.s4}, {r.s5, r.s6}};
    for (size_t k = 0; k < 3; ++k) {
        const size_t c = (derived + 1 + k) % 4;
        q[c].x += kInX[c] * move(g.w(), pairs[k][0]);
        q[c].y += kInY[c] * move(g.h(), pairs[k][1]);
    }
    const Point &before = q[(derived + 3) % 4], &after = q[(derived + 1) % 4], &opposite = q[(derived + 2) % 4];
    q[derived] = Point{before.x + after.x - opposite.x, before.y + after.y - opposite.y};
    return q;
}

// About the centre: s1 the width, s2 the height.
Quad stretch(const FilterRequest &r, const Region &g) {
    const double a = move(g.w(), r.s1), b = move(g.h(), r.s2);
    return {Point{g.x0 + a, g.y0 + b}, Point{g.x1 - a, g.y0 + b}, Point{g.x1 - a, g.y1 - b}, Point{g.x0 + a, g.y1 - b}};
}

// Each edge in or out on its own: s1 left, s2 top, s3 right, s4 bottom.
Quad stretchEdge(const FilterRequest &r, const Region &g) {
    const double l = move(g.w(), r.s1), t = move(g.h(), r.s2), rt = move(g.w(), r.s3), b = move(g.h(), r.s4);
    return {Point{g.x0 + l, g.y0 + t}, Point{g.x1 - rt, g.y0 + t}, Point{g.x1 - rt, g.y1 - b},
            Point{g.x0 + l, g.y1 - b}};
}

// Corners move only up or down, inward: s1 top-left, s2 bottom-left, s3 top-right, s4
// bottom-right.
Quad verticalPivot(const FilterRequest &r, const Region &g) {
    const double h = g.h();
    return {Point{double(g.x0), g.y0 + move(h, r.s1)}, Point{double(g.x1), g.y0 + move(h, r.s3)},
            Point{double(g.x1), g.y1 - move(h, r.s4)}, Point{double(g.x0), g.y1 - move(h, r.s2)}};
}

// Corners move only sideways, inward: s1 top-left, s2 top-right, s3 bottom-left, s4 bottom-right.
Quad horizontalPivot(const FilterRequest &r, const Region &g) {
    const double w = g.w();
    return {Point{g.x0 + move(w, r.s1), double(g.y0)}, Point{g.x1 - move(w, r.s2), double(g.y0)},
            Point{g.x1 - move(w, r.s4), double(g.y1)}, Point{g.x0 + move(w, r.s3), double(g.y1)}};
}

// Edges slide along themselves: s1 the top edge to the right, s2 the bottom edge to the right, s3
// the left edge down, s4 the right edge down (below 50; above 50 the other way).
Quad skew(const FilterRequest &r, const Region &g) {
    const double top = move(g.w(), r.s1), bottom = move(g.w(), r.s2), left = move(g.h(), r.s3),
                 right = move(g.h(), r.s4);
    return {Point{g.x0 + top, g.y0 + left}, Point{g.x1 + top, g.y0 + right}, Point{g.x1 + bottom, g.y1 + right},
            Point{g.x0 + bottom, g.y1 + left}};
}

template <CornerForm Form>
void quadWarpEntry(const FilterRequest &r) {
    const Region region = regionOf(r);
    warpRegion(r, region, Form(r, region));
}

void warpEdgeEntry(const FilterRequest &r) {
    const Region region = regionOf(r);
    Quad quad;
    if (warpEdgeQuad(r, region, quad)) warpRegion(r, region, quad);
}

constexpr NamedHandler kHandlers[] = {
    {"Perspective", quadWarpEntry<perspective>},
    {"Warp", quadWarpEntry<warp>},
    {"Warp Edge", warpEdgeEntry},
    {"Warp 3 Point", quadWarpEntry<warpThreePoint>},
    {"Stretch", quadWarpEntry<stretch>},
    {"Stretch Edge", quadWarpEntry<stretchEdge>},
    {"Vertical Pivot", quadWarpEntry<verticalPivot>},
    {"Horizontal Pivot", quadWarpEntry<horizontalPivot>},
    {"Skew", quadWarpEntry<skew>},
};

}  // namespace

std::span<const NamedHandler> quadWarpHandlers() { return kHandlers; }

}  // namespace catalogue
