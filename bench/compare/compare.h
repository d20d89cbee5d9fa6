// The comparison program's shared parts: timing by the median of repeated runs, the thread count
// of one measurement, the result table and the test pictures every peer gets in the same form.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace compare {

struct Options {
    int repeats = 5;                  // timed runs a measurement (after one untimed warm-up)
    std::vector<std::string> groups;  // empty: every group
    std::string tsv;                  // also write the rows to this file, tab-separated
    bool wants(const char *group) const;
};

// Seconds since an arbitrary start (steady clock).
double now();

// One side of a comparison: setup runs untimed before every timed run of work.
struct Contender {
    std::function<void()> setup;
    std::function<void()> work;
};

// Runs every contender once untimed, then `repeats` rounds in which each contender runs once in
// turn, timed; the median time of each. Taking turns spreads any change in the machine's load
// over all sides of a comparison alike. When the untimed round took over 5 s, three rounds at most.
std::vector<double> medianSeconds(int repeats, const std::vector<Contender> &contenders);
// One contender alone.
double medianSeconds(int repeats, const std::function<void()> &setup, const std::function<void()> &work);
inline double medianSeconds(int repeats, const std::function<void()> &work) {
    return medianSeconds(
        repeats, [] {}, work);
}

// The OpenMP thread count of one measurement, restored when the scope ends.
class ThreadCount {
public:
    explicit ThreadCount(int threads);
    ~ThreadCount();
    ThreadCount(const ThreadCount &) = delete;
    ThreadCount &operator=(const ThreadCount &) = delete;

private:
    int before_;
};

// Every core the program may use (the OpenMP default it started with).
int allCores();

// What a ratio must reach: at least or at most the goal value, or nothing (shown for reference).
enum class Goal { AtLeast, AtMost, None };

struct Row {
    std::string work;
    std::string pollux;  // pollux's figure
    std::string peer;    // the peer's or the baseline's figure, named
    std::string ratio;   // "peer missing" when the peer was not built in
    std::string goal;
    std::string verdict;  // "holds", "short", or "" when there is no goal
};

// Adds a row whose ratio is `ratio` (NaN: the peer is missing) written with `unit` after it, judged
// against `goal` / `goalValue`.
void addRow(const std::string &work, const std::string &pollux, const std::string &peer, double ratio,
            const std::string &unit, Goal goal, double goalValue);
// Adds a row whose figures and verdict the caller made.
void addRow(Row row);
// A peer that is not built in.
void addMissingRow(const std::string &work, const std::string &pollux, const std::string &peerName,
                   const std::string &goal);
void printTable();
// The rows as tab-separated values with a header line; false when the file cannot be written.
bool writeTsv(const std::string &path);
// Lines printed under the table (details of a summary row).
void addNote(const std::string &line);

// Empties pollux's last error text before a group; after it, a row saying what pollux reported
// when the text is no longer empty (a refused call takes no time and would look fast).
void clearPolluxError();
void checkPolluxError(const std::string &group);

// Text of a figure: "87.3 M px/s", "412 ms", "31.2 MB".
std::string rate(double pixelsPerSecond);
std::string duration(double seconds);
std::string megabytes(double bytes);
std::string fixed(double value, int decimals);
std::string goalText(Goal goal, double value, const std::string &unit);

// A picture like a painting, 8-bit straight RGBA: smooth colour fields, hard-edged discs of flat
// colour, fine grain over the right half. Alpha runs from alphaLow to alphaHigh (255 both: opaque)
// in soft diagonal bands. The same seed gives the same picture.
std::vector<uint8_t> paintingRGBA32(int32_t width, int32_t height, uint32_t seed, uint8_t alphaLow, uint8_t alphaHigh);
// The same picture at 16 bits a channel, each value v as v * 257 (so v is its high byte).
std::vector<uint16_t> widenRGBA32(const std::vector<uint8_t> &picture);

// The measurement groups (each adds its rows).
void runMerge(const Options &options);
void runModes(const Options &options);
void runDisplay(const Options &options);
void runDabs(const Options &options);
void runResize(const Options &options);
void runUndo(const Options &options);
void runPng(const Options &options);

}  // namespace compare
