// The entries of the filter catalogue that are more than one routine: level tables, quad warps,
// recipes and the file-driven entries. Each file below lists its entries by catalogue name; the
// catalogue table joins them to its rows by name once, when it is first used.
#pragma once
#include <span>

#include "catalogue/filter_request.h"
#include "support/outcome.h"

namespace catalogue {

using EntryHandler = void (*)(const FilterRequest &);
// An entry that can be refused a block it needs: NoMemory then, and the frame of the call reports it.
using RefusableEntry = Outcome (*)(const FilterRequest &);

// One entry by name: either kind of routine, the other left null.
struct NamedHandler {
    const char *name;  // the catalogue name, exactly
    EntryHandler run = nullptr;
    RefusableEntry refusable = nullptr;

    // Runs the entry: its outcome, or Done for an entry that cannot be refused.
    Outcome operator()(const FilterRequest &r) const {
        if (refusable) return refusable(r);
        run(r);
        return Outcome::Done;
    }
};

// The list row of an entry that reports its outcome.
constexpr NamedHandler refusableEntry(const char *name, RefusableEntry run) { return {name, nullptr, run}; }

std::span<const NamedHandler> levelTableHandlers();  // level_tables.cpp
std::span<const NamedHandler> quadWarpHandlers();    // quad_warps.cpp
// Grey, invert and blur chains blended back, and the photo-pop family.
std::span<const NamedHandler> sketchRecipeHandlers();  // sketch_recipes.cpp
// Glows, shadow, feather, noise, scratch-layer displacement, mask, reduce, clipboard fill.
std::span<const NamedHandler> layerRecipeHandlers();  // layer_recipes.cpp
std::span<const NamedHandler> fileDrivenHandlers();   // file_driven.cpp

}  // namespace catalogue
