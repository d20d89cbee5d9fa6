// Sweep rows: drawing and selection tools, text, and image brushes. Points and rectangles outside
// the canvas paint nothing, unknown mode names do nothing, font records are read as exactly 60
// bytes, and image-brush pictures larger than the largest brush size are ignored.
#include <array>
#include <cmath>
#include <limits>

#include "sweep_more.h"

namespace hostile {

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Points off the 48 x 48 canvas in every direction.
const std::vector<std::pair<int32_t, int32_t>> kOffCanvas = {
    {-1, 0}, {0, -1}, {W, 0}, {0, H}, {272, 272}, {kMin, kMin}, {kMax, kMax}, {kMin, kMax}, {100000, -100000}};

// Rectangles wholly off the canvas, corners at the ends of int32 included.
const std::vector<std::array<int32_t, 4>> kOffRects = {
    {kMin, kMin, -1, -1}, {W, 0, kMax, H}, {0, H + 1, W, kMax}, {272, 272, 100000, 100000}, {kMax, kMax, kMax, kMax}};

// A font record of exactly 60 bytes: height, width, escapement, orientation, weight, then the
// flags and a 32-byte face name with no terminating zero.
std::vector<uint8_t> fontRecord(int32_t height, int32_t weight, char faceFill) {
    // The vector holds exactly 60 bytes, so a memory checker can notice a reader that runs past
    // the record.
    std::vector<uint8_t> record(60, 0);
    std::memcpy(record.data(), &height, 4);
    // Weight is the fifth 4-byte field, hence offset 4 * 4 = 16. Copying bytes avoids writing an
    // int32 through a cast pointer.
    std::memcpy(record.data() + 16, &weight, 4);
    // The name takes bytes 28 to 59, which is 32 bytes. A non-zero fill leaves no terminator,
    // while a fill of 0 gives an empty name.
    std::fill(record.begin() + 28, record.end(), uint8_t(faceFill));
    record[20] = 0xFF;  // italic set to a value other than 1
    return record;
}
}  // namespace

// Within a row the order of calls matters: those that must change nothing run first, then the
// layer or buffer is checked, and only then come calls that may paint. Moving a painting call
// above the check would make it fail for the wrong reason.
std::vector<Row> toolRows() {
    return {
        {"PLX_IPLFloodFill", Rule::Refuse, "points off the canvas; tolerances outside 0..50000; null and unknown modes",
         [](Sweep &s) {
             for (auto [x, y] : kOffCanvas) PLX_IPLFloodFill(kMax, kMin, -1, x, y, 100, "Paint Connected");
             // The point (4, 4) and the mode are good, so only the tolerance is wrong; 50001 is
             // the first value above the range.
             for (int32_t tolerance : {kMin, -1, 50001, kMax})
                 PLX_IPLFloodFill(1, 2, 3, 4, 4, tolerance, "Paint Connected");
             // "Paint" is only the start of a real mode and "paint connected" differs from one
             // only in case, so names have to match whole and exactly.
             for (const char *mode : {(const char *)nullptr, "", "Paint", "paint connected", "\x01\n"})
                 PLX_IPLFloodFill(1, 2, 3, 4, 4, 100, mode);
             // This has to stay above the next loop, whose valid modes and point may paint.
             if (s.canvas) s.layerUnchanged();
             // Every mode at a real point, colours at the ends of int32 (kept to 8 bits).
             for (const char *mode : {"Paint Non-connected", "Erase Non-connected", "Paint Connected",
                                      "Erase Connected", "Paint Alpha Connected", "Paint Alpha Non-Connected"})
                 PLX_IPLFloodFill(kMin, kMax, -1, 47, 47, 50000, mode);
             s.text("");
         }},
        {"PLX_ColorRGBA32FromFloodMask", Rule::Caller, "null buffer or mask; colours at the ends of int32",
         [](Sweep &s) {
             std::vector<uint8_t> mask(size_t(W) * H, 1);
             PLX_ColorRGBA32FromFloodMask(nullptr, mask.data(), 1, 2, 3, 4);
             // The real buffer is paired with a null mask here, which is what gives the untouched
             // check below something to prove.
             PLX_ColorRGBA32FromFloodMask(s.b(), nullptr, 1, 2, 3, 4);
             s.untouched();
             // A canvas-sized buffer of exactly its bytes.
             std::vector<uint8_t> exact(size_t(canvas().width) * size_t(canvas().height) * 4, 0);
             // The mask has one byte per pixel against four in the colour buffer: 2304 and 9216
             // bytes for a 48 x 48 canvas. Being exact, neither leaves slack to hide an overrun.
             std::vector<uint8_t> flood(size_t(canvas().width) * size_t(canvas().height), 1);
             PLX_ColorRGBA32FromFloodMask(exact.data(), flood.data(), kMin, kMax, -1, 256);
             s.text("");
         }},
        {"PLX_IPLRectangle", Rule::Clamp, "rectangles off the canvas (nothing painted); opacities at the ends of int32",
         [](Sweep &s) {
             // Opacity is an ordinary 100, so an unchanged layer has to come from clipping and not
             // from a fill too faint to see.
             for (auto r : kOffRects) PLX_IPLRectangle(1, 2, 3, r[0], r[1], r[2], r[3], 100);
             if (s.canvas) s.layerUnchanged();
             // The box spans all of int32. Its width, kMax - kMin, is 4294967295 and does not fit
             // in int32, so corners need clipping, or widening, before they are subtracted.
             for (int32_t opacity : kInts) PLX_IPLRectangle(kMin, kMax, 0, kMin, kMin, kMax, kMax, opacity);
             s.text("");
         }},
        {"PLX_IPLEllipse", Rule::Clamp,
         "ellipses off the canvas (nothing painted); boxes and opacities at the ends of int32",
         [](Sweep &s) {
             for (auto r : kOffRects) PLX_IPLEllipse(1, 2, 3, r[0], r[1], r[2], r[3], 100);
             if (s.canvas) s.layerUnchanged();
             for (int32_t opacity : kInts) PLX_IPLEllipse(kMin, kMax, 0, kMin, kMin, kMax, kMax, opacity);
             // Equal corners give a width and height of 0 by subtraction, where a formula that
             // divides by the radius would divide by zero.
             PLX_IPLEllipse(1, 2, 3, 10, 10, 10, 10, 100);
             s.text("");
         }},
        {"PLX_IPLGradient", Rule::Clamp, "colour counts and ends at the ends of int32; null and unknown kinds",
         [](Sweep &s) {
             // Each call passes just twelve colour numbers, so counts of 5 and kMax ask for more
             // colours than it supplies, and negative counts ask for fewer than none.
             for (int32_t count : {kMin, -1, 0, 1, 2, 4, 5, kMax})
                 for (const char *kind : {(const char *)nullptr, "Linear", "Radial", "\x01"}) {
                     PLX_IPLGradient(kMin, kMax, -1, 256, 0, 0, 1, 2, 3, 4, 5, 6, count, 0, 0, W, H, kind);
                     PLX_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, count, kMin, kMin, kMax, kMax, kind);
                     // Start and end are the same point, so the gradient line has length 0 and
                     // cannot be used as a divisor.
                     PLX_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, count, 5, 5, 5, 5, kind);
                 }
             s.text("");
         }},
        {"PLX_IPLMaskEllipse", Rule::Clamp,
         "boxes, strengths and stencils at the ends of int32; null and unknown combine modes",
         [](Sweep &s) {
             for (const char *mode : {(const char *)nullptr, "", "Add", "Subtract", "Replace", "add"})
                 for (int32_t v : {kMin, -1, 0, 1, kMax}) {
                     // One value is used for both strength and stencil, so the two reach their
                     // extremes together under every combine mode, known or not.
                     PLX_IPLMaskEllipse(kMin, kMin, kMax, kMax, v, v, mode);
                     PLX_IPLMaskEllipse(272, 272, 100000, 100000, v, v, mode);
                 }
             // Rendering with the mask shown makes the display code read what the calls above left
             // in the mask. The target has 3 bytes per pixel, so a row is W * 3 bytes. The switch
             // is then put back to 0.
             PLX_SetViewSize(W, H);
             PLX_DisplayMask(1);
             PLX_Render(s.b(), W * 3, 0, 0, W, H);
             PLX_DisplayMask(0);
             s.text("");
         }},
        {"PLX_IPLMaskRectangle", Rule::Clamp,
         "rectangles, strengths and stencils at the ends of int32; null and unknown combine modes",
         [](Sweep &s) {
             for (const char *mode : {(const char *)nullptr, "", "Add", "Subtract", "Replace", "\x01"})
                 for (int32_t v : {kMin, -1, 0, 1, kMax}) {
                     // The corners come in reverse order, the larger first, so right minus left is
                     // negative and also overflows int32.
                     PLX_IPLMaskRectangle(kMax, kMax, kMin, kMin, v, v, mode);
                     PLX_IPLMaskRectangle(-100, -100, -1, -1, v, v, mode);
                 }
             s.text("");
         }},
        {"PLX_IPLMaskWand", Rule::Refuse, "points off the canvas; tolerances outside the range; null and unknown modes",
         [](Sweep &s) {
             for (auto [x, y] : kOffCanvas) PLX_IPLMaskWand(x, y, 100, 100, "Connected");
             // Here the point and mode are valid, which leaves the tolerance as the only reason to
             // refuse.
             for (int32_t tolerance : {kMin, -1, 50001, kMax}) PLX_IPLMaskWand(4, 4, tolerance, 100, "Connected");
             for (const char *mode : {(const char *)nullptr, "", "connected", "\x01"})
                 PLX_IPLMaskWand(4, 4, 100, 100, mode);
             // Each mode runs at two opposite corners of the canvas, where a search for neighbours
             // meets the edge at once, and with the tolerance at both ends of its range, 50000 and
             // 0.
             for (const char *mode : {"Non-connected", "Connected", "Color Range", "Luminance Range", "Hue Range",
                                      "HSL Range", "Alpha Connected", "Alpha Non-connected"})
                 PLX_IPLMaskWand(0, 0, 50000, kMin, mode), PLX_IPLMaskWand(47, 47, 0, kMax, mode);
             s.text("");
         }},
        {"PLX_IPLText", Rule::Clamp, "null, long, broken UTF-8 and control texts; positions at the ends of int32",
         [](Sweep &s) {
             // The array below keeps a pointer into this string, so it has to stay alive and
             // unchanged until the last call.
             const std::string longText(5000, 'W');
             // Several texts stop in the middle of a character. The byte e2 announces three bytes
             // but only two are there, so a decoder that trusts the lead byte would take the
             // terminating zero as the third and read on past the end.
             const char *texts[] = {
                 nullptr, "", "\xff\xfe\xc3", "\xe2\x82", "\xf0\x9f\x98", "a\x01\x1b[2J\n\tb", longText.c_str()};
             for (const char *text : texts) PLX_IPLText(kMin, kMax, -1, 4, 20, 0, 0, 0, 0, text, kMax);
             if (s.canvas) PLX_IPLAllocSrcBuffer32();
             // Seven texts at nine points make 63 calls, now with the source buffer allocated if
             // there is a canvas; the round above ran before that.
             for (const char *text : texts)
                 for (auto [x, y] : kOffCanvas) PLX_IPLText(1, 2, 3, x, y, kMin, kMax, 0, 0, text, 1);
             for (const char *text : texts) PLX_IPLText(1, 2, 3, 4, 20, 0, 0, 0, 0, text, 0);
             s.text("");
         }},
        {"PLX_SetFontRecord", Rule::Store,
         "which outside 0..1; null; records of exactly 60 bytes with extreme sizes and no name end",
         [](Sweep &s) {
             const std::vector<uint8_t> plain = fontRecord(-12, 400, 0);
             // The record is well formed, so only the slot number is wrong; 2 is the first one
             // past the valid pair 0 and 1.
             for (int32_t which : {kMin, -1, 2, 272, kMax}) PLX_SetFontRecord(which, plain.data());
             PLX_SetFontRecord(0, nullptr);
             PLX_SetFontRecord(1, nullptr);
             if (s.canvas) PLX_IPLAllocSrcBuffer32();
             for (int32_t height : {kMin, -100000, 0, 100000, kMax})
                 for (int32_t weight : {kMin, 0, kMax})
                     for (char face : {'\0', 'Z', '\x01'}) {
                         // The record lives for one round of the loop, so the text is drawn while
                         // it still exists.
                         const std::vector<uint8_t> record = fontRecord(height, weight, face);
                         PLX_SetFontRecord(0, record.data());
                         PLX_IPLText(1, 2, 3, 2, 30, 0, 0, 0, 0, "Ag", 0);
                     }
             PLX_SetFontRecord(0, nullptr);
             s.text("");
         }},
        {"PLX_ChooseFont", Rule::Store, "a face name with no end and a missing face (0); the empty record",
         [](Sweep &s) {
             const std::vector<uint8_t> missing = fontRecord(kMin, kMax, 'Q');
             PLX_SetFontRecord(0, missing.data());
             PLX_ChooseFont();
             // Passing null switches to the empty record, for which the chooser has to answer with
             // something other than 0.
             PLX_SetFontRecord(0, nullptr);
             EXPECT_NE(PLX_ChooseFont(), 0);
             s.text("");
         }},
        {"PLX_ChooseTextBrushFont", Rule::Store, "a face name with no end and a missing face (0); the empty record",
         [](Sweep &s) {
             // The text brush reads slot 1 where PLX_ChooseFont reads slot 0. Height and weight
             // also swap ends compared with the row above.
             const std::vector<uint8_t> missing = fontRecord(kMax, kMin, '\x7f');
             PLX_SetFontRecord(1, missing.data());
             PLX_ChooseTextBrushFont();
             PLX_SetFontRecord(1, nullptr);
             EXPECT_NE(PLX_ChooseTextBrushFont(), 0);
             s.text("");
         }},
        {"PLX_BuildTextBrushClips", Rule::Refuse,
         "null and empty texts and folders; missing folders; a FIFO where a clip goes",
         [](Sweep &s) {
             PLX_BuildTextBrushClips(1, 2, 3, nullptr, s.dir.c_str());
             PLX_BuildTextBrushClips(1, 2, 3, "", s.dir.c_str());
             // Null or empty text with a good folder leaves no error text, unlike the bad folders
             // that follow, so it is checked before they run.
             s.text("");
             for (const char *folder : {(const char *)nullptr, ""}) {
                 PLX_BuildTextBrushClips(1, 2, 3, "ab", folder);
                 s.text("BuildTextBrushClips Excpt");
             }
             const std::string missing = s.dir + "/no-such-folder";
             PLX_BuildTextBrushClips(kMin, kMax, -1, "ab", missing.c_str());
             // A missing folder must be reported, not created.
             EXPECT_FALSE(exists(missing));
             s.text("BuildTextBrushClips Excpt");
             // The first clip's name is taken by a FIFO: the call neither blocks nor writes into it.
             const std::string folder = s.dir + "/clips";
             // The ASSERT forms leave the row at once, because the steps below mean nothing
             // without the folder and the FIFO in it.
             ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
             const std::string clip = folder + "/clip0.png";
             ASSERT_EQ(mkfifo(clip.c_str(), 0600), 0);
             // A copy of the sweep names the clip as its FIFO, so bounded works with the one this
             // call can meet, while the row's own sweep keeps its original.
             Sweep fifoAtClip = s;
             fifoAtClip.fifo = clip;
             bounded(
                 fifoAtClip, [&] { PLX_BuildTextBrushClips(1, 2, 3, "ab", folder.c_str()); },
                 "PLX_BuildTextBrushClips");
             struct stat info {};
             // lstat does not follow links, so this shows that the name itself is still a FIFO and
             // was not replaced by a picture file.
             EXPECT_TRUE(lstat(clip.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
             s.text("BuildTextBrushClips Excpt");
         }},

        {"PLX_LoadImageBrush", Rule::Refuse, "bad paths; a picture larger than the largest brush (ignored)",
         [](Sweep &s) {
             for (const char *path : s.badSources())
                 bounded(
                     s, [&] { PLX_LoadImageBrush(path); }, "PLX_LoadImageBrush");
             PLX_LoadImageBrush(s.bigPng.c_str());
             // This proves the picture was ignored only if no brush image was set before the row
             // began.
             EXPECT_EQ(imageBrushState().brushImage, nullptr);
             s.text("");
         }},
        {"PLX_LoadImageBrushArray", Rule::Refuse, "bad paths; a strip taller than the largest brush (ignored)",
         [](Sweep &s) {
             for (const char *path : s.badSources())
                 bounded(
                     s, [&] { PLX_LoadImageBrushArray(path); }, "PLX_LoadImageBrushArray");
             PLX_LoadImageBrushArray(s.bigPng.c_str());
             EXPECT_EQ(imageBrushState().brushStrip, nullptr);
             s.text("");
         }},
        {"PLX_LoadImageBrushFromRGBA32", Rule::Caller, "null; zero, negative and huge sizes (ignored)",
         [](Sweep &s) {
             PLX_LoadImageBrushFromRGBA32(nullptr, 8, 8);
             // Each bad side is tried as width and as height beside a valid 8, twelve calls in
             // all. The check below covers them together, so 33 must be turned away just as kMax
             // is.
             for (int32_t side : {kMin, -1, 0, 33, 1001, kMax})
                 PLX_LoadImageBrushFromRGBA32(s.b(), side, 8), PLX_LoadImageBrushFromRGBA32(s.b(), 8, side);
             EXPECT_EQ(imageBrushState().brushImage, nullptr);
             s.untouched();
             s.text("");
         }},
        {"PLX_SizeImageBrush", Rule::Refuse, "no image brush; brush sizes at the ends of int32",
         [](Sweep &s) {
             PLX_SizeImageBrush();
             PLX_FillImageBrush(1, 2, 3);
             // PLX_SizeImageBrush takes no argument and works from the size set just before it, so
             // the two calls have to stay in this order.
             for (int32_t size : kInts) PLX_SetSize(size), PLX_SizeImageBrush();
             s.text("");
         }},
        {"PLX_RotateImageBrush", Rule::Clamp, "no image brush; angles at the ends of int32",
         [](Sweep &s) {
             for (int32_t angle : kInts) PLX_RotateImageBrush(angle);
             PLX_FillImageBrush(1, 2, 3);
             PLX_SizeImageBrush();
             // Each rotation is followed at once by a copy, so the rotated image is read for every
             // angle and not just the last.
             for (int32_t angle : kInts) PLX_RotateImageBrush(angle), PLX_CopyFromImageBrushRotate(0);
             s.text("");
         }},
        {"PLX_CopyFromImageBrush", Rule::Clamp, "no image brush or blend buffer; strengths at the ends of int32",
         [](Sweep &s) {
             for (int32_t strength : kInts) PLX_CopyFromImageBrush(strength);
             PLX_FillImageBrush(1, 2, 3);
             // The strengths are repeated for each buffer number, including those that name no
             // buffer, now that a brush image exists.
             for (int32_t buffer : {kMin, -1, 0, 1, kMax}) {
                 PLX_SelectBlendBuffer(buffer);
                 for (int32_t strength : kInts) PLX_CopyFromImageBrush(strength);
             }
             s.text("");
         }},
        {"PLX_CopyFromImageBrushArray", Rule::Clamp,
         "NaN, infinities and positions outside 0..1, with and without a strip",
         [](Sweep &s) {
             // NaN compares false with everything, so a clamp built on < and > can let it through.
             // With three frames, 0.999999 * 3 falls in frame 2, the last, but 1.0 * 3 gives 3,
             // one past it.
             const float positions[] = {kNaN, kInf, -kInf, -1.0f, 1.0f, 1e30f, 0.999999f};
             for (float p : positions) PLX_CopyFromImageBrushArray(p);
             // A strip of 8 x 8 frames; then a brush image of another size.
             std::vector<uint8_t> strip(size_t(24) * 8 * 4, 0x40);
             const std::string path = s.dir + "/strip.png";
             // The strip is 24 pixels wide, three frames of 8. If writing it fails the row stops,
             // since the rounds below would otherwise run with no strip.
             ASSERT_NE(PLX_WriteToFileRGBA32(strip.data(), 24, 8, path.c_str(), ".png", 72), 0);
             PLX_LoadImageBrushArray(path.c_str());
             for (float p : positions) PLX_CopyFromImageBrushArray(p);
             // At size 30 the brush image and the strip disagree: 30 x 30 is 900 pixels and a
             // frame is 64, so a copy has to respect both sizes.
             PLX_SetSize(30);
             PLX_FillImageBrush(1, 2, 3);
             for (float p : positions) PLX_CopyFromImageBrushArray(p);
             s.text("");
         }},
        {"PLX_CopyFromImageBrushRotate", Rule::Clamp, "nothing rotated; strengths at the ends of int32",
         [](Sweep &s) {
             for (int32_t strength : kInts) PLX_CopyFromImageBrushRotate(strength);
             s.text("");
         }},
        {"PLX_CopyToImageBrush", Rule::Refuse, "no blend buffer; brush sizes at the ends of int32",
         [](Sweep &s) {
             for (int32_t size : kInts) PLX_SetSize(size), PLX_CopyToImageBrush();
             s.text("");
         }},
        {"PLX_FillImageBrush", Rule::Clamp, "colours at the ends of int32 (kept to 8 bits); brush sizes at the ends",
         [](Sweep &s) {
             // Kept to 8 bits, kMin becomes 0 while kMax and -1 both become 255.
             for (int32_t size : kInts) PLX_SetSize(size), PLX_FillImageBrush(kMin, kMax, -1);
             s.text("");
         }},
        {"PLX_ColorImageBrush", Rule::Clamp, "colours at the ends of int32, with and without an image brush",
         [](Sweep &s) {
             PLX_ColorImageBrush(kMin, kMax, -1);
             PLX_FillImageBrush(1, 2, 3);
             PLX_ColorImageBrush(kMax, kMin, 256);
             s.text("");
         }},
        {"PLX_SaveImageBrush", Rule::Refuse, "no image brush; null and bad destinations (left as they were)",
         [](Sweep &s) {
             const std::string fresh = s.dir + "/no-brush.png";
             // A brush may already exist when the row starts, so this is read before saving, and a
             // file is expected exactly when there was an image to write.
             const bool none = !imageBrushState().brushImage;
             PLX_SaveImageBrush(fresh.c_str());
             EXPECT_EQ(exists(fresh), !none);
             PLX_FillImageBrush(1, 2, 3);
             // From here on a brush exists, so a refusal can only come from the destination.
             PLX_SaveImageBrush(nullptr);
             for (const std::string &to : refusedDestinations(s)) {
                 bounded(
                     s, [&] { PLX_SaveImageBrush(to.c_str()); }, "PLX_SaveImageBrush");
                 // The error text has to name the destination just tried, so it is checked inside
                 // the loop, after each save.
                 if (s.canvas) s.text("SaveImageBrush Excpt", to.c_str());
             }
             destinationsKept(s);
             s.text("");
         }},
    };
}

}  // namespace hostile
