// Every export called with hostile values, before PLX_CreateImage and on a canvas, from one table.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "platform/codecs/codec.h"
#include "sweep.h"

namespace hostile {
namespace {

// Joins the row families into one table. The lifecycle rows are not among them: CanvasLifecycle
// runs those, and the coverage test adds them itself.
std::vector<Row> everyRow() {
    std::vector<Row> all;
    for (auto family : {layerRows, transferRows, compositeRows, historyAndMaskRows, imagingRows, fileRows, brushRows,
                        exactRows, toolRows, desktopRows, exportRows, scriptRows, pluginRows}) {
        std::vector<Row> rows = family();
        all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
}

class HostileSweep : public CanvasTest {
protected:
    Sweep s;

    void SetUp() override {
        CanvasTest::SetUp();
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/pollux-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s.dir = pattern;
        s.missing = s.dir + "/missing.png";
        s.fifo = s.dir + "/fifo.png";
        // Opening a FIFO for reading normally blocks until a writer appears, so an export that
        // simply opened this path would hang the test.
        ASSERT_EQ(mkfifo(s.fifo.c_str(), 0600), 0);
        // This path holds control bytes, an escape sequence, a newline and a tab, and setup
        // creates no file there.
        s.control = s.dir + "/\x01\x1b[2J\nnot-here\t.png";
        s.png = s.dir + "/small.png";
        s.bigPng = s.dir + "/big.png";
        s.outPng = s.dir + "/out.png";
        writePicture(s.png, 8, 8);
        writePicture(s.bigPng, 64, 64);
    }

    void TearDown() override {
        // With an error code, remove_all reports a failed removal without throwing out of the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(s.dir, ignored);
        CanvasTest::TearDown();
    }

    static void writePicture(const std::string &path, int32_t w, int32_t h) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4, 200);
        FILE *file = std::fopen(path.c_str(), "wb");
        // On failure this returns from the helper before the null file is used, which is why the
        // helper is void.
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(codec::writePNG(file, rgba.data(), w, h, codec::PngOptions{4, nullptr}));
        std::fclose(file);
    }

    // The sweep's canvas: 48 x 48, the background and layer 2 (current, a known pattern), a 16-pixel
    // round brush.
    void freshCanvas() {
        resetEngineForTest();
        makeCanvas(W, H, 1, 32);
        LayerSlot &two = slot(2);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) two.row(y)[x] = Pixel64{uint16_t(x * 1000), uint16_t(y * 1000), 7, 40000};
        PLX_SetSize(16);
        PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
        // Taken after the pattern is painted, so rows can compare layer 2 with its state before
        // their call.
        s.layerBefore = s.layer2();
        s.canvas = true;
    }

    void noCanvas() {
        resetEngineForTest();
        s.layerBefore.clear();
        s.canvas = false;
    }

    void run(const std::vector<Row> &rows, bool onCanvas) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + ": " + row.hostile + (onCanvas ? " (canvas)" : " (no canvas)"));
            // The engine is rebuilt for every row, so what one row stores cannot reach the next.
            onCanvas ? freshCanvas() : noCanvas();
            s.refill();
            // Replaces the text an earlier row left, so it cannot be mistaken for this row's.
            PLX_SetLastError("");
            row.body(s);
        }
    }
};

TEST_F(HostileSweep, BeforeCreateImage) { run(everyRow(), false); }

TEST_F(HostileSweep, OnACanvas) { run(everyRow(), true); }

TEST_F(HostileSweep, CanvasLifecycle) {
    noCanvas();
    run(lifecycleRows(), false);
    run(lifecycleRows(), true);
}

// Every export of the header has a row (a new export without one fails here).
TEST_F(HostileSweep, EveryExportHasARow) {
    std::set<std::string> covered;
    for (const Row &row : everyRow()) covered.insert(row.name);
    for (const Row &row : lifecycleRows()) covered.insert(row.name);
    const std::filesystem::path header = std::filesystem::path(POLLUX_SOURCE_DIR) / "include" / "pollux.h";
    std::ifstream in(header);
    ASSERT_TRUE(in) << header;
    // Captures the word before the first parenthesis: "PLX_API int Foo(int a)" yields Foo.
    // Matching goes line by line, so a declaration counts only if its name and parenthesis are on
    // the PLX_API line.
    const std::regex exported(R"(^PLX_API\s+[^(]*?\b(\w+)\s*\()");
    std::string line;
    std::set<std::string> exports;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, exported)) exports.insert(m[1]);
    }
    // If the pattern matched nothing, the first loop below would pass without checking a single
    // name.
    EXPECT_GT(exports.size(), 250u);
    for (const std::string &name : exports) EXPECT_TRUE(covered.count(name)) << name << " has no hostile row";
    // The other direction catches a row whose name is misspelt or whose export has gone from the
    // header.
    for (const std::string &name : covered) EXPECT_TRUE(exports.count(name)) << name << " is no export";
}

}  // namespace
}  // namespace hostile
