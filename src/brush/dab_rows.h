// The dab renderer's choice of row loop. Common dabs (plain paint, plain smudge) run loops
// specialised for them; switched off, every dab runs the general loop, which gives the same
// pixels. The switch exists so that tests can compare the two.
#pragma once

void setSpecialisedDabRows(bool on);
