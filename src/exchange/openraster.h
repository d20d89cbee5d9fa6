// Layered OpenRaster files (.ora): the layer stack saved and loaded whole.
//
// Saving writes `mimetype` (first, stored), `stack.xml`, one 16-bit RGBA PNG a layer under data/,
// `mergedimage.png` (the flattened canvas) and `Thumbnails/thumbnail.png` (at most 256 pixels a
// side). Blend modes become `svg:` composite operations where a mode of the same name exists and
// `pollux:` names (the mode name in lower case, spaces as hyphens) for the rest; the slot, the exact
// opacity, the mode name as the host gave it and the transparency lock are kept in `pollux:`
// attributes so our own files come back exactly. Loading replaces the whole stack (slots 1..271)
// or, when anything cannot be honoured, changes nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ora {

struct LayerEntry {
    std::string source;  // path of the layer PNG inside the archive
    std::string name;
    std::string compositeOp;  // as written in the file ("svg:src-over" when absent)
    int32_t mode = 0;         // our blend mode for it
    std::string modeName;     // the name the slot gets
    int32_t x = 0, y = 0;
    uint16_t opacity = 256;  // 1/256 steps
    bool visible = true;
    bool locked = false;
    int32_t slot = 0;               // the slot it loads into
    int32_t width = 0, height = 0;  // of its PNG (filled in by describe)
    int32_t bitDepth = 0;
};

struct Document {
    int32_t width = 0, height = 0;
    std::vector<LayerEntry> layers;  // bottom first
};

// The composite operation written for a blend mode, and the mode of an operation (unknown
// operations give 0, "Normal", as OpenRaster readers treat them as svg:src-over).
std::string compositeOpOf(int32_t mode);
int32_t modeOfCompositeOp(const std::string &op);

// Parses stack.xml; false with a reason for anything that is not a flat stack of layers.
bool parseStack(const std::vector<uint8_t> &xml, Document &document, std::string &detail);

// Reads the archive's stack and every layer's PNG header; false with a reason.
bool describe(const char *path, Document &document, std::string &detail);

}  // namespace ora
