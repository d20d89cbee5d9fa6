// The specialised row loops of common dabs against the general loop: the same pixels (layer, paint
// layer and blend buffer) for a random table of dabs over every option those loops handle, on
// canvases of mixed alphas, with clipped dabs, one thread and several.
#include <random>

#include "brush/dab_rows.h"
#include "brush_fixture.h"

namespace {
// Draws the same random strokes through the general and the specialised row loops and requires
// identical pixels. Each test takes cases from a generator with a fixed seed; expectSameAsGeneral
// runs a case through stroke with the general loop on one thread, then with the specialised loops
// on one thread and on four, and compares the copied pixels. stroke rebuilds tool, layers, mask
// and blend buffer from the case's seed, so only the loop switch and the thread count differ
// between the three runs.
constexpr int32_t kSide = 72;
// Also the side of the blend buffer that stroke fills and copies, and the largest entry of the
// sizes table in randomCase, so the two have to change together.
constexpr int32_t kMaxBrush = 64;

// One dab set-up of the table.
struct RowCase {
    int32_t size = 5, scaled = 0;  // scaled 0: not scaled
    float strength = 1.0f;
    int32_t softness = 0, alphaPercent = 100, colorVary = 0;
    int32_t grit = 0, density = 256;
    int32_t mode = 32;
    bool paintLayer = false, mask = false, solid = false;
    bool colorLocked = false, blobLocked = false, alphaLocked = false, transparencyLocked = false;
    int32_t alphaLevel = 0;
    int32_t blendStrength = 0;
    bool remix = false, imageBrush = false, rotate = false;
    int32_t primary = 0, pixColorVary = 0, texture = 0;
    // Drives the pixels, mask, texture, dab positions and colours and, modulo 1000, the engine's
    // own random numbers, so a case printed on failure can be replayed.
    uint32_t seed = 0;
};

// The four locks print as one run of digits in the order colour, blob, alpha, transparency: 0100
// means that only the blob lock is on.
std::ostream &operator<<(std::ostream &out, const RowCase &c) {
    return out << "size " << c.size << " scaled " << c.scaled << " strength " << c.strength << " softness "
               << c.softness << " alpha " << c.alphaPercent << " colorVary " << c.colorVary << " grit " << c.grit << "/"
               << c.density << " mode " << c.mode << " paintLayer " << c.paintLayer << " mask " << c.mask << " solid "
               << c.solid << " locks " << c.colorLocked << c.blobLocked << c.alphaLocked << c.transparencyLocked
               << " level " << c.alphaLevel << " blend " << c.blendStrength << " remix " << c.remix << " image "
               << c.imageBrush << " rotate " << c.rotate << " primary " << c.primary << " pixColorVary "
               << c.pixColorVary << " texture " << c.texture << " seed " << c.seed;
}

class DabRowsTest : public BrushTest {
protected:
    void SetUp() override {
        BrushTest::SetUp();
        makeCanvas(kSide, kSide, 1, kMaxBrush);
    }
    void TearDown() override {
        // stroke leaves the switch as its last run set it, so it is turned back on whichever run
        // came last.
        setSpecialisedDabRows(true);
        BrushTest::TearDown();
    }

    // Alphas the plain loop treats apart (0, 65534, 65535), the blob-lock limits and any other.
    static uint16_t alphaOf(std::mt19937 &random) {
        // Twelve picks of sixteen index this table and the other four take a random value. 0,
        // 65534 and 65535 are listed twice, so each turns up in about 2 of 16 pixels. The 12 in
        // the return line has to match the table's length.
        static const uint16_t special[] = {0, 0, 1, 8191, 8192, 9216, 32767, 65533, 65534, 65534, 65535, 65535};
        const uint32_t pick = random() % 16;
        return pick < 12 ? special[pick] : uint16_t(random());
    }
    // Writes one unbroken run of kSide x kSide pixels, so the rows must follow each other without
    // padding. The braces evaluate left to right, which fixes the order of the random draws.
    static void pattern(Pixel64 *pixels, std::mt19937 &random) {
        for (int32_t i = 0; i < kSide * kSide; ++i)
            pixels[i] = {uint16_t(random()), uint16_t(random()), uint16_t(random()), alphaOf(random)};
    }

    // Layer 2, the paint layer (if any) and the blend buffer after a short stroke of the case.
    std::vector<Pixel64> stroke(const RowCase &c, bool specialised, int threads) {
        return withThreads(threads, [&] {
            setSpecialisedDabRows(specialised);
            // Made afresh in each call, so all three runs of a case see the same draws.
            std::mt19937 random(c.seed);
            toolState() = ToolState{};
            PLX_DeletePaintLayer();
            layerTable().texture.reset();
            canvas().alphaLocked = c.alphaLocked;
            slot(2).transparencyLocked = c.transparencyLocked;
            PLX_ClearBlendBuffer();
            PLX_SetRandomSeed(int32_t(c.seed % 1000));
            PLX_SetSize(c.size);
            if (c.scaled) PLX_SetScaleSize(c.scaled);
            PLX_SetAlpha(c.alphaPercent);
            PLX_SetDensity(c.density);
            PLX_SetTool(c.strength, c.grit, 120, 200, c.softness, c.colorVary, 2, c.blendStrength, c.primary, c.remix,
                        0, 0, 0, "", "", 0);
            PLX_SetMixMode(c.mode, 160);
            if (c.rotate) PLX_SetRotateBrushMode(1, 33);
            if (c.imageBrush) PLX_SetImageBrushMode(1);
            if (c.pixColorVary) PLX_SetPixColorVary(c.pixColorVary);
            // Written straight into the state after the PLX_ calls, so nothing those calls do to
            // these fields can last into the stroke.
            ToolState &t = toolState();
            t.tip.solidBrush = c.solid;
            t.flags.colorLocked = c.colorLocked;
            t.flags.blobLocked = c.blobLocked;
            t.opacity.alphaLevel = c.alphaLevel;
            if (c.paintLayer) PLX_CreatePaintLayer(100, 100, "Normal");
            pattern(slot(2).row(0), random);
            if (c.paintLayer) pattern(layerTable().paintLayer.row(0), random);
            maskPlane().enabled = c.mask;
            for (int32_t i = 0; i < kSide * kSide; ++i) {
                // About a quarter of the mask is 0, a quarter is 65535 and the rest is random.
                const uint32_t pick = random() % 4;
                maskPlane().levels[i] = pick == 0 ? 0 : pick == 1 ? 65535 : uint16_t(random());
            }
            if (c.texture) {
                layerTable().texture = x_NewCharUndoReduce(kSide * kSide);
                for (int32_t i = 0; i < kSide * kSide; ++i) layerTable().texture[i] = uint8_t(4 + random() % 247);
            }
            Pixel64 *blend = blendPixels();
            for (int32_t i = 0; i < kMaxBrush * kMaxBrush; ++i)
                blend[i] = {uint16_t(random()), uint16_t(random()), uint16_t(random()), alphaOf(random)};
            // Seeded again so the dabs start at a known point of the engine's sequence, whatever
            // the set-up above drew from it.
            PLX_SetRandomSeed(int32_t(c.seed % 1000));
            for (int i = 0; i < 5; ++i) {
                // Centres from well off the left and top edges to well off the right and bottom ones.
                const int32_t x = int32_t(random() % (kSide + 40)) - 20, y = int32_t(random() % (kSide + 40)) - 20;
                PLX_DrawDabGrit(x, y, int32_t(random() & 0xFFFF), int32_t(random() & 0xFFFF),
                                int32_t(random() & 0xFFFF));
            }
            // The order helps to read a reported index: below 5184 (72 x 72) it lies in layer 2,
            // the next 5184 are the paint layer if there is one, and the last 4096 are the blend
            // buffer.
            std::vector<Pixel64> out(slot(2).row(0), slot(2).row(0) + kSide * kSide);
            if (c.paintLayer)
                out.insert(out.end(), layerTable().paintLayer.row(0), layerTable().paintLayer.row(0) + kSide * kSide);
            out.insert(out.end(), blend, blend + kMaxBrush * kMaxBrush);
            layerTable().texture.reset();
            canvas().alphaLocked = 0;
            slot(2).transparencyLocked = 0;
            maskPlane().enabled = true;
            return out;
        });
    }

    void expectSameAsGeneral(const RowCase &c) {
        const std::vector<Pixel64> general = stroke(c, false, 1);
        const std::vector<Pixel64> one = stroke(c, true, 1);
        const std::vector<Pixel64> many = stroke(c, true, 4);
        // Fatal, because the loop below indexes both vectors by the first one's size.
        ASSERT_EQ(general.size(), one.size());
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < general.size(); ++i)
            if (!(general[i] == one[i]) && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << c << "\n first at " << first << ": " << general[first] << " vs " << one[first];
        EXPECT_TRUE(one == many) << c;
    }

    // Every field draws from the shared generator, so adding, removing or reordering a draw
    // changes all later cases of both tests.
    static RowCase randomCase(std::mt19937 &random) {
        static const int32_t sizes[] = {1, 2, 3, 5, 8, 16, 17, 33, 35, 36, 40, 63, 64};
        RowCase c;
        c.size = sizes[random() % std::size(sizes)];
        // From 1 to c.size, so a scaled case never gets the 0 that means not scaled.
        if (random() % 4 == 0) c.scaled = 1 + int32_t(random() % uint32_t(c.size));
        c.strength = random() % 3 == 0 ? 0.25f + float(random() % 75) / 100.0f : 1.0f;
        c.softness = int32_t(random() % 256);
        c.alphaPercent = random() % 3 == 0 ? int32_t(random() % 101) : 100;
        c.colorVary = random() % 3 == 0 ? int32_t(1 + random() % 200) : 0;
        // The comma keeps both assignments under the if; otherwise grit stays 0 and density 256.
        if (random() % 3 == 0) c.grit = 1 + int32_t(random() % 4), c.density = int32_t(random() % 257);
        static const int32_t modes[] = {32, 32, 32, 100, 33};
        c.mode = modes[random() % std::size(modes)];
        c.paintLayer = random() % 2;
        c.mask = random() % 2;
        c.solid = random() % 5 == 0;
        c.colorLocked = random() % 5 == 0;
        c.blobLocked = random() % 4 == 0;
        c.alphaLocked = random() % 6 == 0;
        c.transparencyLocked = random() % 6 == 0;
        // Reaches 69999, so levels above the 16-bit alpha range are tried too.
        c.alphaLevel = random() % 5 == 0 ? int32_t(random() % 70000) : 0;
        c.seed = uint32_t(random());
        return c;
    }
};
}  // namespace

TEST_F(DabRowsTest, PlainDabsMatchTheGeneralLoop) {
    std::mt19937 random(2024);
    for (int n = 0; n < 300; ++n) {
        const RowCase c = randomCase(random);
        expectSameAsGeneral(c);
        if (HasFailure()) break;
    }
}

TEST_F(DabRowsTest, SmudgeDabsMatchTheGeneralLoop) {
    std::mt19937 random(99);
    for (int n = 0; n < 200; ++n) {
        RowCase c = randomCase(random);
        // At least 1, so blending has a strength in every case here, while the plain test leaves
        // it at 0.
        c.blendStrength = 1 + int32_t(random() % 255);
        c.remix = random() % 4 != 0;
        c.imageBrush = random() % 4 == 0;
        c.primary = random() % 4 == 0 ? int32_t(random() % 200) : 0;
        c.pixColorVary = random() % 6 == 0 ? int32_t(1 + random() % 60) : 0;
        c.rotate = random() % 6 == 0;
        c.texture = random() % 6 == 0;
        expectSameAsGeneral(c);
        if (HasFailure()) break;
    }
}
