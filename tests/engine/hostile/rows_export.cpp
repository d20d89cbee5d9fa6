// Sweep rows: AVI and GIF recordings, PDF documents, the scanner and OpenRaster files. Writers
// refuse every destination that is no regular file (a FIFO never blocks, a device or directory is
// left as it was), readers refuse every path that is no regular file, frames of the wrong size or
// without a recording write nothing, and no scanner is present (SANE looks at an empty folder).
#include <sys/stat.h>

#include <filesystem>

#include "sweep_more.h"

namespace hostile {

namespace {
// Bytes of a file (empty when there is none).
uintmax_t fileSize(const std::string &path) {
    // The error_code overload reports a missing file through e instead of throwing. On failure
    // file_size itself gives the largest uintmax_t, so the result is turned into 0; otherwise a
    // missing file would pass a "larger than" check.
    std::error_code e;
    const uintmax_t n = std::filesystem::file_size(path, e);
    return e ? 0 : n;
}

// A BMP of 48 x 48 made through the engine's own writer, for the AVI's file frames.
std::string canvasBmp(Sweep &s) {
    // The picture is made once per folder: a later call finds frame.bmp and returns its path
    // without writing again. With W and H at 48 the buffer holds 48 * 48 * 3 = 6912 bytes, a flat
    // grey.
    const std::string path = s.dir + "/frame.bmp";
    if (!exists(path)) {
        std::vector<uint8_t> rgb(size_t(W) * H * 3, 90);
        PLX_WriteToFileRGB24(rgb.data(), W, H, path.c_str(), ".bmp", 72);
        s.text("");
    }
    return path;
}

// An empty folder for SANE's configuration: no backend, no device, no network lookup.
std::string noScanners(const Sweep &s) {
    const std::string path = s.dir + "/sane";
    // The result is ignored on purpose of reuse: when the folder is already there, mkdir fails
    // with EEXIST and the path is just as good.
    mkdir(path.c_str(), 0700);
    return path;
}
}  // namespace

// Each row holds a function name, the rule it is held to, a short description and the calls to
// run. The engine functions take no handle, so an open recording, the PDF list and the scanner
// settings live on in the engine between calls; a row therefore closes or resets what it opened.
std::vector<Row> exportRows() {
    return {
        {"PLX_CreateAVI", Rule::Refuse, "bad destinations; null; frame durations at the ends of int32",
         [](Sweep &s) {
             for (const std::string &to : refusedDestinations(s)) {
                 // The open runs inside bounded because opening a FIFO for writing can wait for a
                 // reader that never comes. The frame and the close that follow then meet whatever
                 // state a refused open left behind.
                 bounded(
                     s, [&] { PLX_CreateAVI(to.c_str(), 40); }, "PLX_CreateAVI");
                 PLX_WriteAVI_RGB24(s.b(), W, H);
                 PLX_CloseAVI();
             }
             PLX_CreateAVI(nullptr, 40);
             PLX_CloseAVI();
             // One check after the loop covers the whole set of destinations, since nothing in
             // between puts them back.
             destinationsKept(s);
             // Durations no frame rate can have: the recording still opens and closes cleanly.
             const std::string out = s.dir + "/out.avi";
             // The four rounds reuse one file, so a recording that stayed open would get in the
             // way of the next. A duration of 0 matters most: a rate worked out as 1000 / ms would
             // divide by zero, and -1 would make it negative.
             for (int32_t ms : {kMin, -1, 0, kMax}) {
                 PLX_CreateAVI(out.c_str(), ms);
                 PLX_WriteAVI_RGB24(s.b(), W, H);
                 PLX_CloseAVI();
             }
             s.untouched();
         }},
        {"PLX_WriteAVI", Rule::Refuse, "bad sources, with and without a recording",
         [](Sweep &s) {
             // The first pass has no recording open, so a refusal may come before the path is even
             // looked at. The same sources are tried again below with a recording open, where the
             // path itself has to be refused.
             for (const char *path : s.badSources())
                 bounded(
                     s, [&] { PLX_WriteAVI(path); }, "PLX_WriteAVI");
             const std::string out = s.dir + "/out.avi";
             PLX_CreateAVI(out.c_str(), 40);
             for (const char *path : s.badSources())
                 bounded(
                     s, [&] { PLX_WriteAVI(path); }, "PLX_WriteAVI");
             PLX_WriteAVI(s.png.c_str());  // no BMP: nothing for this frame
             // One valid frame follows the refused ones, which shows that the recording is still
             // usable after them.
             const std::string bmp = canvasBmp(s);
             PLX_WriteAVI(bmp.c_str());
             PLX_CloseAVI();
             // Checked after the close, when the file is complete. fileSize gives 0 for a missing
             // file too, so this one comparison covers both a missing and an empty recording.
             EXPECT_TRUE(fileSize(out) > 0);
         }},
        {"PLX_WriteAVI_RGB24", Rule::Refuse, "no recording; null; sizes that differ from the canvas",
         [](Sweep &s) {
             PLX_WriteAVI_RGB24(s.b(), W, H);
             const std::string out = s.dir + "/out.avi";
             PLX_CreateAVI(out.c_str(), 40);
             PLX_WriteAVI_RGB24(nullptr, W, H);
             // Width and height are spoiled one at a time while the other stays right, so a check
             // on just one of them is noticed. 272 is a believable size that simply differs from
             // 48; the other values are out of range for a picture.
             for (int32_t side : {kMin, -1, 0, 272, kMax})
                 PLX_WriteAVI_RGB24(s.b(), side, H), PLX_WriteAVI_RGB24(s.b(), W, side);
             // The size is taken before the close, which may still add bytes to the file. That is
             // why the comparison below allows growth and rejects just a file that shrank.
             const uintmax_t before = fileSize(out);
             PLX_CloseAVI();
             EXPECT_GE(fileSize(out), before);
             s.untouched();
         }},
        {"PLX_CloseAVI", Rule::Store, "twice, and without a recording",
         [](Sweep &) { PLX_CloseAVI(), PLX_CloseAVI(); }},
        {"PLX_SetAVICompression", Rule::Refuse, "choices and qualities at the ends of int32",
         [](Sweep &s) {
             // The values sit outside the accepted choices 0 and 1, both of which return 1 further
             // down. Nothing is stated here about -1.
             for (int32_t choice : {kMin, -2, 2, kMax}) EXPECT_EQ(PLX_SetAVICompression(choice, 50), 0) << choice;
             for (int32_t quality : kInts) EXPECT_EQ(PLX_SetAVICompression(1, quality), 1) << quality;
             // A Motion-JPEG recording at a quality taken into range, then the default back.
             const std::string out = s.dir + "/out.avi";
             // The setting is made before the recording is created and outlives it, so the row
             // ends by choosing 0 again; later recordings would otherwise inherit this choice.
             PLX_SetAVICompression(1, kMax);
             PLX_CreateAVI(out.c_str(), 40);
             // The frame takes its size from canvas() instead of W and H, so it fits the canvas
             // that is current in this run.
             PLX_WriteAVI_RGB24(s.b(), canvas().width, canvas().height);
             PLX_CloseAVI();
             EXPECT_EQ(PLX_SetAVICompression(0, 0), 1);
             s.text("");
         }},

        {"PLX_CreateGIF", Rule::Refuse,
         "bad destinations; null; delays at the ends of int32; a palette of exactly 1024 bytes",
         [](Sweep &s) {
             for (const std::string &to : refusedDestinations(s)) {
                 bounded(
                     s, [&] { PLX_CreateGIF(to.c_str(), 100, nullptr); }, "PLX_CreateGIF");
                 // As with the AVI, a frame and a close follow the refused open, and the text is
                 // checked in the same round, before the next destination can change it.
                 PLX_WriteGIF_RGB24(s.b(), W, H);
                 PLX_CloseGIF();
                 s.text("");
             }
             PLX_CreateGIF(nullptr, 100, nullptr);
             PLX_CloseGIF();
             destinationsKept(s);
             s.text("");
             // The vector has exactly the size the engine may read, so reading even one byte more
             // leaves the allocation, where a memory checker can see it.
             const std::vector<uint8_t> palette(1024, 0x33);
             const std::string out = s.dir + "/out.gif";
             for (int32_t ms : {kMin, -1, 0, kMax}) {
                 PLX_CreateGIF(out.c_str(), ms, palette.data());
                 PLX_WriteGIF_RGB24(s.b(), canvas().width, canvas().height);
                 PLX_CloseGIF();
             }
             if (s.canvas) s.text("");
             s.text("");
             s.untouched();
         }},
        {"PLX_WriteGIF_RGB24", Rule::Refuse, "no GIF; null; sizes that differ from the canvas",
         [](Sweep &s) {
             PLX_WriteGIF_RGB24(s.b(), W, H);
             const std::string out = s.dir + "/out.gif";
             PLX_CreateGIF(out.c_str(), 100, nullptr);
             PLX_WriteGIF_RGB24(nullptr, W, H);
             // Ten calls with a GIF open: five bad widths beside the right height and five bad
             // heights beside the right width.
             for (int32_t side : {kMin, -1, 0, 272, kMax})
                 PLX_WriteGIF_RGB24(s.b(), side, H), PLX_WriteGIF_RGB24(s.b(), W, side);
             PLX_CloseGIF();
             s.untouched();
             s.text("");
         }},
        {"PLX_CloseGIF", Rule::Store, "twice, and without a GIF",
         [](Sweep &s) {
             PLX_CloseGIF(), PLX_CloseGIF();
             s.text("");
         }},

        {"PLX_I2PDF_Reset", Rule::Store, "twice",
         [](Sweep &) {
             EXPECT_EQ(PLX_I2PDF_Reset(), 1);
             // Resetting a list that is already empty still counts as success.
             EXPECT_EQ(PLX_I2PDF_Reset(), 1);
         }},
        {"PLX_I2PDF_AddImage", Rule::Refuse, "bad sources (0, not listed)",
         [](Sweep &s) {
             // The list belongs to the engine, so pictures left from earlier calls are dropped
             // first; one of them would give the PDF below a page.
             PLX_I2PDF_Reset();
             for (const char *path : s.badSources()) {
                 // The start value is neither 0 nor 1, so a call that did not run cannot pass for
                 // a refusal.
                 int32_t got = -1;
                 bounded(
                     s, [&] { got = PLX_I2PDF_AddImage(path); }, "PLX_I2PDF_AddImage");
                 EXPECT_EQ(got, 0) << (path ? path : "null");
             }
             // Nothing was listed, so there is no page to make.
             EXPECT_EQ(PLX_I2PDF_MakePDF((s.dir + "/out.pdf").c_str()), 0);
             PLX_I2PDF_Reset();
             s.text("");
         }},
        {"PLX_I2PDF_MakePDF", Rule::Refuse, "empty list; null and bad destinations (the pictures stay)",
         [](Sweep &s) {
             PLX_I2PDF_Reset();
             EXPECT_EQ(PLX_I2PDF_MakePDF((s.dir + "/out.pdf").c_str()), 0);
             std::vector<std::string> to = refusedDestinations(s);
             // The loop runs one round past the end, and that last round stands for the null
             // destination, which a std::string cannot hold. With five destinations, i goes from 0
             // to 5 and i = 5 passes null.
             for (size_t i = 0; i <= to.size(); ++i) {
                 const std::string picture = s.dir + "/page" + std::to_string(i) + ".png";
                 // The engine gets a copy, so s.png survives even if the picture is deleted. Each
                 // round needs a new name because copy_file fails when its target exists.
                 std::filesystem::copy_file(s.png, picture);
                 // This has to succeed before the refusal means anything: with an empty list the
                 // PDF gives 0 as well, as the check above shows, and the destination would not be
                 // tested.
                 ASSERT_EQ(PLX_I2PDF_AddImage(picture.c_str()), 1);
                 int32_t got = -1;
                 const char *path = i < to.size() ? to[i].c_str() : nullptr;
                 bounded(
                     s, [&] { got = PLX_I2PDF_MakePDF(path); }, "PLX_I2PDF_MakePDF");
                 EXPECT_EQ(got, 0) << (path ? path : "null");
                 EXPECT_TRUE(exists(picture)) << "a failed PDF deleted its picture";
                 // Without the reset the next round would start with this picture still listed
                 // beside its own.
                 PLX_I2PDF_Reset();
             }
             destinationsKept(s);
             s.text("");
         }},
        {"PLX_I2PDF_MakePDFSlideshow", Rule::Refuse, "empty list; null and bad destinations (the pictures stay)",
         [](Sweep &s) {
             PLX_I2PDF_Reset();
             EXPECT_EQ(PLX_I2PDF_MakePDFSlideshow((s.dir + "/out.pdf").c_str()), 0);
             std::vector<std::string> to = refusedDestinations(s);
             for (size_t i = 0; i <= to.size(); ++i) {
                 // The names differ from the "page" files of the row before, so copy_file does not
                 // meet a leftover in the same folder.
                 const std::string picture = s.dir + "/slide" + std::to_string(i) + ".png";
                 std::filesystem::copy_file(s.png, picture);
                 ASSERT_EQ(PLX_I2PDF_AddImage(picture.c_str()), 1);
                 int32_t got = -1;
                 const char *path = i < to.size() ? to[i].c_str() : nullptr;
                 bounded(
                     s, [&] { got = PLX_I2PDF_MakePDFSlideshow(path); }, "PLX_I2PDF_MakePDFSlideshow");
                 EXPECT_EQ(got, 0) << (path ? path : "null");
                 EXPECT_TRUE(exists(picture)) << "a failed PDF deleted its picture";
                 PLX_I2PDF_Reset();
             }
             destinationsKept(s);
             s.text("");
         }},

        {"PLX_IsTwain", Rule::Refuse, "no scanner",
         [](Sweep &s) {
             // The object is named so that it lives until the row ends. An unnamed temporary would
             // be destroyed at the end of this statement, before the scanner is asked.
             const EnvSet sane("SANE_CONFIG_DIR", noScanners(s));
             bounded(
                 s, [&] { EXPECT_EQ(PLX_IsTwain(), 0); }, "PLX_IsTwain");
             s.text("");
         }},
        {"PLX_TwainSelectSource", Rule::Refuse, "no scanner; a source with control characters",
         [](Sweep &s) {
             const EnvSet sane("SANE_CONFIG_DIR", noScanners(s));
             // An empty name, one in SANE's backend:device form, and one with a terminal escape
             // and shell syntax. Setting a source is separate from selecting it, so the refusal is
             // expected from the second call.
             for (const char *source : {"", "test:0", "\x01\x1b[2J\n;rm -rf x"}) {
                 PLX_TwainSetSource(source);
                 bounded(
                     s, [&] { EXPECT_EQ(PLX_TwainSelectSource(), 0); }, "PLX_TwainSelectSource");
             }
             // The source is kept between calls, so the last hostile name is taken back before the
             // row ends.
             PLX_TwainSetSource(nullptr);
             s.text("");
         }},
        {"PLX_TwainAcquire", Rule::Refuse, "no scanner; hostile options (0, the new-RGBA buffer untouched)",
         [](Sweep &s) {
             const EnvSet sane("SANE_CONFIG_DIR", noScanners(s));
             PLX_TwainSetSource(nullptr);
             // Option values are passed as text, so the smallest int32 arrives as a string that
             // still has to be converted or refused.
             PLX_TwainSetOption("resolution", "-2147483648");
             PLX_TwainSetOption("mode", "\x01\n");
             bounded(
                 s, [&] { EXPECT_EQ(PLX_TwainAcquire(), 0); }, "PLX_TwainAcquire");
             PLX_TwainSetSource("test:0");
             bounded(
                 s, [&] { EXPECT_EQ(PLX_TwainAcquire(), 0); }, "PLX_TwainAcquire");
             // This holds only if no buffer existed when the row began; a picture read added above
             // it would make the check fail without the scanner being at fault.
             EXPECT_EQ(exchangeState().newRGBA.pixels, nullptr);
             PLX_TwainSetSource(nullptr);
             PLX_TwainSetOption(nullptr, nullptr);
             s.text("");
         }},
        {"PLX_TwainSetSource", Rule::Store, "null, empty, 10000 characters, control characters",
         [](Sweep &s) {
             const std::string longName(10000, 'x');
             // The cast gives the list one element type; a bare nullptr beside const char pointers
             // would not deduce. longName must outlive the loop, since the list holds just its
             // pointer.
             for (const char *name : {(const char *)nullptr, "", longName.c_str(), "\x01\x1b[2J"})
                 PLX_TwainSetSource(name);
             PLX_TwainSetSource(nullptr);
             s.text("");
         }},
        {"PLX_TwainSetOption", Rule::Refuse, "null and empty names and values; more options than are kept",
         [](Sweep &s) {
             // A null name is the request to clear the options and succeeds whatever the value is.
             // An empty name or a null value is an error instead.
             EXPECT_EQ(PLX_TwainSetOption(nullptr, "x"), 1);
             EXPECT_EQ(PLX_TwainSetOption("", "x"), 0);
             EXPECT_EQ(PLX_TwainSetOption("mode", nullptr), 0);
             int32_t stored = 0;
             // The sum counts the accepted options, as success is 1 and refusal 0. The names
             // option0 to option199 are all different, so none merely replaces another. The exact
             // cap is left open: with room for 64, say, stored would end at 64.
             for (int i = 0; i < 200; ++i) stored += PLX_TwainSetOption(("option" + std::to_string(i)).c_str(), "1");
             EXPECT_LT(stored, 200) << "the options are capped";
             EXPECT_EQ(PLX_TwainSetOption(nullptr, nullptr), 1);
             s.text("");
         }},

        {"PLX_LoadOpenRaster", Rule::Refuse, "bad paths; a PNG that is no archive (0, the layers unchanged)",
         [](Sweep &s) {
             for (const char *path : s.badSources()) {
                 int32_t got = -1;
                 bounded(
                     s, [&] { got = PLX_LoadOpenRaster(path); }, "PLX_LoadOpenRaster");
                 EXPECT_EQ(got, 0) << (path ? path : "null");
                 textStarts("LoadOpenRaster: ", path ? path : "null");
             }
             // The PNG is a readable regular file, so it gets past the path checks and has to be
             // refused for its content.
             EXPECT_EQ(PLX_LoadOpenRaster(s.png.c_str()), 0);
             textStarts("LoadOpenRaster: ");
             // The layer is compared just when the run has a canvas.
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_GetOpenRasterInfo", Rule::Refuse, "bad paths; a PNG that is no archive (null)",
         [](Sweep &s) {
             for (const char *path : s.badSources()) {
                 // A pointer that is not null to start with, so the null expected below must come
                 // from the call itself.
                 const char *got = "unset";
                 bounded(
                     s, [&] { got = PLX_GetOpenRasterInfo(path); }, "PLX_GetOpenRasterInfo");
                 EXPECT_EQ(got, nullptr) << (path ? path : "null");
                 textStarts("GetOpenRasterInfo: ", path ? path : "null");
             }
             EXPECT_EQ(PLX_GetOpenRasterInfo(s.png.c_str()), nullptr);
             textStarts("GetOpenRasterInfo: ");
         }},
        {"PLX_SaveOpenRaster", Rule::Refuse, "null and bad destinations (0, left as they were)",
         [](Sweep &s) {
             for (const std::string &to : refusedDestinations(s)) {
                 int32_t got = -1;
                 bounded(
                     s, [&] { got = PLX_SaveOpenRaster(to.c_str()); }, "PLX_SaveOpenRaster");
                 EXPECT_EQ(got, 0) << to;
                 textStarts("SaveOpenRaster: ", to.c_str());
             }
             // Null is tried outside bounded, as there is no file to open and so nothing to wait
             // for.
             EXPECT_EQ(PLX_SaveOpenRaster(nullptr), 0);
             textStarts("SaveOpenRaster: ");
             destinationsKept(s);
             if (s.canvas) s.layerUnchanged();
         }},
    };
}

}  // namespace hostile
