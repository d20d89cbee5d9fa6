// Sweep rows: bump-map displacement and the plug-in list. Paths that are no effect script or no
// folder change nothing; amounts that are not finite or far out of range are refused; a folder
// holding FIFOs and devices under plug-in names is scanned without blocking or loading anything.
#include <cmath>
#include <limits>

#include "sweep_more.h"

namespace hostile {

namespace {
// 1e300 and -1e300 are finite, so a test for NaN and infinity alone lets them through; refusing
// them takes a range check as well.
const std::vector<double> kAmounts = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(), 1e300, -1e300};
}  // namespace

std::vector<Row> pluginRows() {
    return {
        {"PLX_IPLDisplacementBumpISLFile", Rule::Refuse,
         "paths that are no script (FIFO and device included); amounts not finite or huge; flags and fill at the ends "
         "of int32",
         [](Sweep &s) {
             // Both buffers are made only when the sweep has a canvas. Without one, the calls
             // below still run, but the layer comparison is skipped.
             if (s.canvas) PLX_IPLAllocSrcBuffer32(), PLX_IPLAllocDstBuffer32();
             for (const char *path : s.badSources())
                 bounded(
                     s,
                     [&] {
                         // One value serves as both flags and fill, so each path gets four calls,
                         // and each of them has to return 0.
                         for (int32_t v : {kMin, 0, 1, kMax})
                             EXPECT_EQ(PLX_IPLDisplacementBumpISLFile(path, 10.0, v, v), 0);
                     },
                     "PLX_IPLDisplacementBumpISLFile");
             const char *script = POLLUX_SOURCE_DIR "/data/effects/patterns/dots.effect";
             // The path now names an effect script, which leaves the amount as the reason to
             // refuse. The result shows in the layer, not in a return value.
             for (double amount : kAmounts) PLX_IPLDisplacementBumpISLFile(script, amount, 1, kMin);
             if (s.canvas) s.layerUnchanged();
             s.text("");
             s.untouched();
         }},
        {"PLX_IPLDisplacementBumpRGBA", Rule::Refuse,
         "null image; amounts not finite or huge; fill at the ends of int32",
         [](Sweep &s) {
             if (s.canvas) PLX_IPLAllocSrcBuffer32(), PLX_IPLAllocDstBuffer32();
             PLX_IPLDisplacementBumpRGBA(nullptr, 10.0, 0);
             for (double amount : kAmounts) PLX_IPLDisplacementBumpRGBA(s.b(), amount, kMax);
             if (s.canvas) s.layerUnchanged();
             // This amount is finite and small, so the call comes after the layer check, where
             // anything it paints cannot be mistaken for a failed refusal.
             PLX_IPLDisplacementBumpRGBA(s.b(), -7.0, kMin);
             s.text("");
             s.untouched();
         }},
        {"PLX_PhotoshopPluginScan", Rule::Refuse,
         "null, empty, relative, missing and non-folder locations (-1); a folder whose .so names are a FIFO, a device "
         "and a picture (none loaded, none listed)",
         [](Sweep &s) {
             // The cast gives every entry the type const char *; a bare nullptr would stop the
             // braced list from deducing one element type.
             for (const char *location : {(const char *)nullptr, "", ".", "relative/folder", s.missing.c_str(),
                                          s.fifo.c_str(), "/dev/zero", s.control.c_str(), s.png.c_str()})
                 bounded(
                     s, [&] { EXPECT_EQ(PLX_PhotoshopPluginScan(location), -1) << location; },
                     "PLX_PhotoshopPluginScan");
             const std::string traps = s.dir + "/traps";
             mkdir(traps.c_str(), 0700);
             mkfifo((traps + "/fifo.so").c_str(), 0600);
             // A link puts a device under a plug-in name without the rights mknod needs. Reading
             // /dev/zero to its end would never finish.
             EXPECT_EQ(symlink("/dev/zero", (traps + "/zero.so").c_str()), 0);
             EXPECT_EQ(symlink(s.png.c_str(), (traps + "/picture.so").c_str()), 0);
             mkdir((traps + "/folder.so").c_str(), 0700);
             // The folder itself is valid, so the scan returns 0 here, not the -1 of a refused
             // location.
             bounded(
                 s, [&] { EXPECT_EQ(PLX_PhotoshopPluginScan(traps.c_str()), 0); }, "PLX_PhotoshopPluginScan");
             EXPECT_STREQ(PLX_PhotoshopPluginNextName(), "");
             s.text("");
             s.untouched();
         }},
        {"PLX_PhotoshopPluginNextName", Rule::Refuse, "an empty list, again and again",
         [](Sweep &s) {
             // Reading past the end must keep giving an empty string; EXPECT_STREQ would fail on a
             // null pointer.
             for (int i = 0; i < 3; ++i) EXPECT_STREQ(PLX_PhotoshopPluginNextName(), "");
             s.text("");
         }},
    };
}

}  // namespace hostile
