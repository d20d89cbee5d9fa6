// Filters that look at a pixel's 3 x 3 neighbourhood: adaptive blur, line-art cleaning, detail
// blur, bas relief and the detail mask. All skip the image's outer ring.
#include <cstdlib>
#include <initializer_list>

#include "imaging/own_filters.h"

namespace ownfilters {
namespace {
// Close enough to 1/9 that truncation does not darken flat areas: nine samples of 255 sum to 2295,
// and the product rounds to exactly 255.
constexpr double kNinth = 0.1111111111111111;

// Sum over nine pixels, the centre included. Callers stay one pixel away from the edges, so the
// window never leaves the picture.
int32_t lumSum3x3(const FilterParams &p, int32_t x, int32_t y) {
    int32_t sum = 0;
    for (int32_t j = -1; j <= 1; ++j)
        for (int32_t i = -1; i <= 1; ++i) sum += getLum(p, x + i, y + j);
    return sum;
}
}  // namespace

void adaptiveBlur(FilterParams &p) {
    // A higher slider lowers the threshold. At slider1 = 0 it is 255, which no difference can
    // exceed, so nothing is blurred.
    const double threshold = (1.0 - p.slider1) * 255.0;
    for (int32_t y = 1; y <= p.height - 2; ++y)
        for (int32_t x = 1; x <= p.width - 2; ++x) {
            const Rgba centre = getRGBA(p, x, y);
            const Rgba left = getRGBA(p, x - 1, y), right = getRGBA(p, x + 1, y);
            const Rgba up = getRGBA(p, x, y - 1), down = getRGBA(p, x, y + 1);
            const int32_t lp = (centre.r + centre.g + centre.b) / 3;
            double w = 0.0;
            bool found = false;
            // The first neighbour that differs enough decides, in the order left, right, up, down:
            // slider2 applies if the centre is brighter, slider3 if it is darker. The order
            // matters when neighbours differ in opposite directions.
            for (const Rgba *n : {&left, &right, &up, &down}) {
                const int32_t ln = (n->r + n->g + n->b) / 3;
                if (lp - ln > threshold) {
                    w = p.slider2, found = true;
                    break;
                }
                if (ln - lp > threshold) {
                    w = p.slider3, found = true;
                    break;
                }
            }
            if (!found) continue;
            auto blend = [&](int32_t pc, int32_t l, int32_t r, int32_t u, int32_t d) {
                // c is added once per neighbour, so after the division by 4 the result is (1 - w)
                // x centre + w x the neighbours' mean, truncated at each step. With w = 0.5,
                // centre 100 and neighbours 200, 100, 100, 100, acc runs 150, 250, 350, 450 and
                // gives 112.
                const int32_t c = int32_t((1.0 - w) * pc);
                int32_t acc = int32_t(c + w * l);
                acc = int32_t(c + (acc + w * r));
                acc = int32_t(c + (acc + w * u));
                acc = int32_t(c + (acc + w * d));
                return acc / 4;
            };
            setRGBA(p, x, y, blend(centre.r, left.r, right.r, up.r, down.r),
                    blend(centre.g, left.g, right.g, up.g, down.g), blend(centre.b, left.b, right.b, up.b, down.b),
                    blend(centre.a, left.a, right.a, up.a, down.a));
        }
}

void lineArtCleaner(FilterParams &p) {
    const int32_t t1 = int32_t(p.slider1 * 255.0), t2 = int32_t(p.slider2 * 255.0);
    // First step: every pixel, the outer ring included, becomes black or white with its alpha
    // kept. Only the cleaning step below leaves the ring out.
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const Rgba c = getRGBA(p, x, y);
            const int32_t v = (c.r + c.g + c.b) / 3 >= t1 ? 255 : 0;
            setRGBA(p, x, y, v, v, v, c.a);
        }
    flush(p);
    for (int32_t y = 1; y <= p.height - 2; ++y)
        for (int32_t x = 1; x <= p.width - 2; ++x) {
            const int32_t l = getLum(p, x, y);
            if (l >= t1) continue;
            const int32_t mean = int32_t(lumSum3x3(p, x, y) * kNinth);
            // Whitens black specks. With slider2 = 0.5, t2 is 127: a black pixel with five white
            // neighbours has a mean of 141 and is cleared, one with four has 113 and stays.
            if (l < mean - t2) setRGBA(p, x, y, 255, 255, 255, getAlpha(p, x, y));
        }
}

void detailBlur(FilterParams &p) {
    const double threshold = p.slider1 * 255.0;
    for (int32_t y = 1; y <= p.height - 2; ++y)
        for (int32_t x = 1; x <= p.width - 2; ++x) {
            const int32_t mean = int32_t(lumSum3x3(p, x, y) * kNinth);
            // Only pixels that stand out from their surroundings are averaged, alpha included;
            // smooth areas keep their values.
            if (!(std::abs(getLum(p, x, y) - mean) > threshold)) continue;
            int32_t sum[4] = {0, 0, 0, 0};
            for (int32_t j = -1; j <= 1; ++j)
                for (int32_t i = -1; i <= 1; ++i) {
                    const Rgba c = getRGBA(p, x + i, y + j);
                    sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
                }
            setRGBA(p, x, y, int32_t(sum[0] * kNinth), int32_t(sum[1] * kNinth), int32_t(sum[2] * kNinth),
                    int32_t(sum[3] * kNinth));
        }
}

void basRelief(FilterParams &p) {
    const double d = p.slider1;
    // Any other style leaves the offset at 0, so a pixel is compared with itself and neither its
    // lightness nor its saturation moves.
    int32_t dx = 0, dy = 0;
    if (p.style1 == 0)
        dx = -1;
    else if (p.style1 == 1)
        dy = -1;
    else if (p.style1 == 2)
        dx = -1, dy = -1;
    for (int32_t y = 1; y <= p.height - 2; ++y)
        for (int32_t x = 1; x <= p.width - 2; ++x) {
            HslValue hsl = getHSL(p, x, y);
            const HslValue other = getHSL(p, x + dx, y + dy);
            // Moves lightness a share d of the way to 1 or to 0, so it stays in range for d within
            // 0..1: with l = 0.5 and d = 0.2 it becomes 0.6 or 0.4. Saturation follows the same
            // rule on its own comparison.
            if (hsl.l > other.l)
                hsl.l += (1.0 - hsl.l) * d;
            else if (hsl.l < other.l)
                hsl.l -= hsl.l * d;
            if (hsl.s > other.s)
                hsl.s += (1.0 - hsl.s) * d;
            else if (hsl.s < other.s)
                hsl.s -= hsl.s * d;
            setHSLKeepingHue(p, x, y, hsl.h, hsl.s, hsl.l);
        }
}

// Writes to the mask only; the picture's pixels are read but not changed.
void maskDetail(FilterParams &p) {
    const int32_t threshold = int32_t(p.slider1 * 255.0);
    const double mark = 1.0 - p.slider2;
    for (int32_t y = 1; y <= p.height - 2; ++y)
        for (int32_t x = 1; x <= p.width - 2; ++x) {
            const Rgba c = getRGBA(p, x, y);
            const int32_t centre[3] = {c.r, c.g, c.b};
            auto differs = [&](int32_t i, int32_t j, int k) {
                const Rgba n = getRGBA(p, x + i, y + j);
                const int32_t v[3] = {n.r, n.g, n.b};
                return std::abs(centre[k] - v[k]) > threshold;
            };
            bool marked = false;
            for (int k = 0; k < 3 && !marked; ++k) {
                // With flag2 all eight neighbours must differ from the centre in the same channel,
                // which finds isolated dots.
                if (p.flag2) {
                    bool all = true;
                    for (int32_t j = -1; j <= 1 && all; ++j)
                        for (int32_t i = -1; i <= 1 && all; ++i)
                            if ((i || j) && !differs(i, j, k)) all = false;
                    marked = all;
                } else {
                    // Otherwise two opposite neighbours are enough, which also finds lines one
                    // pixel wide. Differences are absolute, so a steep ramp with one side darker
                    // and the other brighter counts too.
                    marked = (differs(0, -1, k) && differs(0, 1, k)) || (differs(-1, 0, k) && differs(1, 0, k));
                }
            }
            // Pixels that fail the test keep the mask value they had.
            if (marked) setMask(x, y, mark);
        }
}

}  // namespace ownfilters
