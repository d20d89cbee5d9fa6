// OpenRaster files: exact round trips of every layer's 16-bit pixels, modes and opacities, the
// container's structure as a second reader (Python's zipfile and xml.etree) sees it, files from
// other programs, and damaged or hostile files refused without touching the stack.
#include <zlib.h>

#include "composite/merge.h"
#include "exchange/openraster.h"
#include "export_fixture.h"
#include "platform/png16.h"
#include "platform/zip_archive.h"

namespace {
// Width and height differ, so a swap of the two shows in the size checks. Both are below 256,
// which is why the thumbnail of this canvas is expected at 64 x 48 and not scaled.
constexpr int32_t kW = 64, kH = 48;

// One row of arguments for PLX_CreateLayer and PLX_SetLayerOptions; the fields after slot stand in
// the order the second call takes them.
struct LayerSpec {
    int32_t slot;
    int32_t visible, lock, opacityPercent;
    const char *mode;
};
// The gaps between slots (4, 7, 8, 10 and 11 stay empty) make a load that restores just the order
// of the layers fail, since each layer must return to its own number. Further tests rely on the
// seven rows, on 12 as the highest slot and on the opacities: 33 % is stored as 84 and 150 % as
// 384, in units where 256 is 100 %.
const LayerSpec kStack[] = {
    {1, 1, 0, 100, "Normal"},
    {2, 1, 0, 50, "Multiply"},
    {3, 0, 0, 100, "Alpha Smooth Lum4 Chrome"},
    {5, 1, 1, 33, "Screen"},
    {6, 1, 0, 100, "Layer Mask"},
    {9, 1, 0, 150, "normal"},  // a spelling the lookup does not know: blend mode 0
    {12, 0, 0, 0, "HSL Color"},
};

// Every channel of every pixel different, low bytes included, so any loss of depth shows.
void paintSlot(int32_t n, uint32_t seed) {
    // Writes straight into the slot's memory, so the transparency lock that slot 5 carries does
    // not hold the paint back.
    LayerSlot &slot = layerTable().slots[n];
    // Unsigned arithmetic wraps, so a seed gives the same sequence on every run. Callers pass the
    // slot number, which gives each layer its own pixels; a layer loaded into the wrong slot is
    // therefore noticed.
    uint32_t v = seed * 2654435761u + 1;
    for (int32_t y = 0; y < slot.height; ++y)
        for (int32_t x = 0; x < slot.width; ++x) {
            Pixel64 &p = slot.row(y)[x];
            v = v * 1664525u + 1013904223u;
            // The three channels take overlapping windows of the 32-bit state: bits 16 to 31, 0 to
            // 15 and 8 to 23. A writer that kept just the high byte of each sample would fail the
            // comparison.
            p.r = uint16_t(v >> 16), p.g = uint16_t(v), p.b = uint16_t(v >> 8);
            // Alpha follows the position instead of the generator. With seed 1, pixel (0, 0) gets
            // 1 and pixel (1, 0) gets 1362; at the far corner the sum passes 65535 and the mask
            // wraps it.
            p.a = uint16_t((x * 1361 + y * 977 + seed) & 0xFFFF);
        }
}

// A deep copy of what a test compares in a slot. It owns its pixels, so scrambling or reloading
// the layer table afterwards leaves the copy as it was.
struct SlotCopy {
    bool present = false;
    std::vector<uint16_t> pixels;
    uint8_t visible = 0, locked = 0;
    uint16_t opacity = 0;
    std::string modeName;
    BlendMode blendMode = BlendMode::Normal;
};
// The index in the result is the slot number, empty slots included, so two snapshots can be
// compared entry by entry without a search.
std::vector<SlotCopy> snapshot() {
    std::vector<SlotCopy> copies(kSlotCount);
    for (int32_t n = 0; n < kSlotCount; ++n) {
        const LayerSlot &s = layerTable().slots[n];
        SlotCopy &c = copies[size_t(n)];
        c.present = !s.empty();
        // The copy spans stride times height values and not the width, so a slot whose stride or
        // height has changed already differs in the length of the vector. An empty slot keeps an
        // empty vector.
        if (c.present) c.pixels.assign(s.pixels.get(), s.pixels.get() + size_t(s.stride) * size_t(s.height));
        c.visible = s.visible, c.locked = s.transparencyLocked, c.opacity = s.opacity;
        c.modeName = s.modeName, c.blendMode = s.blendMode;
    }
    return copies;
}

class OpenRasterTest : public ExportTest {
protected:
    // Order matters: the canvas comes first, then each layer is created, given its options and
    // painted. The function returns void because the ASSERT macros leave with a plain return,
    // which ends this helper and not the test that called it.
    void buildStack() {
        PLX_CreateImage(nullptr, kW, kH, 16, 0);
        for (const LayerSpec &l : kStack) {
            ASSERT_EQ(PLX_CreateLayer(l.slot, kW, kH), 1);
            PLX_SetLayerOptions(l.slot, l.visible, l.lock, l.opacityPercent, l.mode);
            paintSlot(l.slot, uint32_t(l.slot));
        }
        PLX_SetLayer(2);
    }
    // A Python assert that fails ends the script with a non-zero status, which becomes a test
    // failure here with the script's output attached. The check is an EXPECT, so the output is
    // still returned for the caller's searches. The script always has the same name: a second call
    // in one test replaces the first script.
    std::string python(const std::string &script) {
        const std::string file = path("check.py");
        writeFileBytes(file, Bytes(script.begin(), script.end()));
        const CommandResult r = runCommand("python3 '" + file + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    // Writes an archive entry by entry with our zip layer (for files other programs might write).
    void writeArchive(const std::string &p, const std::vector<std::pair<std::string, Bytes>> &entries) {
        platform::ZipWriter *zip = platform::zipCreate(p.c_str());
        ASSERT_NE(zip, nullptr);
        // Entries are written in the order given. OpenRaster wants mimetype as the first entry and
        // uncompressed, so a case meant to be well formed must list it first; the last argument is
        // true for that entry alone.
        for (const auto &e : entries)
            ASSERT_TRUE(platform::zipAdd(zip, e.first, Bytes(e.second), e.first == "mimetype"));
        ASSERT_TRUE(platform::zipCommit(zip));
    }
    static Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }
    static Bytes png8(const Bytes &rgba, int32_t w, int32_t h) {
        char *buffer = nullptr;
        size_t size = 0;
        // open_memstream sets buffer and size when the stream is flushed or closed. The fclose
        // must therefore come before the copy into out, and the buffer then belongs to the caller,
        // who releases it with free.
        FILE *memory = open_memstream(&buffer, &size);
        codec::PngOptions options;
        options.channels = 4;
        EXPECT_TRUE(codec::writePNG(memory, rgba.data(), w, h, options));
        std::fclose(memory);
        Bytes out(buffer, buffer + size);
        std::free(buffer);
        return out;
    }
    // Fills all four channels with the same value, alpha included, so a test can recognise the
    // layer by any one sample. The 6 is PNG's colour type for RGBA, and the row length is passed
    // in 16-bit values, not in bytes.
    static Bytes layerPng16(int32_t w, int32_t h, uint16_t value) {
        std::vector<uint16_t> px(size_t(w) * h * 4, value);
        Bytes png;
        EXPECT_TRUE(platform::encodePng16(px.data(), w, h, size_t(w) * 4, 6, png));
        return png;
    }
    // The layers text goes in unescaped, which lets a caller insert nested stacks as well as plain
    // layer elements. The size defaults to the canvas; the mismatch case passes 65 x 48 instead.
    std::string stackXml(const std::string &layers, int32_t w = kW, int32_t h = kH) {
        return "<?xml version='1.0' encoding='UTF-8'?><image version='0.0.5' w='" + std::to_string(w) + "' h='" +
               std::to_string(h) + "'><stack>" + layers + "</stack></image>";
    }
};

TEST_F(OpenRasterTest, SaveAndLoadKeepEveryLayerExactly) {
    buildStack();
    // Taken before the save, so the comparison at the end also notices a save that alters the
    // stack.
    const std::vector<SlotCopy> before = snapshot();
    const std::string p = path("stack.ora");
    ASSERT_EQ(PLX_SaveOpenRaster(p.c_str()), 1) << PLX_GetLastError();

    // Scramble the stack: other pixels, other options, other slots.
    for (const LayerSpec &l : kStack) {
        // Without this step a load that did nothing would pass. Seed 999 belongs to no slot, and
        // the new options differ from each row of kStack in at least the opacity and the mode.
        paintSlot(l.slot, 999);
        PLX_SetLayerOptions(l.slot, 1, 0, 10, "Difference");
    }
    // Slots 4 and 200 are not in the saved file. The load has to empty them, which the comparison
    // of present checks.
    ASSERT_EQ(PLX_CreateLayer(4, kW, kH), 1);
    ASSERT_EQ(PLX_CreateLayer(200, kW, kH), 1);

    ASSERT_EQ(PLX_LoadOpenRaster(p.c_str()), 1) << PLX_GetLastError();
    const std::vector<SlotCopy> after = snapshot();
    for (int32_t n = 1; n < kSlotCount; ++n) {
        const SlotCopy &a = before[size_t(n)], &b = after[size_t(n)];
        ASSERT_EQ(b.present, a.present) << "slot " << n;
        if (!a.present) continue;
        EXPECT_TRUE(b.pixels == a.pixels) << "slot " << n;
        EXPECT_EQ(b.visible, a.visible) << n;
        EXPECT_EQ(b.locked, a.locked) << n;
        EXPECT_EQ(b.opacity, a.opacity) << n;
        EXPECT_EQ(b.modeName, a.modeName) << n;
        EXPECT_EQ(b.blendMode, a.blendMode) << n;
    }
    // Slot 200 was in use just before the load, so this also shows that the top layer is worked
    // out again from the loaded stack.
    EXPECT_EQ(layerTable().topLayer, 12);
    // 150 * 256 / 100 = 384. The opacity attribute that other readers see stops at 1.0, as the
    // container test shows, so the exact value and the original spelling of the mode have to
    // travel in the file beside the standard attributes.
    EXPECT_EQ(after[9].opacity, 384);  // above 100 %: kept exactly
    EXPECT_EQ(after[9].modeName, "normal");
}

TEST_F(OpenRasterTest, ContainerOpensInASecondReader) {
    REQUIRE_TOOL("python3");
    buildStack();
    // The name is fixed by the script below, which opens stack.ora in the directory it was itself
    // started from.
    const std::string p = path("stack.ora");
    ASSERT_EQ(PLX_SaveOpenRaster(p.c_str()), 1) << PLX_GetLastError();
    // A raw string, so the escapes reach Python unchanged. In a ZIP local header the name starts
    // at byte 30; with the 8 letters of mimetype the data must start at 38 and its 16 characters
    // end at 54, which holds only if there is no extra field. In a PNG, 8 bytes of signature and 8
    // of chunk length and type precede the header fields, hence the slice from 16: width, height,
    // depth and colour type.
    const std::string out = python(R"(
import struct, sys, zipfile, xml.etree.ElementTree as ET
path = sys.argv[0].rsplit('/', 1)[0] + '/stack.ora'
z = zipfile.ZipFile(path)
assert z.testzip() is None
first = z.infolist()[0]
assert first.filename == 'mimetype' and first.compress_type == zipfile.ZIP_STORED, first
raw = open(path, 'rb').read()
assert raw[30:38] == b'mimetype' and raw[38:54] == b'image/openraster', raw[:60]
names = z.namelist()
for needed in ('stack.xml', 'mergedimage.png', 'Thumbnails/thumbnail.png'):
    assert needed in names, names
root = ET.fromstring(z.read('stack.xml'))
assert root.tag == 'image' and root.get('w') == '64' and root.get('h') == '48'
layers = root.find('stack').findall('layer')
print('layers', len(layers))
for layer in layers:
    png = z.read(layer.get('src'))
    assert png[:8] == b'\x89PNG\r\n\x1a\n'
    w, h, depth, colour = struct.unpack('>IIBB', png[16:26])
    print(layer.get('name'), layer.get('composite-op'), layer.get('visibility'), layer.get('opacity'), w, h, depth, colour)
def size(name):
    png = z.read(name)
    return struct.unpack('>II', png[16:24])
print('merged', *size('mergedimage.png'))
print('thumbnail', *size('Thumbnails/thumbnail.png'))
)");
    EXPECT_NE(out.find("layers 7"), std::string::npos) << out;
    // Top layer first; svg: names where a mode of that name exists, pollux: names for the rest.
    EXPECT_NE(out.find("Layer 12 svg:color hidden 0.00000000 64 48 16 6"), std::string::npos) << out;
    // Slot 9 was given 150 % and the unknown name "normal". Other programs see the nearest
    // standard values: full opacity and the operation of blend mode 0.
    EXPECT_NE(out.find("Layer 9 svg:src-over visible 1.00000000 64 48 16 6"), std::string::npos) << out;
    EXPECT_NE(out.find("Layer 6 pollux:layer-mask visible 1.00000000"), std::string::npos) << out;
    // 33 % becomes 33 * 256 / 100 = 84 in whole steps, and 84 / 256 = 0.328125. The attribute
    // shows the stored step, not the percentage that was asked for.
    EXPECT_NE(out.find("Layer 5 svg:screen visible 0.32812500"), std::string::npos) << out;
    EXPECT_NE(out.find("Layer 3 pollux:alpha-smooth-lum4-chrome hidden 1.00000000"), std::string::npos) << out;
    EXPECT_NE(out.find("Layer 2 svg:multiply visible 0.50000000"), std::string::npos) << out;
    // Slot 1 is written under the name Background, unlike the other slots, which are called Layer
    // and their number.
    EXPECT_NE(out.find("Background svg:src-over visible 1.00000000 64 48 16 6"), std::string::npos) << out;
    EXPECT_NE(out.find("merged 64 48"), std::string::npos) << out;
    EXPECT_NE(out.find("thumbnail 64 48"), std::string::npos) << out;
}

TEST_F(OpenRasterTest, MergedImageIsTheFlattenedCanvas) {
    buildStack();
    const std::string p = path("stack.ora");
    ASSERT_EQ(PLX_SaveOpenRaster(p.c_str()), 1);
    platform::ZipReader *zip = nullptr;
    std::string detail;
    zip = platform::zipOpen(p.c_str(), detail);
    ASSERT_NE(zip, nullptr) << detail;
    Bytes png;
    ASSERT_TRUE(platform::zipRead(zip, "mergedimage.png", 1 << 24, png, detail));
    platform::zipClose(zip);
    codec::Picture merged;
    ASSERT_TRUE(codec::decodePNG(png.data(), png.size(), merged));
    std::vector<uint16_t> flat(size_t(kW) * kH * 4);
    // Flattened from the live stack after the save, so the expected picture comes from the same
    // merge code and not from stored numbers.
    mergeVisibleLayersInto(flat.data(), 0, 0, kW, kH);
    // The merged picture is read back with 8 bits per channel, so each sample must equal the high
    // byte of the 16-bit result: 0x12FF gives 0x12, without rounding up. ASSERT stops at the first
    // of the 12288 samples that differs.
    for (size_t i = 0; i < flat.size(); ++i) ASSERT_EQ(merged.pixels[i], uint8_t(flat[i] >> 8)) << i;
}

TEST_F(OpenRasterTest, ThumbnailFitsIn256Pixels) {
    PLX_CreateImage(nullptr, 600, 300, 16, 0);
    ASSERT_EQ(PLX_CreateLayer(1, 600, 300), 1);
    PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
    const std::string p = path("wide.ora");
    ASSERT_EQ(PLX_SaveOpenRaster(p.c_str()), 1);
    std::string detail;
    platform::ZipReader *zip = platform::zipOpen(p.c_str(), detail);
    ASSERT_NE(zip, nullptr);
    Bytes png;
    ASSERT_TRUE(platform::zipRead(zip, "Thumbnails/thumbnail.png", 1 << 24, png, detail));
    platform::zipClose(zip);
    int32_t w = 0, h = 0, depth = 0;
    ASSERT_TRUE(platform::pngHeader(png.data(), png.size(), w, h, depth));
    // The longer side is brought to 256 and the other follows in proportion: 300 * 256 / 600 =
    // 128.
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
}

TEST_F(OpenRasterTest, InfoDescribesLayersModesAndSizes) {
    buildStack();
    const std::string p = path("stack.ora");
    ASSERT_EQ(PLX_SaveOpenRaster(p.c_str()), 1);
    const char *info = PLX_GetOpenRasterInfo(p.c_str());
    ASSERT_NE(info, nullptr) << PLX_GetLastError();
    const std::string text = info;
    EXPECT_NE(text.find("size: 64 x 48"), std::string::npos) << text;
    EXPECT_NE(text.find("layers: 7"), std::string::npos) << text;
    EXPECT_NE(
        text.find("slot 2: \"Layer 2\" svg:multiply (Multiply), opacity 50.0%, visible, 64 x 48 at (0, 0), 16-bit"),
        std::string::npos)
        << text;
    // The search text ends after the lock, the part that sets this slot apart from slot 2. 32.8 %
    // is the stored 84 / 256, rounded to one decimal.
    EXPECT_NE(text.find("slot 5: \"Layer 5\" svg:screen (Screen), opacity 32.8%, visible, transparency locked"),
              std::string::npos)
        << text;
    // Failure is reported by a null pointer, with the reason in the last error under the
    // function's own name.
    EXPECT_EQ(PLX_GetOpenRasterInfo(path("missing.ora").c_str()), nullptr);
    EXPECT_NE(std::string(PLX_GetLastError()).find("GetOpenRasterInfo: "), std::string::npos);
}

TEST_F(OpenRasterTest, FilesFromOtherProgramsLoadFromTheBackgroundUp) {
    makeCanvas(kW, kH, 3);
    Bytes small(size_t(10) * 8 * 4);
    for (size_t i = 0; i < small.size(); i += 4)
        small[i] = 200, small[i + 1] = 100, small[i + 2] = 50, small[i + 3] = 255;
    const std::string p = path("foreign.ora");
    // stack.xml lists the top layer first while slots count from the bottom, so paper goes to slot
    // 1, odd to slot 2 and top to slot 3. The attributes left out of paper stand for position (0,
    // 0), full opacity, visible and svg:src-over.
    writeArchive(p, {{"mimetype", text("image/openraster")},
                     {"stack.xml", text(stackXml("<layer name='top' src='data/b.png' x='60' y='-2' opacity='0.5' "
                                                 "composite-op='svg:screen'/>"
                                                 "<layer name='odd' src='data/c.png' composite-op='svg:src-atop' "
                                                 "visibility='hidden'/>"
                                                 "<layer name='paper' src='data/a.png'/>"))},
                     {"data/a.png", layerPng16(kW, kH, 40000)},
                     {"data/b.png", png8(small, 10, 8)},
                     {"data/c.png", layerPng16(kW, kH, 7)}});
    ASSERT_EQ(PLX_LoadOpenRaster(p.c_str()), 1) << PLX_GetLastError();
    const LayerTable &t = layerTable();
    // A 16-bit layer must arrive unchanged: 40000 is no multiple of 256, so a detour through 8
    // bits would alter it.
    EXPECT_EQ(t.slots[1].row(5)[5].r, 40000);
    EXPECT_EQ(t.slots[1].blendMode, BlendMode::Normal);
    EXPECT_EQ(t.slots[2].visible, 0);
    EXPECT_EQ(t.slots[2].blendMode, BlendMode::Normal);  // an operation we do not have is read as svg:src-over
    EXPECT_EQ(t.slots[3].blendMode, BlendMode::Screen);
    EXPECT_STREQ(t.slots[3].modeName, "Screen");
    // 0.5 * 256 = 128.
    EXPECT_EQ(t.slots[3].opacity, 128);
    // The 8-bit layer is widened << 8 and placed at (60, -2), clipped to the canvas.
    EXPECT_EQ(t.slots[3].row(0)[60].r, 200 << 8);
    EXPECT_EQ(t.slots[3].row(0)[60].a, 255 << 8);
    EXPECT_EQ(t.slots[3].row(5)[63].b, 50 << 8);
    EXPECT_EQ(t.slots[3].row(6)[60].a, 0);
    EXPECT_EQ(t.slots[3].row(0)[59].a, 0);
    EXPECT_TRUE(t.slots[4].empty());  // the earlier fourth layer is gone with the old stack
    EXPECT_EQ(t.topLayer, 3);
}

TEST_F(OpenRasterTest, DamagedAndHostileFilesChangeNothing) {
    buildStack();
    const std::vector<SlotCopy> before = snapshot();
    const Bytes good = layerPng16(kW, kH, 1234);
    const std::string oneLayer = stackXml("<layer src='data/a.png'/>");
    std::string tooMany;
    // 272 references to one entry are more than the slots can take, and the archive stays small
    // because the picture is stored once.
    for (int i = 0; i < 272; ++i) tooMany += "<layer src='data/a.png'/>";
    // A PNG whose header claims 60000 x 60000 pixels (its data would inflate to gigabytes).
    Bytes huge = good;
    // 60000 is 0xEA60, written high byte first as PNG does. Width stands at byte 16 and height at
    // byte 20.
    const uint8_t side[4] = {0, 0, 0xEA, 0x60};
    std::memcpy(&huge[16], side, 4);
    std::memcpy(&huge[20], side, 4);
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from byte 12, and is
    // stored at byte 29. Recomputing it leaves the header consistent, so the refusal has to come
    // from the size and not from a checksum error.
    const uint32_t crc = uint32_t(crc32(0, &huge[12], 17));
    for (int i = 0; i < 4; ++i) huge[29 + i] = uint8_t(crc >> (24 - 8 * i));

    // Each case gives the archive's name, its entries and a piece of the message expected.
    // Checking the reason matters: any refusal returns 0, so a file turned down on the wrong
    // grounds would otherwise pass. Some cases leave out the layer picture as well, and the reason
    // then also fixes which check reports first.
    const struct {
        const char *name;
        std::vector<std::pair<std::string, Bytes>> entries;
        const char *reason;
    } cases[] = {
        {"no-stack", {{"mimetype", text("image/openraster")}, {"data/a.png", good}}, "stack.xml is missing"},
        {"no-mimetype", {{"stack.xml", text(oneLayer)}, {"data/a.png", good}}, "not an OpenRaster file"},
        {"wrong-mimetype", {{"mimetype", text("image/png")}, {"stack.xml", text(oneLayer)}}, "wrong mimetype"},
        {"not-png",
         {{"mimetype", text("image/openraster")}, {"stack.xml", text(oneLayer)}, {"data/a.png", text("GIF89a...")}},
         "data/a.png is not a PNG"},
        {"missing-layer",
         {{"mimetype", text("image/openraster")}, {"stack.xml", text(oneLayer)}},
         "data/a.png is missing"},
        {"huge-png",
         {{"mimetype", text("image/openraster")}, {"stack.xml", text(oneLayer)}, {"data/a.png", huge}},
         "data/a.png is not a PNG"},
        {"bad-xml",
         {{"mimetype", text("image/openraster")}, {"stack.xml", text("<image w='64' h='48'><stack>")}},
         "not well-formed"},
        {"groups",
         {{"mimetype", text("image/openraster")},
          {"stack.xml", text(stackXml("<stack><layer src='data/a.png'/></stack>"))}},
         "layer groups"},
        {"too-many",
         {{"mimetype", text("image/openraster")}, {"stack.xml", text(stackXml(tooMany))}, {"data/a.png", good}},
         "too many layers for the slots"},
        {"other-size",
         {{"mimetype", text("image/openraster")}, {"stack.xml", text(stackXml("<layer src='data/a.png'/>", 65, 48))}},
         "the file is 65 x 48, the canvas 64 x 48"},
        {"entities",
         {{"mimetype", text("image/openraster")},
          {"stack.xml", text("<!DOCTYPE image [<!ENTITY a 'aaaa'>]><image w='64' h='48'><stack/></image>")}},
         "document type declaration"},
    };
    for (const auto &c : cases) {
        const std::string p = path(std::string(c.name) + ".ora");
        writeArchive(p, c.entries);
        // Clears the message, so that the text of the previous case cannot satisfy this one.
        PLX_SetLastError("");
        EXPECT_EQ(PLX_LoadOpenRaster(p.c_str()), 0) << c.name;
        EXPECT_NE(std::string(PLX_GetLastError()).find(c.reason), std::string::npos)
            << c.name << ": " << PLX_GetLastError();
    }

    // A zip bomb: the layer entry's sizes in both headers claim 3.75 GiB.
    const std::string bomb = path("bomb.ora");
    writeArchive(bomb, {{"mimetype", text("image/openraster")}, {"stack.xml", text(oneLayer)}, {"data/a.png", good}});
    Bytes zip = readFileBytes(bomb);
    const std::string name = "data/a.png";
    size_t patched = 0;
    // Walks the bytes looking for the local and central header signatures. The bound leaves room
    // for the 46 fixed bytes of a central header, and the name's end is checked separately before
    // it is compared.
    for (size_t at = 0; at + 46 < zip.size(); ++at) {
        const bool local = zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 3 && zip[at + 3] == 4;
        const bool central = zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2;
        // The name follows the fixed part, 30 bytes in a local header and 46 in a central one; the
        // uncompressed size stands at 22 and 24.
        const size_t nameAt = at + (local ? 30 : 46), sizeAt = at + (local ? 22 : 24);
        if ((local || central) && nameAt + name.size() <= zip.size() &&
            std::memcmp(&zip[nameAt], name.data(), name.size()) == 0) {
            // ZIP numbers are little-endian, so these bytes read 0xF0000000 = 4026531840, the
            // number the error message must quote.
            zip[sizeAt] = 0, zip[sizeAt + 1] = 0, zip[sizeAt + 2] = 0, zip[sizeAt + 3] = 0xF0;
            ++patched;
        }
    }
    // One local and one central header. A count other than 2 would mean that the archive does not
    // hold the contradiction-free claim the test is about.
    ASSERT_EQ(patched, 2u);
    writeFileBytes(bomb, zip);
    EXPECT_EQ(PLX_LoadOpenRaster(bomb.c_str()), 0);
    EXPECT_NE(std::string(PLX_GetLastError()).find("claims 4026531840 bytes"), std::string::npos) << PLX_GetLastError();

    const std::string junk = path("junk.ora");
    // Starts with the signature of a local header, so looking at the first four bytes is not
    // enough to refuse it.
    writeFileBytes(junk, text("PK\x03\x04 this is no archive"));
    EXPECT_EQ(PLX_LoadOpenRaster(junk.c_str()), 0);
    EXPECT_EQ(PLX_LoadOpenRaster(path("missing.ora").c_str()), 0);
    EXPECT_EQ(PLX_LoadOpenRaster(nullptr), 0);

    // One comparison after all the refusals: a change made by any of them would remain visible
    // here, slot 0 included.
    const std::vector<SlotCopy> after = snapshot();
    for (int32_t n = 0; n < kSlotCount; ++n) {
        ASSERT_EQ(after[size_t(n)].present, before[size_t(n)].present) << n;
        EXPECT_TRUE(after[size_t(n)].pixels == before[size_t(n)].pixels) << n;
        EXPECT_EQ(after[size_t(n)].blendMode, before[size_t(n)].blendMode) << n;
    }
}

TEST_F(OpenRasterTest, SavingWithoutACanvasOrToABadPathFails) {
    canvas().width = canvas().height = 0;  // as the library starts
    EXPECT_EQ(PLX_SaveOpenRaster(path("x.ora").c_str()), 0);
    EXPECT_NE(std::string(PLX_GetLastError()).find("no canvas"), std::string::npos);
    buildStack();
    EXPECT_EQ(PLX_SaveOpenRaster(path("no/such/dir/x.ora").c_str()), 0);
    // Both saves above failed, so x.ora must not exist; an empty or partial file left by the first
    // one is not acceptable either.
    EXPECT_EQ(PLX_LoadOpenRaster(path("x.ora").c_str()), 0);
    // A failed save leaves an earlier file as it was.
    const std::string p = path("keep.ora");
    writeFileBytes(p, text("earlier"));
    // keep.ora is a regular file, so a path below it cannot be created, and the attempt must leave
    // its contents alone.
    EXPECT_EQ(PLX_SaveOpenRaster((p + "/sub").c_str()), 0);
    EXPECT_EQ(readFileBytes(p), text("earlier"));
}

TEST_F(OpenRasterTest, CompositeOpsRoundTripForEveryMode) {
    // Numbers without a name are skipped. For the others the way back must give the same number,
    // so no two named modes may share an operation: a new mode needs an operation of its own.
    for (int32_t mode = 0; mode < 76; ++mode) {
        if (!blendModeName(mode)) continue;
        EXPECT_EQ(ora::modeOfCompositeOp(ora::compositeOpOf(mode)), mode) << mode;
    }
    // Fixed spellings, because the loop above would also pass if both directions changed together,
    // and files already written would then be read differently.
    EXPECT_EQ(ora::compositeOpOf(13), "svg:soft-light");
    EXPECT_EQ(ora::compositeOpOf(73), "pollux:layer-mask");
    EXPECT_EQ(ora::modeOfCompositeOp("svg:dst-in"), 0);
}
}  // namespace
