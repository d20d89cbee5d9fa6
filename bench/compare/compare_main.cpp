// pollux_compare: measures, in one run, each speed goal of the engine against its baseline or
// peer library on the same picture, and prints a table of ratios with "holds" or "short".
//
//   pollux_compare [--repeats N] [--only group,group...] [--tsv file]
//   groups: merge modes display dab resize undo png
#include <omp.h>
#if defined(POLLUX_COMPARE_VIPS)
#include <vips/vips.h>
#endif
#if defined(POLLUX_COMPARE_MAGICK)
#include <wand/MagickWand.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "compare.h"
#include "pollux.h"

namespace compare {
namespace {
// Rows stay in the order they were added. addRow appends here, and printTable and writeTsv read
// the same list, so the table and the file agree. The function-local static is built on first use.
std::vector<Row> &rows() {
    static std::vector<Row> all;
    return all;
}
// Lines for addNote, which printTable prints below the table; writeTsv leaves them out.
std::vector<std::string> &notes() {
    static std::vector<std::string> all;
    return all;
}
// Read during static initialisation, before main and so before a ThreadCount can change the OpenMP
// setting. Reading it later, inside a ThreadCount scope, would return that scope's count instead
// of the starting one.
const int kStartThreads = omp_get_max_threads();
constexpr double kLongRound = 5.0;  // seconds
}  // namespace

bool Options::wants(const char *group) const {
    // std::find compares the text, not the pointer, and needs the whole name to match: "dab"
    // selects dab, "da" selects nothing.
    return groups.empty() || std::find(groups.begin(), groups.end(), group) != groups.end();
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The medians come back in the order of the contenders, which callers rely on when they read t[0],
// t[1] and so on.
std::vector<double> medianSeconds(int repeats, const std::vector<Contender> &contenders) {
    auto once = [](const Contender &c) {
        // Setup runs before the clock starts. Callers pass nullptr when they have none, and
        // calling an empty std::function would throw, hence the test.
        if (c.setup) c.setup();
        const double start = now();
        c.work();
        return now() - start;
    };
    // Sums the untimed round over all contenders, setup excluded. Two contenders of 3 s and 2.5 s
    // give 5.5 s, above kLongRound, so 5 repeats become 3.
    double warmUp = 0;
    for (const Contender &c : contenders) warmUp += once(c);
    // A round that takes long (a busy machine, a slow peer) is repeated three times at most.
    const int rounds = warmUp > kLongRound ? std::min(repeats, 3) : repeats;
    std::vector<std::vector<double>> times(contenders.size());
    // At least one round runs even if repeats is 0 or less; without it the lists would be empty
    // and the median below would read past their end.
    for (int round = 0; round < std::max(rounds, 1); ++round)
        for (size_t i = 0; i < contenders.size(); ++i) times[i].push_back(once(contenders[i]));
    std::vector<double> medians;
    for (std::vector<double> &t : times) {
        std::sort(t.begin(), t.end());
        const size_t n = t.size();
        // An odd count takes the middle run, an even one the mean of the middle two: 5 runs give
        // t[2], 4 runs give (t[1] + t[2]) / 2. One slow outlier therefore hardly moves the result.
        medians.push_back(n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2);
    }
    return medians;
}

double medianSeconds(int repeats, const std::function<void()> &setup, const std::function<void()> &work) {
    return medianSeconds(repeats, {Contender{setup, work}})[0];
}

// The old count is saved in the initialiser list, before the body replaces it. Nested scopes
// unwind in reverse order, so each one restores what it found.
ThreadCount::ThreadCount(int threads) : before_(omp_get_max_threads()) { omp_set_num_threads(threads); }
ThreadCount::~ThreadCount() { omp_set_num_threads(before_); }

int allCores() { return kStartThreads; }

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string rate(double pixelsPerSecond) {
    // Decimals shrink as the figure grows, to keep about three digits: 8.73, 87.3, 412.
    const double m = pixelsPerSecond / 1e6;
    return fixed(m, m < 10 ? 2 : m < 100 ? 1 : 0) + " M px/s";
}

std::string duration(double seconds) {
    if (seconds < 1e-3) return fixed(seconds * 1e6, 0) + " us";
    // Below 10 ms two decimals are kept, above that one: 0.00412 s gives "4.12 ms", 0.0312 s gives
    // "31.2 ms".
    if (seconds < 1) return fixed(seconds * 1e3, seconds < 0.01 ? 2 : 1) + " ms";
    return fixed(seconds, 2) + " s";
}

// Decimal megabytes of 1,000,000 bytes, not 2^20.
std::string megabytes(double bytes) { return fixed(bytes / 1e6, 2) + " MB"; }

// The goal as the table shows it: AtLeast with 2 and "x" gives ">= 2.00x", AtMost with 3 gives "<=
// 3.00x".
std::string goalText(Goal goal, double value, const std::string &unit) {
    if (goal == Goal::None) return "-";
    return std::string(goal == Goal::AtLeast ? ">= " : "<= ") + fixed(value, value < 1 ? 2 : value < 10 ? 2 : 1) + unit;
}

// Both other ways of adding a row end here. The row goes to stderr at once as progress, while the
// finished table goes to stdout. Printing must come before the move, which empties the row's
// strings.
void addRow(Row row) {
    std::fprintf(stderr, "  %s: %s | %s | %s %s\n", row.work.c_str(), row.pollux.c_str(), row.peer.c_str(),
                 row.ratio.c_str(), row.verdict.c_str());
    rows().push_back(std::move(row));
}

void addRow(const std::string &work, const std::string &pollux, const std::string &peer, double ratio,
            const std::string &unit, Goal goal, double goalValue) {
    Row row{work, pollux, peer, "", goalText(goal, goalValue, unit), ""};
    // NaN needs its own branch: every ordered comparison with it is false, so a missing peer would
    // otherwise be judged "short".
    if (std::isnan(ratio)) {
        row.ratio = "peer missing";
    } else {
        row.ratio = fixed(ratio, ratio < 10 ? 2 : 1) + unit;
        if (goal != Goal::None) {
            // Judged on the exact ratio, not the rounded text: 1.996 against a goal of at least 2
            // is shown as "2.00x" and still counts as "short".
            const bool holds = goal == Goal::AtLeast ? ratio >= goalValue : ratio <= goalValue;
            row.verdict = holds ? "holds" : "short";
        }
    }
    addRow(std::move(row));
}

void addMissingRow(const std::string &work, const std::string &pollux, const std::string &peerName,
                   const std::string &goal) {
    addRow(Row{work, pollux, peerName + ": not built in", "peer missing", goal, ""});
}

void addNote(const std::string &line) { notes().push_back(line); }

void clearPolluxError() { PLX_SetLastError(""); }

// Meaningful only after clearPolluxError ran before the group; otherwise an error left by an
// earlier group would be blamed on this one. The row copies the text into its own string.
void checkPolluxError(const std::string &group) {
    const char *text = PLX_GetLastError();
    if (text && *text)
        addRow(Row{group + ": pollux reported an error", text, "-", "the figures above are void", "-", "short"});
}

void printTable() {
    const char *heads[] = {"work", "pollux", "peer / baseline", "ratio", "goal", ""};
    size_t width[6];
    for (int c = 0; c < 6; ++c) width[c] = std::strlen(heads[c]);
    // The array of pointers is local, but the strings it points to belong to the row, so the
    // returned reference stays valid as long as the row does.
    auto cell = [](const Row &r, int c) -> const std::string & {
        const std::string *cells[] = {&r.work, &r.pollux, &r.peer, &r.ratio, &r.goal, &r.verdict};
        return *cells[c];
    };
    // Each width becomes the longest cell of its column, heading included. The padding in line
    // subtracts a cell's size from it as unsigned numbers, so a cell missed here would wrap to a
    // huge length.
    for (const Row &r : rows())
        for (int c = 0; c < 6; ++c) width[c] = std::max(width[c], cell(r, c).size());
    auto line = [&](const std::string *cells) {
        std::string text = "|";
        for (int c = 0; c < 6; ++c) text += " " + cells[c] + std::string(width[c] - cells[c].size(), ' ') + " |";
        std::printf("%s\n", text.c_str());
    };
    const std::string head[6] = {heads[0], heads[1], heads[2], heads[3], heads[4], heads[5]};
    line(head);
    std::string rule[6];
    for (int c = 0; c < 6; ++c) rule[c] = std::string(width[c], '-');
    line(rule);
    for (const Row &r : rows()) {
        const std::string cells[6] = {r.work, r.pollux, r.peer, r.ratio, r.goal, r.verdict};
        line(cells);
    }
    if (!notes().empty()) std::printf("\n");
    for (const std::string &n : notes()) std::printf("%s\n", n.c_str());
}

// An existing file is replaced.
bool writeTsv(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "work\tpollux\tpeer\tratio\tgoal\tverdict\n");
    for (const Row &r : rows())
        std::fprintf(f, "%s\t%s\t%s\t%s\t%s\t%s\n", r.work.c_str(), r.pollux.c_str(), r.peer.c_str(), r.ratio.c_str(),
                     r.goal.c_str(), r.verdict.c_str());
    // fclose writes out what is still buffered, so a disk that fills up at that point is reported
    // as false.
    return std::fclose(f) == 0;
}

// ---- Pictures ----------------------------------------------------------------------------------

std::vector<uint8_t> paintingRGBA32(int32_t width, int32_t height, uint32_t seed, uint8_t alphaLow, uint8_t alphaHigh) {
    std::vector<uint8_t> p(size_t(width) * size_t(height) * 4);
    uint32_t s = seed * 2654435761u + 1;
    // Every random choice draws from this one sequence, wrapping modulo 2^32. Adding, dropping or
    // reordering a draw changes the rest of the picture for every seed.
    auto next = [&s] { return s = s * 1664525u + 1013904223u; };
    // Colour fields: slow waves whose phases depend on the seed.
    std::vector<float> wave(size_t(std::max(width, height)) + 1);
    // Phases run from 0 to 9.6. Seeds that differ by a multiple of 97 share their colour waves but
    // still start different disc and grain sequences.
    const float phase = float(seed % 97) * 0.1f;
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = std::sin(float(i) / 330.0f + phase);
    const int32_t alphaSpan = int32_t(alphaHigh) - int32_t(alphaLow);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *q = &p[size_t(y) * size_t(width) * 4];
        for (int32_t x = 0; x < width; ++x, q += 4) {
            const float w = wave[size_t(x)] * wave[size_t(y)];
            // The ramp gives 0 to 159 in whole numbers and the wave adds -40 to 40, so red stays
            // within 0 to 239.
            q[0] = uint8_t(40 + 160 * x / std::max(width, 1) + 40 * w);
            q[1] = uint8_t(60 + 150 * y / std::max(height, 1) - 50 * w);
            // (x + y) / 2 is at most one less than the longer side, so the index stays inside the
            // wave table.
            q[2] = uint8_t(128 + 110 * wave[size_t((x + y) / 2)]);
            // Soft diagonal bands of alpha, 512 pixels a period.
            const int32_t band = ((x + y) >> 1) & 511;
            // Folds the band into a triangle, 0 up to 255 and back to 0, so alpha has no jump
            // where a period ends. With alpha 40 to 200, tri 128 gives 40 + 160 * 128 / 255 = 120,
            // and tri 255 gives exactly 200.
            const int32_t tri = band < 256 ? band : 511 - band;
            q[3] = uint8_t(int32_t(alphaLow) + alphaSpan * tri / 255);
        }
    }
    // Discs of flat colour, as strokes of a round brush leave them.
    const int32_t discs = int32_t(int64_t(width) * height / 40000);
    // One disc for each 40000 pixels: 4096 x 3072 gets 314. The shift by 8 drops the generator's
    // weak low bits and keeps the value below 2^24, so the cast to int32_t cannot turn negative.
    // Radii run from 4 to 63.
    for (int32_t d = 0; d < discs; ++d) {
        const int32_t cx = int32_t(next() >> 8) % std::max(width, 1), cy = int32_t(next() >> 8) % std::max(height, 1);
        const int32_t r = 4 + int32_t(next() >> 8) % 60;
        const uint32_t colour = next();
        // The bounds are clipped to the picture, since a centre may lie closer to an edge than the
        // radius.
        for (int32_t y = std::max(cy - r, 0); y < std::min(cy + r + 1, height); ++y)
            for (int32_t x = std::max(cx - r, 0); x < std::min(cx + r + 1, width); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                    uint8_t *q = &p[(size_t(y) * size_t(width) + size_t(x)) * 4];
                    // Alpha is left alone, so the soft bands run on through the discs.
                    q[0] = uint8_t(colour >> 8), q[1] = uint8_t(colour >> 16), q[2] = uint8_t(colour >> 24);
                }
    }
    // Fine grain (canvas texture) over the right half: +-1 level.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *q = &p[(size_t(y) * size_t(width) + size_t(width / 2)) * 4];
        for (int32_t x = width / 2; x < width; ++x, q += 4) {
            // One draw a pixel, shared by the three channels, so the grain changes brightness and
            // not hue. The 2 is capped to 1 below, and the clamp keeps 0 and 255 from wrapping
            // round.
            const int32_t grain = int32_t(next() >> 30) - 1;  // -1, 0, 1, 2
            for (int c = 0; c < 3; ++c) q[c] = uint8_t(std::clamp(int32_t(q[c]) + std::min(grain, 1), 0, 255));
        }
    }
    return p;
}

std::vector<uint16_t> widenRGBA32(const std::vector<uint8_t> &picture) {
    std::vector<uint16_t> wide(picture.size());
    // 257 is 256 + 1, so the byte is repeated in both halves: 200 (0xC8) becomes 51400 (0xC8C8),
    // and 255 becomes 65535, the full range.
    for (size_t i = 0; i < picture.size(); ++i) wide[i] = uint16_t(picture[i] * 257);
    return wide;
}

}  // namespace compare

namespace {
// The load averages of the last 1, 5 and 15 minutes: rows on every core mean little on a busy
// machine.
std::string loadAverage() {
    std::string text = "unknown";
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f)) {
            text = line;
            // Finds the third space and cuts there: "0.52 0.58 0.59 1/467 12345" becomes "0.52
            // 0.58 0.59".
            const size_t third = text.find(' ', text.find(' ', text.find(' ') + 1) + 1);
            if (third != std::string::npos) text.resize(third);
        }
        std::fclose(f);
    }
    return text;
}

void usage() {
    std::printf(
        "usage: pollux_compare [--repeats N] [--only GROUP[,GROUP...]] [--tsv FILE]\n"
        "groups: merge modes display dab resize undo png (default: all)\n");
}

// Each name brings its own leading space, because the messages print the list directly after a
// colon.
std::string peersBuiltIn() {
    std::string peers;
#if defined(POLLUX_COMPARE_PIXMAN)
    peers += " pixman";
#endif
#if defined(POLLUX_COMPARE_MYPAINT)
    peers += " libmypaint";
#endif
#if defined(POLLUX_COMPARE_MAGICK)
    peers += " ImageMagick";
#endif
#if defined(POLLUX_COMPARE_VIPS)
    peers += " libvips";
#endif
#if defined(POLLUX_COMPARE_PNG)
    peers += " libpng";
#endif
    return peers.empty() ? " none" : peers;
}
}  // namespace

int main(int argc, char **argv) {
    compare::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without its value, fails the i + 1 test and falls through to the
        // usage text with status 2. atoi gives 0 for text that is no number, which the clamp
        // raises to 1.
        if (arg == "--repeats" && i + 1 < argc) {
            options.repeats = std::clamp(std::atoi(argv[++i]), 1, 100);
        } else if (arg == "--tsv" && i + 1 < argc) {
            options.tsv = argv[++i];
        } else if (arg == "--only" && i + 1 < argc) {
            // Empty pieces are skipped, so "dab,,png" selects two groups. A second --only adds to
            // the list.
            std::stringstream list(argv[++i]);
            for (std::string group; std::getline(list, group, ',');)
                if (!group.empty()) options.groups.push_back(group);
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
#if defined(POLLUX_COMPARE_MAGICK)
    MagickWandGenesis();
#endif
#if defined(POLLUX_COMPARE_VIPS)
    if (VIPS_INIT(argv[0]) != 0) {
        std::fprintf(stderr, "pollux_compare: libvips did not start\n");
        return 1;
    }
    vips_cache_set_max(0);  // every run computes its pixels anew
#endif
    // Taken before the first group, because the measurements raise the load themselves.
    const std::string loadBefore = loadAverage();
    std::fprintf(stderr, "pollux_compare: %d threads, median of %d runs; peers built in:%s; load %s\n",
                 compare::allCores(), options.repeats, peersBuiltIn().c_str(), loadBefore.c_str());
    // The order here is the order of running and so of the rows. The names are what --only is
    // matched against; keep them in step with usage().
    const struct {
        const char *name;
        void (*run)(const compare::Options &);
    } groups[] = {{"merge", compare::runMerge}, {"modes", compare::runModes},   {"display", compare::runDisplay},
                  {"dab", compare::runDabs},    {"resize", compare::runResize}, {"undo", compare::runUndo},
                  {"png", compare::runPng}};
    for (const auto &group : groups) {
        if (!options.wants(group.name)) continue;
        compare::clearPolluxError();
        group.run(options);
        compare::checkPolluxError(group.name);
    }
    std::printf("pollux_compare: %d threads (all cores), median of %d runs; peers built in:%s\n", compare::allCores(),
                options.repeats, peersBuiltIn().c_str());
    std::printf("load average before %s, after %s (rows on all cores need an idle machine)\n\n", loadBefore.c_str(),
                loadAverage().c_str());
    compare::printTable();
    // The table is already printed by now, so a file that cannot be written costs only the exit
    // status, not the results.
    if (!options.tsv.empty() && !compare::writeTsv(options.tsv)) {
        std::fprintf(stderr, "pollux_compare: cannot write %s\n", options.tsv.c_str());
        return 1;
    }
#if defined(POLLUX_COMPARE_VIPS)
    vips_shutdown();
#endif
#if defined(POLLUX_COMPARE_MAGICK)
    MagickWandTerminus();
#endif
    // A "short" verdict does not change the exit status; a script has to read the verdict column.
    return 0;
}
