// pollux filters: every entry of the filter menu at its default controls on one picture, each
// result as a PNG of its own and all of them on a contact sheet.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/filter_catalogue.h"
#include "effects.h"
#include "imaging/work_buffers.h"
#include "pollux.h"

namespace gallery {
namespace {

// The tree's sample files for the entries that read one: the source tree's data/ first, then the
// installed share/pollux/.
const char *const kDataDirectories[] = {POLLUX_SOURCE_DATA, POLLUX_INSTALLED_DATA};

// Ties the start of a catalogue name to the file handed to that entry. A prefix that ends in a
// space matches a whole word and needs something after it; one without also matches the bare name.
struct Sample {
    const char *prefix;  // entries whose name starts with this
    const char *file;    // under a data directory
};
const Sample kSamples[] = {
    {"Backgrounds ", "effects/backgrounds/clouds.effect"},  {"Texturize Emboss ", "effects/grit/canvas.effect"},
    {"Texturize Bump ", "effects/grit/canvas.effect"},      {"Displacement Bump ", "effects/backgrounds/marble.effect"},
    {"Pattern Explorer", "effects/patterns/checks.effect"}, {"Lua Filter", "lua/sepia.lua"},
};

// Tries the directories in order for the matching prefix and returns the first path that can be
// read, or an empty string, which the caller passes on as a null file.
std::string sampleFor(const char *name) {
    for (const Sample &s : kSamples)
        if (std::strncmp(name, s.prefix, std::strlen(s.prefix)) == 0)
            for (const char *directory : kDataDirectories) {
                const std::string path = std::string(directory) + "/" + s.file;
                if (access(path.c_str(), R_OK) == 0) return path;
            }
    return {};
}

// "Gaussian Blur" -> "018-gaussian-blur".
std::string fileNameOf(int32_t number, const char *name) {
    // The number is padded to three digits so that a directory listing sorts in catalogue order.
    // The dash at its end also means out is never empty when back() is called below.
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d-", number);
    std::string out = prefix;
    // Letters and digits are lowered, and a run of anything else becomes one dash: number 7 with
    // the name "Blur (2)" goes through "007-blur-2-" and ends as "007-blur-2" once the last dash
    // is dropped.
    for (const char *c = name; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (std::isalnum(u))
            out += char(std::tolower(u));
        else if (out.back() != '-')
            out += '-';
    }
    while (out.back() == '-') out.pop_back();
    return out;
}

// The colour the entries that read one get: an orange that shows against most pictures.
constexpr int32_t kRed = 230, kGreen = 120, kBlue = 40;

}  // namespace

// Returns 0 when everything was written and 1 otherwise. A null only selects the whole catalogue.
// A failed PNG does not stop the run; it is counted and shows in the return value.
int runFilters(const char *input, const char *outputDirectory, const char *only) {
    // An existing directory is fine. A plain file of that name passes here too, and is caught when
    // filters.txt cannot be opened under it.
    if (mkdir(outputDirectory, 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "pollux: cannot make %s: %s\n", outputDirectory, std::strerror(errno));
        return 1;
    }
    // A stand-by canvas, since the picture's size is known only after reading. The canvas is
    // created again at w x h further down.
    PLX_CreateImage(nullptr, 64, 64, 16, 0);
    if (!PLX_ReadFromFile(input) && !PLX_ReadFromFileRAW(input)) {
        std::fprintf(stderr, "pollux: %s could not be read\n", input);
        return 1;
    }
    // Size and pixels have to be taken before PLX_DeleteNewRGBA releases the picture that was
    // read.
    const int32_t w = PLX_GetNewRGBAWidth(), h = PLX_GetNewRGBAHeight();
    // Widening w first makes the whole product size_t, so a large picture does not overflow 32
    // bits. This copy stays untouched and is what every entry is reloaded from and compared with.
    std::vector<uint8_t> picture(size_t(w) * h * 4);
    PLX_GetNewRGBA32(picture.data());
    PLX_DeleteNewRGBA();
    PLX_CreateImage(nullptr, w, h, 16, 0);
    if (!PLX_CreateLayer(1, w, h) || !PLX_CreateLayer(2, w, h)) {
        std::fprintf(stderr, "pollux: not enough memory for a %d x %d canvas\n", w, h);
        return 1;
    }
    PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
    PLX_SetLayerOptions(2, 1, 0, 100, "Normal");
    // Layer 2 is the working layer: the picture is loaded into it and the results are read back
    // from it.
    PLX_SetLayer(2);
    PLX_IPLInit(0);
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLAllocDstBuffer32();
    for (int32_t i = 0; i < kNumberedWorkBuffers; ++i) PLX_IPLAllocWrkBuffer(i);
    // Buffer 0, which the buffer entries use at style 0, holds the picture upside down for each entry.
    auto fillBufferZero = [&] {
        // The size check keeps the copy within the buffer and skips it when the buffer is missing
        // or of another size. Row y comes from row h - 1 - y, so with h = 3 row 0 gets row 2.
        if (WorkBuffer &zero = workBuffers().numbered[0]; zero && zero.bytes == picture.size())
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(zero.get() + size_t(y) * w * 4, picture.data() + size_t(h - 1 - y) * w * 4, size_t(w) * 4);
    };

    std::vector<int32_t> chosen;
    // The match is case-sensitive and may fall anywhere in the name. chosen holds numbers counted
    // from 0, while file names and the index show them from 1.
    for (int32_t n = 0; n < catalogue::catalogueSize(); ++n)
        if (!only || std::strstr(catalogue::catalogueName(n), only)) chosen.push_back(n);
    ContactSheet sheet(int32_t(chosen.size()) + 1);  // tile 0 is the picture itself
    sheet.place(0, fitToTile(picture.data(), w, h), "picture");

    const std::string indexPath = std::string(outputDirectory) + "/filters.txt";
    FILE *index = std::fopen(indexPath.c_str(), "w");
    if (!index) {
        std::fprintf(stderr, "pollux: cannot write %s: %s\n", indexPath.c_str(), std::strerror(errno));
        return 1;
    }
    std::fprintf(index,
                 "# pollux filters on %s (%d x %d): tile, catalogue number, shape, name, file read, result\n"
                 "# controls: variant 1, sliders 500, styles 0, flags 0, colour (%d, %d, %d); %d tiles a row\n",
                 input, w, h, kRed, kGreen, kBlue, sheet.columns());
    std::fprintf(index, "%3d  %3s  %c  %-34s\n", 0, "-", '-', "picture");
    // Has the picture's size from the start, so the layer can be copied into it and the two
    // vectors compared directly.
    std::vector<uint8_t> result(picture.size());
    int32_t failures = 0, unchanged = 0;
    for (size_t t = 0; t < chosen.size(); ++t) {
        const int32_t n = chosen[t];
        const char *name = catalogue::catalogueName(n);
        // Every entry starts from the picture with everything selected.
        PLX_LoadRGBA32(picture.data(), w * 4, 0);
        PLX_ClearMask(0, 0, 0);
        // Comes after the load and the mask reset, so that the source buffer is brought up to date
        // with the fresh picture and not with the previous entry's result.
        PLX_IPLUpdateSrcBuffer32();
        fillBufferZero();
        const std::string sample = sampleFor(name);
        // The values follow the controls line in the index header: variant 1, six sliders at 500,
        // then styles and flags at 0. A change here needs the same change there.
        const int32_t rc = PLX_IPLImageProcess(0, name, 1, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, kRed,
                                               kGreen, kBlue, sample.empty() ? nullptr : sample.c_str());
        // Read back whatever rc says, so a refused entry still gets its PNG, its index line and
        // its tile.
        PLX_GetRGBA32Layer(result.data(), w * 4, 2);
        const std::string file = fileNameOf(n + 1, name) + ".png";
        const std::string path = std::string(outputDirectory) + "/" + file;
        if (!PLX_WriteToFileRGBA32(result.data(), w, h, path.c_str(), ".png", 96)) {
            std::fprintf(stderr, "pollux: could not write %s: %s\n", path.c_str(), PLX_GetLastError());
            ++failures;
        }
        // A byte for byte comparison. The count also takes in refused entries and those without a
        // handler when they left the picture as it was.
        const bool same = result == picture;
        unchanged += same;
        // The first condition that holds wins: a refusal hides a missing handler, and a missing
        // handler hides a plain "unchanged".
        const char *note = rc != 1                                ? "REFUSED"
                           : !catalogue::catalogueHandlerFound(n) ? "unchanged: no handler yet"
                           : same                                 ? "unchanged"
                                                                  : "";
        std::fprintf(index, "%3d  %3d  %c  %-34s %s %s\n", int32_t(t + 1), n + 1, catalogue::catalogueShape(n), name,
                     sample.empty() ? "-" : sample.c_str(), note);
        // Tile t + 1, because tile 0 holds the picture. The index line above uses the same number,
        // which is how a tile is looked up.
        sheet.place(int32_t(t + 1), fitToTile(result.data(), w, h), name);
    }
    std::fclose(index);
    PLX_IPLFreeAllWrkBuffer32();
    PLX_IPLFreeSrcBuffer32();
    PLX_IPLFreeDstBuffer32();
    PLX_IPLExit();
    const std::string sheetPath = std::string(outputDirectory) + "/filters.png";
    if (!sheet.write(sheetPath)) {
        std::fprintf(stderr, "pollux: could not write %s: %s\n", sheetPath.c_str(), PLX_GetLastError());
        return 1;
    }
    std::printf("%s: %zu entries on %s (%d x %d), %d unchanged; index in %s\n", sheetPath.c_str(), chosen.size(), input,
                w, h, unchanged, indexPath.c_str());
    return failures ? 1 : 0;
}

}  // namespace gallery
