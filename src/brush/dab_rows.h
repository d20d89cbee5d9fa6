// The dab renderer's choice of row loop. Common dabs (plain paint, plain smudge) run loops
// specialised for them; switched off, every dab runs the general loop, which gives the same
// pixels. The switch exists so that tests can compare the two.
#pragma once

void setSpecialisedDabRows(bool on);

// The set-up kept from dab to dab along a stroke (on by default). Off, every dab makes its set-up
// afresh, which gives the same pixels; tests compare the two.
void setDabSetUpCache(bool on);

// A batch of dabs is kBatchValuesPerDab values a dab (x, y, red, green, blue), at most
// kMaxBatchDabs dabs a call.
constexpr int32_t kBatchValuesPerDab = 5;
constexpr int32_t kMaxBatchDabs = 1 << 24;
