// The transform engine: geometric distortions of RGBA pictures. Each transform is an inverse
// coordinate map (where in the source a target pixel comes from); the transforms added to a chain
// compose into one map, so the picture is resampled once, however many transforms are chained.
// Sampling is bilinear on premultiplied colour (straight input is premultiplied tap by tap), so
// transparent neighbours never darken an edge; coordinates outside the source take the fill
// colour. Rows run in parallel and every pixel is a pure function of its position: the result is
// the same on any number of threads.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/filters/picture.h"

namespace platform::filters {

// Waveforms of the ripple and wave transforms.
enum class WaveShape : int32_t { kSine = 0, kTriangle = 1, kSquare = 2, kSawtooth = 3 };

// Direction of the elliptical transform: 0 bulges the ellipse out (magnifies its middle), any
// other value pinches it in.
// Direction of the wave transform: 0 rows move sideways, 1 columns move up and down, 2 both.

class TransformChain {
public:
    // Empties the chain (the identity map).
    void clear();
    size_t size() const { return steps_.size(); }

    // Each add returns false, adding nothing, for a control that is not finite or out of its range.
    // Angles are in degrees, centres and radii in target pixels, amounts as documented per call.

    // Spherises the inside of an ellipse of radii (rx, ry) about the picture's centre; style 0
    // bulges, other styles pinch. Outside the ellipse pixels stay.
    bool addElliptical(double radiusX, double radiusY, int32_t style);
    // A lens over the whole picture: strength in -100..100 (positive magnifies the middle like a
    // fish-eye, negative shrinks it like a barrel); 0 is the identity.
    bool addLens(double strength);
    // Marble veins: turbulence (0.5..6) stretches the veins, scale (>= 1 pixel) sizes the noise,
    // amount (pixels) is the largest displacement. Seeded noise.
    bool addMarble(double turbulence, double scale, double amount, uint32_t seed = 1);
    // Smooth noise displacement: scale (>= 1 pixel) sizes the noise features; amountX, amountY are
    // the largest displacements in pixels. Seeded.
    bool addPerlinDisplacement(double scale, double amountX, double amountY, uint32_t seed = 1);
    // Moves the picture by (dx, dy) pixels; with wrap the picture repeats like a tile, otherwise
    // uncovered pixels take the fill colour.
    bool addOffset(double dx, double dy, bool wrap);
    // Pinches (amount > 0) or bulges (amount < 0) the disc of the given radius about (cx, cy);
    // amount in -1..1, 0 is the identity.
    bool addPinch(double amount, double radius, double centreX, double centreY);
    // Frosted glass: every pixel comes from a random place up to `amount` pixels away. Seeded; the
    // offsets depend only on the pixel position and the seed.
    bool addRandom(double amount, uint32_t seed = 1);
    // Ripples: rows move sideways by amplitudeX along a wave of wavelengthX down the picture, and
    // columns by amplitudeY with wavelengthY across it; phase in degrees.
    bool addRipple(double amplitudeX, double wavelengthX, double amplitudeY, double wavelengthY, double phase,
                   WaveShape shape);
    // Spins the disc of the given radius about (cx, cy) by `angle`: the inner three quarters turn
    // rigidly, the outer rim twists down to no turn at the radius. 0 (or 360) leaves the picture.
    bool addSpin(double angle, double radius, double centreX, double centreY);
    // A twirl whose turn swings with distance: angle x sin(2 pi d / wavelength), fading to none at
    // the radius.
    bool addSpinWave(double angle, double radius, double centreX, double centreY, double wavelength);
    // Waves: displacement amplitude (pixels) along a wave of the given wavelength; direction 0
    // moves rows sideways, 1 moves columns, 2 both.
    bool addWave(double amplitude, double wavelength, int32_t direction);
    // Concentric rings spreading from the centre like a drop in water; amount 0..100 (0 identity).
    bool addWow(double amount);
    // Pond ripples: the picture turns back and forth with distance from the centre; amount in
    // degrees, ridges the number of swings out to the corner.
    bool addZigZag(double amount, double ridges);
    // Displacement by the slopes of a grey map (one byte a pixel, the target's size, rows mapRowBytes
    // apart): pixels move up to `strength` pixels down the map's gradient. The map is read while
    // processing, so it must live until then.
    bool addBumpMap(const uint8_t *map, int32_t mapWidth, int32_t mapHeight, size_t mapRowBytes, double strength);
    // Maps the source rectangle (left, top)..(right, bottom) onto the quadrilateral `corners`
    // (x, y pairs: top-left, top-right, bottom-right, bottom-left of the rectangle's image) by a
    // projective warp; outside the quadrilateral is fill.
    bool addQuadWarp(double left, double top, double right, double bottom, const double corners[8]);

    // Resamples a 4-channel source through the chain into a target of its size (which must not
    // overlap it). `fill` is red | green << 8 | blue << 16 | alpha << 24 (straight). With
    // premultiplied true the source holds premultiplied colour and the target receives
    // premultiplied colour (the fill is premultiplied for it); otherwise both are straight.
    bool process(const ConstPicture &source, const Picture &target, uint32_t fill, bool premultiplied) const;

    // Where the chain takes target pixel centre (x, y) from, in source pixel coordinates.
    void sourceOf(double x, double y, int32_t width, int32_t height, double &sx, double &sy) const;

private:
    enum class Kind : int32_t {
        kElliptical,
        kLens,
        kMarble,
        kPerlin,
        kOffset,
        kPinch,
        kRandom,
        kRipple,
        kSpin,
        kSpinWave,
        kWave,
        kWow,
        kZigZag,
        kBump,
        kQuad,
    };
    struct Step {
        Kind kind;
        double p[9];
        int32_t i = 0;
        uint32_t seed = 0;
        const uint8_t *map = nullptr;
        int32_t mapWidth = 0, mapHeight = 0;
        size_t mapRowBytes = 0;
        // A table the transform made when it was added (the spin's rim turns), shared by copies.
        std::shared_ptr<const std::vector<float>> table{};
    };
    bool push(const Step &s);
    template <int K>
    static void inverseAs(const Step &s, double &x, double &y, int32_t width, int32_t height);
    static void inverse(const Step &s, double &x, double &y, int32_t width, int32_t height);
    static void inverseRow(const Step &s, double *xs, double *ys, int32_t count, int32_t width, int32_t height);
    // The source coordinates of one target row, through the whole chain.
    void sourceRow(int32_t y, int32_t width, int32_t height, double *xs, double *ys) const;
    void sourceRowSpan(double x0, double y, int32_t count, int32_t width, int32_t height, double *xs, double *ys) const;
    std::vector<Step> steps_;
};

}  // namespace platform::filters
