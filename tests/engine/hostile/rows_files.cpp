// Sweep rows: picture files and the new-RGBA buffer. Every path a reader cannot use (null, empty,
// missing, a directory, a FIFO, a name with control characters) gives the reader's result and
// text at once; a FIFO never blocks.
#include <sys/stat.h>

#include "sweep.h"

namespace hostile {

namespace {
// Each bad source through a reader: the stated result and text, and no wait on the FIFO.
template <class Read>
void everyBadSource(Sweep &s, const char *name, int32_t result, const char *text, Read read) {
    // The reader is handed the path alone; callers bind further arguments, such as a buffer and a
    // size, in their lambda. The text is checked inside the loop because the next read may replace
    // it.
    for (const char *path : s.badSources()) {
        // Differs from both results the callers state, 0 and 72, so a read that did not run is
        // noticed.
        int32_t got = -12345;
        returnsWithoutBlocking(
            s.fifo, [&] { got = read(path); }, name);
        EXPECT_EQ(got, result) << (path ? path : "null");
        s.text(text, path ? path : "null");
    }
    // One check at the end covers the whole loop, including readers that were given s.b() as their
    // destination.
    s.untouched();
}

// Every destination a writer must refuse: empty, a directory, a FIFO, a device, a missing folder.
std::vector<std::string> badDestinations(const Sweep &s) {
    // /dev/null is the telling entry: opening it for writing normally succeeds, so it has to be
    // refused for its type, while the missing folder fails at the open. Null cannot be held in a
    // std::string, so rows try it on their own.
    return {"", s.dir, s.fifo, "/dev/null", s.dir + "/no-such-folder/out.png"};
}

bool isRegularFile(const std::string &path) {
    struct stat info {};
    // stat looks at the type without opening the file, so it does not wait on a FIFO. A path that
    // does not exist gives false too, and a symbolic link is judged by its target.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

// The rows share one new-RGBA buffer inside the engine. A row that depends on it therefore first
// reads a picture or deletes the buffer, so that it does not rest on what ran before.
std::vector<Row> fileRows() {
    return {
        {"PLX_ReadFromFile", Rule::Refuse, "bad paths",
         [](Sweep &s) {
             everyBadSource(s, "PLX_ReadFromFile", 0, "ReadFromFile Excpt",
                            [](const char *p) { return PLX_ReadFromFile(p); });
         }},
        {"PLX_ReadFromFileRAW", Rule::Refuse, "bad paths",
         [](Sweep &s) {
             everyBadSource(s, "PLX_ReadFromFileRAW", 0, "ReadFromFileRAW Excpt",
                            [](const char *p) { return PLX_ReadFromFileRAW(p); });
         }},
        {"PLX_ImportFromFile", Rule::Refuse, "bad paths",
         [](Sweep &s) {
             // The text expected here is that of PLX_ReadFromFileRAW, not one with this function's
             // own name; the _OLD row below expects the same.
             everyBadSource(s, "PLX_ImportFromFile", 0, "ReadFromFileRAW Excpt",
                            [](const char *p) { return PLX_ImportFromFile(p); });
         }},
        {"PLX_ReadFromFileRAW_OLD", Rule::Refuse, "bad paths",
         [](Sweep &s) {
             everyBadSource(s, "PLX_ReadFromFileRAW_OLD", 0, "ReadFromFileRAW Excpt",
                            [](const char *p) { return PLX_ReadFromFileRAW_OLD(p); });
         }},
        {"PLX_ReadFromFileRGB24", Rule::Refuse, "bad paths; null destination; sizes that differ",
         [](Sweep &s) {
             // 8 x 8 is the true size of s.png, but what matters here is the path, the one bad
             // argument in these calls.
             everyBadSource(s, "PLX_ReadFromFileRGB24", 0, "ReadFromFile Excpt",
                            [&](const char *p) { return PLX_ReadFromFileRGB24(s.b(), 8, 8, p); });
             EXPECT_EQ(PLX_ReadFromFileRGB24(nullptr, 8, 8, s.png.c_str()), 0);
             s.text("ReadFromFile Excpt");
             // Just the width varies. 9 is the closest miss: one more than the picture's 8, so a
             // reader that trusted the caller would take each row to be 27 bytes instead of 24.
             for (int32_t side : {kMin, -1, 0, 9, kMax}) {
                 EXPECT_EQ(PLX_ReadFromFileRGB24(s.b(), side, 8, s.png.c_str()), 0);
                 s.text("ReadFromFile Excpt");
             }
             s.untouched();
         }},
        {"PLX_ReadFromFileRGBA32", Rule::Refuse, "bad paths; null destination; sizes that differ",
         [](Sweep &s) {
             everyBadSource(s, "PLX_ReadFromFileRGBA32", 0, "ReadFromFile Excpt",
                            [&](const char *p) { return PLX_ReadFromFileRGBA32(s.b(), 8, 8, p); });
             EXPECT_EQ(PLX_ReadFromFileRGBA32(nullptr, 8, 8, s.png.c_str()), 0);
             s.text("ReadFromFile Excpt");
             // Both sizes are wrong at once, and their product does not fit in 32 bits, so the
             // comparison with the picture must not depend on multiplying them first.
             EXPECT_EQ(PLX_ReadFromFileRGBA32(s.b(), kMax, kMin, s.png.c_str()), 0);
             s.text("ReadFromFile Excpt");
             s.untouched();
         }},
        {"PLX_GetDPIFromFile", Rule::Refuse, "bad paths (72)",
         [](Sweep &s) {
             // The failure result is a usable resolution instead of 0, so a caller that ignores
             // the text can still calculate with it.
             everyBadSource(s, "PLX_GetDPIFromFile", 72, "GetDPIFromFile Excpt",
                            [](const char *p) { return PLX_GetDPIFromFile(p); });
         }},
        {"PLX_GetWidthFromPNG", Rule::Refuse, "bad paths; a file that is no PNG",
         [](Sweep &s) {
             everyBadSource(s, "PLX_GetWidthFromPNG", 0, "GetWidthFromPNG Excpt",
                            [](const char *p) { return PLX_GetWidthFromPNG(p); });
             // The good file shows that the zeros above come from the bad paths and not from a
             // reader that gives 0 for everything.
             EXPECT_EQ(PLX_GetWidthFromPNG(s.png.c_str()), 8);
             s.text("");
         }},
        {"PLX_GetHeightFromPNG", Rule::Refuse, "bad paths",
         [](Sweep &s) {
             everyBadSource(s, "PLX_GetHeightFromPNG", 0, "GetHeightFromPNG Excpt",
                            [](const char *p) { return PLX_GetHeightFromPNG(p); });
         }},
        {"PLX_GetNewRGBAWidth", Rule::Store, "after failed reads (the last size stays)",
         [](Sweep &s) {
             // The good read sets the size to 8, and the failed read on the FIFO must not clear
             // it. ASSERT stops the row here if there is no size to keep.
             ASSERT_EQ(PLX_ReadFromFile(s.png.c_str()), 1);
             PLX_ReadFromFile(s.fifo.c_str());
             EXPECT_EQ(PLX_GetNewRGBAWidth(), 8);
             // The failed read may leave its text behind, so it is cleared before the next row
             // looks at the text.
             PLX_SetLastError("");
         }},
        {"PLX_GetNewRGBAHeight", Rule::Store, "no buffer",
         [](Sweep &) {
             PLX_DeleteNewRGBA();
             // The value is not checked; with no buffer the call just has to return.
             PLX_GetNewRGBAHeight();
         }},
        {"PLX_IsNewRGBA32Transparent", Rule::Refuse, "no buffer",
         [](Sweep &) {
             PLX_DeleteNewRGBA();
             // With no buffer there are no pixels to look at, and the answer has to be 0 without
             // reading through a null pointer.
             EXPECT_EQ(PLX_IsNewRGBA32Transparent(), 0);
         }},
        {"PLX_SetInNewRGBA", Rule::Clamp, "a picture larger than the canvas; no buffer",
         [](Sweep &s) {
             PLX_DeleteNewRGBA();
             PLX_SetInNewRGBA();
             // The picture is larger than the canvas, so copying it by its own width and height
             // would run past the canvas rows. The read is asserted, since otherwise this would
             // repeat the case without a buffer.
             ASSERT_EQ(PLX_ReadFromFile(s.bigPng.c_str()), 1);
             PLX_SetInNewRGBA();
             s.text("");
         }},
        {"PLX_GetNewRGBA32", Rule::Caller, "null; no buffer",
         [](Sweep &s) {
             // Null comes before the delete, so a buffer left by an earlier read can still be
             // there and the null destination is what stops the copy. After the delete the
             // destination is good, but there is nothing to copy.
             PLX_GetNewRGBA32(nullptr);
             PLX_DeleteNewRGBA();
             PLX_GetNewRGBA32(s.b());
             s.untouched();
         }},
        {"PLX_GetNewRGBA24", Rule::Caller, "null; no buffer",
         [](Sweep &s) {
             PLX_GetNewRGBA24(nullptr);
             PLX_DeleteNewRGBA();
             // With the buffer gone, the destination must keep its bytes instead of receiving a
             // picture of a stale size.
             PLX_GetNewRGBA24(s.b());
             s.untouched();
         }},
        {"PLX_GetNewBGR24", Rule::Refuse, "short row steps; null",
         [](Sweep &s) {
             ASSERT_EQ(PLX_ReadFromFile(s.png.c_str()), 1);
             // A row of s.png takes 8 * 3 = 24 bytes. With a shorter step the rows would overlap
             // in the destination, so the call is refused with a text.
             for (int32_t step : kShortSteps) {
                 PLX_GetNewBGR24(s.b(), step);
                 s.text("GetNewBGR24 Excpt");
             }
             // 24 is the right step for this picture, which leaves the null destination as the one
             // bad argument.
             PLX_GetNewBGR24(nullptr, 24);
             s.untouched();
         }},
        {"PLX_GetResizedNewRGBA24", Rule::Refuse, "zero, negative and huge sizes; null",
         [](Sweep &s) {
             ASSERT_EQ(PLX_ReadFromFile(s.png.c_str()), 1);
             PLX_GetResizedNewRGBA24(nullptr, 4, 4);
             // A picture is loaded by now, so these sizes are not refused merely for want of a
             // source.
             for (int32_t side : {kMin, -1, 0}) PLX_GetResizedNewRGBA24(s.b(), side, 4);
             s.text("");
             // A size no picture may have is refused before anything is allocated.
             for (int32_t side : {100000, kMax}) {
                 // 100000 * 100000 * 3 is 30,000,000,000 bytes, far beyond 32 bits; a size
                 // calculated in int32 would wrap and could look small.
                 PLX_GetResizedNewRGBA24(s.b(), side, side);
                 // The text says NewRGB24 although the function is named NewRGBA24; the check has
                 // to match the text as the engine writes it.
                 s.text("GetResizedNewRGB24 Excpt");
             }
             s.untouched();
         }},
        {"PLX_DeleteNewRGBA", Rule::Store, "twice", [](Sweep &) { PLX_DeleteNewRGBA(), PLX_DeleteNewRGBA(); }},
        {"PLX_WriteToFileRGB24", Rule::Refuse,
         "null data; bad sizes; bad destinations; unknown extension; dpi at the ends of int32",
         [](Sweep &s) {
             EXPECT_EQ(PLX_WriteToFileRGB24(nullptr, 4, 4, s.outPng.c_str(), ".png", 72), 0);
             s.text("WriteToFileRGB24 Excpt");
             // The height stays at 4 while the width is spoiled. The comma ties the text check to
             // the result check, so both run in each round of a loop without braces.
             for (int32_t side : {kMin, -1, 0, 100000})
                 EXPECT_EQ(PLX_WriteToFileRGB24(s.b(), side, 4, s.outPng.c_str(), ".png", 72), 0),
                     s.text("WriteToFileRGB24 Excpt");
             EXPECT_EQ(PLX_WriteToFileRGB24(s.b(), 4, 4, nullptr, ".png", 72), 0);
             s.text("WriteToFileRGB24 Excpt");
             // Size, data and extension are good here, so the destination alone is the reason for
             // the refusal.
             for (const std::string &to : badDestinations(s)) {
                 int32_t got = -1;
                 returnsWithoutBlocking(
                     s.fifo, [&] { got = PLX_WriteToFileRGB24(s.b(), 4, 4, to.c_str(), ".bmp", 72); },
                     "PLX_WriteToFileRGB24");
                 EXPECT_EQ(got, 0) << to;
                 s.text("WriteToFileRGB24 Excpt", to.c_str());
             }
             // The path still ends in .png, yet the call is refused: the extension argument
             // counts, not the file's name. The RGBA writer in the next row does accept ".tif".
             EXPECT_EQ(PLX_WriteToFileRGB24(s.b(), 4, 4, s.outPng.c_str(), ".tif", 72), 0);
             s.text("WriteToFileRGB24 Excpt");
             // Twelve writes to one path, each replacing the last. Success is any result but 0,
             // and an impossible dpi must not make a good picture fail.
             for (const char *extension : {".bmp", ".png", ".jpg", ".psd"})
                 for (int32_t dpi : {kMin, -1, kMax})
                     EXPECT_NE(PLX_WriteToFileRGB24(s.b(), 4, 4, s.outPng.c_str(), extension, dpi), 0);
             // A name with control characters is an ordinary file name, written as given.
             const std::string odd = s.dir + "/a;b|c\n$(x)\x01.bmp";
             EXPECT_NE(PLX_WriteToFileRGB24(s.b(), 4, 4, odd.c_str(), ".bmp", 72), 0);
             // Looking the file up under the exact name shows that the writer neither cleaned the
             // name nor cut it at the line break.
             EXPECT_TRUE(isRegularFile(odd));
             s.text("");
             s.untouched();
         }},
        {"PLX_WriteToFileRGBA32", Rule::Refuse, "null data; bad destinations; dpi at the ends of int32",
         [](Sweep &s) {
             EXPECT_EQ(PLX_WriteToFileRGBA32(nullptr, 4, 4, s.outPng.c_str(), ".png", 72), 0);
             s.text("WriteToFileRGBA32 Excpt");
             // kMax * kMax * 4 is just below 2^64, too large even for a signed 64-bit size, so the
             // limits have to be checked before the bytes are counted.
             EXPECT_EQ(PLX_WriteToFileRGBA32(s.b(), kMax, kMax, s.outPng.c_str(), ".png", 72), 0);
             s.text("WriteToFileRGBA32 Excpt");
             for (const std::string &to : badDestinations(s)) {
                 int32_t got = -1;
                 returnsWithoutBlocking(
                     s.fifo, [&] { got = PLX_WriteToFileRGBA32(s.b(), 4, 4, to.c_str(), ".png", 72); },
                     "PLX_WriteToFileRGBA32");
                 EXPECT_EQ(got, 0) << to;
                 s.text("WriteToFileRGBA32 Excpt", to.c_str());
             }
             // Without an extension there is no format to choose, and the name in the path is not
             // used in its place.
             EXPECT_EQ(PLX_WriteToFileRGBA32(s.b(), 4, 4, s.outPng.c_str(), nullptr, 72), 0);
             s.text("WriteToFileRGBA32 Excpt");
             for (const char *extension : {".png", ".tga", ".tif"})
                 for (int32_t dpi : {kMin, kMax})
                     EXPECT_NE(PLX_WriteToFileRGBA32(s.b(), 4, 4, s.outPng.c_str(), extension, dpi), 0);
             s.text("");
         }},
        {"PLX_SavePageToFileRGB24", Rule::Refuse, "bad destinations; dpi at the ends of int32",
         [](Sweep &s) {
             // The results are not looked at in this row; what counts is that the call returns for
             // each destination, the FIFO included.
             for (const std::string &to : badDestinations(s))
                 returnsWithoutBlocking(
                     s.fifo, [&] { PLX_SavePageToFileRGB24(to.c_str(), ".bmp", 72); }, "PLX_SavePageToFileRGB24");
             PLX_SavePageToFileRGB24(nullptr, ".png", 72);
             for (const char *extension : {".bmp", ".png", ".jpg"})
                 for (int32_t dpi : {kMin, kMax}) PLX_SavePageToFileRGB24(s.outPng.c_str(), extension, dpi);
             PLX_SavePageToFileRGB24(s.outPng.c_str(), nullptr, 72);
             // A writer that makes a new file and renames it over the destination would not block
             // either, but it would leave a regular file where the FIFO was.
             EXPECT_TRUE(isRegularFile(s.fifo) == false);
         }},
        {"PLX_SavePageToFileRGB32", Rule::Refuse, "bad destinations; dpi at the ends of int32",
         [](Sweep &s) {
             for (const std::string &to : badDestinations(s))
                 returnsWithoutBlocking(
                     s.fifo, [&] { PLX_SavePageToFileRGB32(to.c_str(), ".png", 72); }, "PLX_SavePageToFileRGB32");
             // These are the formats the RGBA32 writer accepts above, each tried with the smallest
             // and the largest dpi.
             for (const char *extension : {".png", ".tga", ".tif"})
                 for (int32_t dpi : {kMin, kMax}) PLX_SavePageToFileRGB32(s.outPng.c_str(), extension, dpi);
         }},
        {"PLX_MakeThumbnail", Rule::Refuse, "bad sources and destinations; sizes at the ends of int32",
         [](Sweep &s) {
             // The destination and the size 4 are good in this loop, and the next loop turns it
             // round with a good source, so a refusal can be traced to one argument.
             for (const char *path : s.badSources()) {
                 returnsWithoutBlocking(
                     s.fifo, [&] { EXPECT_EQ(PLX_MakeThumbnail(path, s.outPng.c_str(), 4), 0); }, "PLX_MakeThumbnail");
                 s.text("MakeThumbnails Excpt", path ? path : "null");
             }
             for (const std::string &to : badDestinations(s)) {
                 returnsWithoutBlocking(
                     s.fifo, [&] { PLX_MakeThumbnail(s.png.c_str(), to.c_str(), 4); }, "PLX_MakeThumbnail");
                 s.text("MakeThumbnails Excpt", to.c_str());
             }
             // kMax is refused here along with the sizes below 1, unlike in PLX_MakeWebPic, where
             // it is a valid maximum.
             for (int32_t size : {kMin, -1, 0, kMax}) {
                 EXPECT_EQ(PLX_MakeThumbnail(s.png.c_str(), s.outPng.c_str(), size), 0);
                 s.text("MakeThumbnails Excpt");
             }
         }},
        {"PLX_MakeWebPic", Rule::Refuse, "bad sources and destinations; sizes at the ends of int32",
         [](Sweep &s) {
             // The result is 0 for these refusals and also for the accepted call at the end of the
             // row, so it is the text that tells a refusal apart.
             for (const char *path : s.badSources()) {
                 returnsWithoutBlocking(
                     s.fifo, [&] { EXPECT_EQ(PLX_MakeWebPic(path, s.outPng.c_str(), 4, 4), 0); }, "PLX_MakeWebPic");
                 s.text("MakeWebPic Excpt", path ? path : "null");
             }
             for (const std::string &to : badDestinations(s)) {
                 returnsWithoutBlocking(
                     s.fifo, [&] { PLX_MakeWebPic(s.png.c_str(), to.c_str(), 4, 4); }, "PLX_MakeWebPic");
                 s.text("MakeWebPic Excpt", to.c_str());
             }
             // The first size is spoiled and the second stays at 4. kMax is missing from this list
             // because it is accepted below.
             for (int32_t size : {kMin, -1, 0}) {
                 EXPECT_EQ(PLX_MakeWebPic(s.png.c_str(), s.outPng.c_str(), size, 4), 0);
                 s.text("MakeWebPic Excpt");
             }
             // A maximum larger than the picture keeps the picture's size.
             EXPECT_EQ(PLX_MakeWebPic(s.png.c_str(), s.outPng.c_str(), kMax, kMax), 0);
             s.text("");
         }},
    };
}

}  // namespace hostile
