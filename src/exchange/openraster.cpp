// OpenRaster saving, loading and description, and their host-extension exports.
#include "exchange/openraster.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "composite/merge.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "history/undo_store.h"
#include "platform/codecs/codec.h"
#include "platform/png16.h"
#include "platform/resample.h"
#include "platform/zip_archive.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/fixed_point.h"
#include "support/last_error.h"

namespace ora {
namespace {
// openDocument compares the whole mimetype entry with this text, so even a trailing newline makes
// a file count as not OpenRaster.
constexpr const char *kMimeType = "image/openraster";
// This is only written into the image element. The parser is created without namespace handling,
// so the reader matches attribute names literally, "pollux:" prefix included.
constexpr const char *kNamespace = "https://pollux.invalid/openraster";
constexpr int32_t kFirstSlot = 1, kLastSlot = kSlotCount - 1;  // the tracing slot is not a document layer
// Besides bounding memory, 4 MiB keeps the length well inside the int that XML_Parse takes.
constexpr uint64_t kMaxStackBytes = 4u << 20;
constexpr int32_t kThumbnailSide = 256;
constexpr int kLayerCompression = 3;

// The table is searched in both directions, by number when saving and by name when loading, so
// each number and each name may appear only once. Modes left out of it get a name from ownOpName.
struct OpName {
    int32_t mode;
    const char *op;
};
// Modes whose name has an SVG compositing counterpart.
constexpr OpName kSvgOps[] = {
    {0, "svg:src-over"},    {1, "svg:multiply"},    {2, "svg:screen"},       {3, "svg:darken"},
    {4, "svg:lighten"},     {5, "svg:difference"},  {7, "svg:exclusion"},    {11, "svg:overlay"},
    {12, "svg:hard-light"}, {13, "svg:soft-light"}, {14, "svg:color-dodge"}, {15, "svg:color-burn"},
    {18, "svg:plus"},       {23, "svg:hue"},        {24, "svg:saturation"},  {25, "svg:luminosity"},
    {26, "svg:color"},
};

// Builds the name from the engine's own mode name, in lower case with hyphens for spaces, so a
// mode called "Some Mode" gives "pollux:some-mode". modeOfCompositeOp rebuilds these strings to
// recognise them, so a change here or to a mode's name stops older files from matching. The cast
// matters because tolower is undefined for negative char values.
std::string ownOpName(int32_t mode) {
    const char *name = blendModeName(mode);
    if (!name) return "pollux:mode-" + std::to_string(mode);
    std::string op = "pollux:";
    for (const char *c = name; *c; ++c) op += *c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(*c)));
    return op;
}

// One pass over the input means the ampersands it inserts are not escaped again. Bytes of
// multi-byte UTF-8 characters pass through whole: the unsigned cast keeps them at 0x80 or above,
// where a signed char would fall below 0x20 and turn into a space.
std::string xmlEscaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // Control characters have no place in an attribute; they become spaces.
                out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
        }
    }
    return out;
}

// Accepts a decimal number only if it takes up the whole text and lies within lo to hi, both
// included. "12px" fails at the leftover letters, an empty text at the first test, and a number
// too long for 64 bits through errno, which has to be cleared beforehand. value is written only on
// success.
bool parseInt(const char *text, int64_t lo, int64_t hi, int64_t &value) {
    if (!text || !*text) return false;
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    value = v;
    return true;
}

// State shared by the expat callbacks through the user data pointer. The canvas size goes straight
// into the document, while layers collect in file order in topFirst, and parseStack reverses them
// once parsing has succeeded.
struct StackParser {
    Document *document = nullptr;
    XML_Parser parser = nullptr;
    std::string detail;
    int depth = 0;  // element depth
    int stackDepth = 0;
    bool sawImage = false;
    bool failed = false;
    std::vector<LayerEntry> topFirst;

    // Records the first reason and stops the parser (nothing after it is read, let alone expanded).
    void fail(const std::string &why) {
        if (!failed) detail = why;
        failed = true;
        // XML_FALSE makes the stop final, so the parser cannot be resumed and XML_Parse reports an
        // error.
        if (parser) XML_StopParser(parser, XML_FALSE);
    }
};

// Expat passes names and values alternately and ends the list with a null. The returned pointer is
// valid only during the callback, so callers copy or convert the value at once.
const char *attribute(const XML_Char **attributes, const char *name) {
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
    return nullptr;
}

// Checks position by depth: image must be at 1, stack at 2 and layer at 3. Unknown elements
// directly inside the stack are refused, since skipping them would change the picture, while
// unknown ones beside the stack or inside a layer are ignored.
void XMLCALL startElement(void *data, const XML_Char *element, const XML_Char **attributes) {
    auto *p = static_cast<StackParser *>(data);
    ++p->depth;
    // Expat may still deliver some callbacks after a stop, so nothing more is recorded once a
    // failure is set. The depth is counted before this test to stay in step with endElement.
    if (p->failed) return;
    if (p->depth == 1) {
        if (std::strcmp(element, "image") != 0) return p->fail("stack.xml does not start with an image element");
        int64_t w = 0, h = 0;
        if (!parseInt(attribute(attributes, "w"), 1, 65535, w) || !parseInt(attribute(attributes, "h"), 1, 65535, h))
            return p->fail("the image has no valid width and height");
        p->document->width = int32_t(w), p->document->height = int32_t(h);
        p->sawImage = true;
        return;
    }
    if (std::strcmp(element, "stack") == 0) {
        // A stack inside another raises stackDepth to 2 and is refused. Closing a stack lowers the
        // count again, so a second stack beside the first is read too, and its layers follow in
        // the same list.
        if (++p->stackDepth > 1 || p->depth != 2) return p->fail("layer groups (nested stacks) are not supported");
        return;
    }
    if (std::strcmp(element, "layer") == 0) {
        if (p->stackDepth != 1 || p->depth != 3) return p->fail("a layer outside the stack");
        LayerEntry layer;
        const char *src = attribute(attributes, "src");
        if (!src || !*src) return p->fail("a layer without a source picture");
        layer.source = src;
        if (const char *name = attribute(attributes, "name")) layer.name = name;
        int64_t v = 0;
        if (const char *x = attribute(attributes, "x")) {
            if (!parseInt(x, -65535, 65535, v)) return p->fail("a layer with a bad x position");
            layer.x = int32_t(v);
        }
        if (const char *y = attribute(attributes, "y")) {
            if (!parseInt(y, -65535, 65535, v)) return p->fail("a layer with a bad y position");
            layer.y = int32_t(v);
        }
        // The engine's own attribute wins because it holds the slot's integer exactly, including
        // values above 256. The standard attribute is a fraction scaled so that 1.0 is 256: 0.5
        // becomes 128, and 1.7 is clamped to 256.
        if (const char *own = attribute(attributes, "pollux:opacity")) {
            if (!parseInt(own, 0, 65535, v)) return p->fail("a layer with a bad opacity");
            layer.opacity = uint16_t(v);
        } else if (const char *opacity = attribute(attributes, "opacity")) {
            char *end = nullptr;
            const double o = std::strtod(opacity, &end);
            // strtod also accepts "nan" and "inf". A NaN would pass through the clamp and has no
            // valid rounding to an integer.
            if (*end || !std::isfinite(o)) return p->fail("a layer with a bad opacity");
            layer.opacity = uint16_t(std::lround(std::clamp(o, 0.0, 1.0) * 256));
        }
        if (const char *visibility = attribute(attributes, "visibility"))
            layer.visible = std::strcmp(visibility, "hidden") != 0;
        const char *op = attribute(attributes, "composite-op");
        // The text is kept as the file gave it for describeText, even when modeOfCompositeOp does
        // not know it and falls back to mode 0.
        layer.compositeOp = op && *op ? op : "svg:src-over";
        layer.mode = modeOfCompositeOp(layer.compositeOp);
        layer.modeName = blendModeName(layer.mode) ? blendModeName(layer.mode) : "";
        if (const char *given = attribute(attributes, "pollux:mode-name"))
            // The host's own spelling, kept when it names the same mode and fits the slot.
            if (std::strlen(given) < size_t(kModeNameCapacity) && int32_t(lookupBlendMode(given)) == layer.mode)
                layer.modeName = given;
        if (const char *lock = attribute(attributes, "pollux:transparency-locked"))
            layer.locked = std::strcmp(lock, "1") == 0;
        // The range check matters beyond parsing, because load uses this number directly as an
        // index into the slot table.
        if (const char *slot = attribute(attributes, "pollux:slot")) {
            if (!parseInt(slot, kFirstSlot, kLastSlot, v)) return p->fail("a layer with a bad slot number");
            layer.slot = int32_t(v);
        }
        // The limit allows one layer per document slot. It also keeps the numbering that
        // parseStack gives to other programs' files from running past the last slot.
        p->topFirst.push_back(std::move(layer));
        if (p->topFirst.size() > size_t(kLastSlot))
            return p->fail("too many layers for the slots (at most " + std::to_string(kLastSlot) + ")");
        return;
    }
    // Anything else (text layers, filters, other programs' elements) has no place in our stack.
    if (p->stackDepth == 1 && p->depth == 3) return p->fail(std::string("unsupported stack element <") + element + ">");
}

// Undoes the counting of startElement. It has no test for failure, so the counts stay paired even
// for an element whose start was refused.
void XMLCALL endElement(void *data, const XML_Char *element) {
    auto *p = static_cast<StackParser *>(data);
    --p->depth;
    if (std::strcmp(element, "stack") == 0 && p->stackDepth > 0) --p->stackDepth;
}

// Refuses document type declarations: no entities, so no entity expansion.
void XMLCALL doctypeStart(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int) {
    static_cast<StackParser *>(data)->fail("stack.xml has a document type declaration");
}
}  // namespace

// The SVG name is preferred because other programs understand it; the engine's own name is for
// modes without a counterpart.
std::string compositeOpOf(int32_t mode) {
    for (const OpName &o : kSvgOps)
        if (o.mode == mode) return o.op;
    return ownOpName(mode);
}

// The inverse of compositeOpOf for modes that have a name: 14 is saved as "svg:color-dodge" and
// read back as 14. An operation nobody here knows becomes 0, which is plain src-over, so a foreign
// file still loads.
int32_t modeOfCompositeOp(const std::string &op) {
    for (const OpName &o : kSvgOps)
        if (op == o.op) return o.mode;
    for (int32_t mode = 0; mode < kBlendModeCount; ++mode)
        if (blendModeName(mode) && op == ownOpName(mode)) return mode;
    return 0;
}

// Fills the document from stack.xml, with layers bottom first and a distinct slot for each. On
// failure the reason is in detail and the layer list is empty, although the size may already be
// set.
bool parseStack(const std::vector<uint8_t> &xml, Document &document, std::string &detail) {
    document = Document{};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return detail = "no memory", false;
    StackParser p;
    p.document = &document;
    p.parser = parser;
    XML_SetUserData(parser, &p);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetStartDoctypeDeclHandler(parser, doctypeStart);
    const bool parsed =
        XML_Parse(parser, reinterpret_cast<const char *>(xml.data()), int(xml.size()), 1) == XML_STATUS_OK;
    // When a callback stopped the parser, XML_Parse fails as well. The callback's reason is the
    // more exact one, so expat's general message is used only if there is none.
    if (!parsed && !p.failed)
        p.fail(std::string("stack.xml is not well-formed XML (") + XML_ErrorString(XML_GetErrorCode(parser)) + ")");
    XML_ParserFree(parser);
    if (!p.failed && !p.sawImage) p.fail("stack.xml has no image");
    if (p.failed) return detail = p.detail, false;
    // OpenRaster lists the top layer first, whereas the slot numbering below and describeText
    // expect the background first.
    document.layers.assign(p.topFirst.rbegin(), p.topFirst.rend());
    // Our own files name each layer's slot; other files fill slots from the background up.
    bool ownSlots = !document.layers.empty();
    // The stored slots count only if every layer has one and they rise strictly from the bottom
    // up. 1, 3, 7 is kept with its gaps; 1, 3, 3 or 1, 7, 3 makes the whole stack renumbered 1, 2,
    // 3. Strict order also means no two layers can land in the same slot in load.
    for (size_t i = 0; i < document.layers.size() && ownSlots; ++i)
        ownSlots = document.layers[i].slot != 0 && (i == 0 || document.layers[i].slot > document.layers[i - 1].slot);
    for (size_t i = 0; i < document.layers.size(); ++i)
        if (!ownSlots) document.layers[i].slot = kFirstSlot + int32_t(i);
    return true;
}

namespace {
struct ReaderCloser {
    void operator()(platform::ZipReader *r) const { platform::zipClose(r); }
};
using Reader = std::unique_ptr<platform::ZipReader, ReaderCloser>;

// The largest stored size a layer PNG of that many pixels can sensibly have (incompressible
// 16-bit RGBA plus the format's overhead).
uint64_t layerEntryLimit(int64_t pixels) { return uint64_t(pixels) * 8 * 11 / 10 + (1u << 20); }

// Checks the mimetype before it looks at the stack, so a file of another kind gets a clear
// message. The reader stays open on success, because describe and load go on to fetch the layer
// pictures through it.
bool openDocument(const char *path, Reader &reader, Document &document, std::string &detail) {
    reader.reset(platform::zipOpen(path, detail));
    if (!reader) return false;
    std::vector<uint8_t> bytes;
    if (!platform::zipRead(reader.get(), "mimetype", 64, bytes, detail))
        return detail = "not an OpenRaster file (" + detail + ")", false;
    if (std::string(bytes.begin(), bytes.end()) != kMimeType)
        return detail = "not an OpenRaster file (wrong mimetype)", false;
    if (!platform::zipRead(reader.get(), "stack.xml", kMaxStackBytes, bytes, detail)) return false;
    return parseStack(bytes, document, detail);
}
}  // namespace

// Works without a canvas and decodes no pixels: each layer's PNG is read from the archive, but
// only its header is examined, for the size and bit depth. One unreadable layer fails the whole
// description.
bool describe(const char *path, Document &document, std::string &detail) {
    Reader reader;
    if (!openDocument(path, reader, document, detail)) return false;
    // The sides can each be 65535, whose product of 4,294,836,225 does not fit in 32 bits.
    const int64_t pixels = int64_t(document.width) * document.height;
    for (LayerEntry &layer : document.layers) {
        std::vector<uint8_t> png;
        if (!platform::zipRead(reader.get(), layer.source, layerEntryLimit(4 * pixels), png, detail)) return false;
        if (!platform::pngHeader(png.data(), png.size(), layer.width, layer.height, layer.bitDepth))
            return detail = layer.source + " is not a PNG picture", false;
    }
    return true;
}

namespace {
std::vector<uint8_t> png8InMemory(const uint8_t *rgba, int32_t width, int32_t height, bool &ok) {
    std::vector<uint8_t> out;
    char *buffer = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&buffer, &size);
    ok = false;
    if (!memory) return out;
    codec::PngOptions options;
    options.channels = 4;
    ok = codec::writePNG(memory, rgba, width, height, options);
    // open_memstream settles the buffer and its size only when the stream is flushed or closed, so
    // the copy below has to come after this. fclose stands first in the condition so that the
    // stream is closed even when the PNG writer failed.
    ok = std::fclose(memory) == 0 && ok;
    if (ok) out.assign(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::string layerName(int32_t slot) { return slot == kBackgroundSlot ? "Background" : "Layer " + std::to_string(slot); }

// Writes the mimetype first, as OpenRaster requires, then the layer pictures, the stack, the
// merged picture and the thumbnail. Slots are only read, so a failed save leaves the canvas as it
// was.
bool save(const char *path, std::string &detail) {
    const int32_t w = canvas().width, h = canvas().height;
    if (w <= 0 || h <= 0) return detail = "there is no canvas", false;
    // Until the commit at the end, the archive belongs to this pointer, so any early return
    // discards it instead of leaving it half written.
    std::unique_ptr<platform::ZipWriter, void (*)(platform::ZipWriter *)> zip(platform::zipCreate(path),
                                                                              platform::zipDiscard);
    if (!zip) return detail = "cannot write " + std::string(path ? path : ""), false;
    const std::string mime = kMimeType;
    if (!platform::zipAdd(zip.get(), "mimetype", std::vector<uint8_t>(mime.begin(), mime.end()), true))
        return detail = "cannot write the archive", false;

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<image version=\"0.0.5\" w=\"" + std::to_string(w) +
                      "\" h=\"" + std::to_string(h) + "\" xmlns:pollux=\"" + kNamespace + "\">\n  <stack>\n";
    std::vector<std::vector<uint8_t>> pictures;
    // Counts down because the stack lists the top layer first. Empty slots are skipped, but the
    // real number goes into pollux:slot, so layers in slots 1 and 5 return to 1 and 5 and not to 1
    // and 2.
    for (int32_t n = kLastSlot; n >= kFirstSlot; --n) {
        const LayerSlot &slot = layerTable().slots[n];
        if (slot.empty()) continue;
        const std::string source = "data/layer" + std::to_string(n) + ".png";
        std::vector<uint8_t> png;
        if (!platform::encodePng16(slot.pixels.get(), slot.width, slot.height, size_t(slot.stride), kLayerCompression,
                                   png))
            return detail = "cannot encode the picture of slot " + std::to_string(n), false;
        if (!platform::zipAdd(zip.get(), source, std::move(png), true))
            return detail = "cannot write the archive", false;
        char opacity[32];
        // 128 is written as 0.50000000 and 256 as 1.00000000. Anything above 256 is capped in this
        // standard attribute, while pollux:opacity carries the exact number.
        std::snprintf(opacity, sizeof opacity, "%.8f", std::min(1.0, slot.opacity / 256.0));
        // Layer names are made up from letters, digits and a space, so they need no escaping; the
        // slot's mode name is free text and does.
        xml += "    <layer name=\"" + layerName(n) + "\" src=\"" + source + "\" x=\"0\" y=\"0\" opacity=\"" + opacity +
               "\" visibility=\"" + (slot.visible ? "visible" : "hidden") + "\" composite-op=\"" +
               compositeOpOf(int32_t(slot.blendMode)) + "\" pollux:slot=\"" + std::to_string(n) +
               "\" pollux:opacity=\"" + std::to_string(slot.opacity) + "\" pollux:mode-name=\"" +
               xmlEscaped(slot.modeName) + "\" pollux:transparency-locked=\"" + (slot.transparencyLocked ? "1" : "0") +
               "\"/>\n";
    }
    xml += "  </stack>\n</image>\n";
    // The stack follows the layer pictures because its text is built in the same loop that encodes
    // them.
    if (!platform::zipAdd(zip.get(), "stack.xml", std::vector<uint8_t>(xml.begin(), xml.end()), false))
        return detail = "cannot write the archive", false;

    // The flattened canvas, a strip of rows at a time.
    const size_t pixels = size_t(w) * size_t(h);
    // The 8-bit page is held whole since both the merged PNG and the thumbnail are made from it.
    // Only the 16-bit merge, twice as large per pixel, is limited to strips.
    std::vector<uint8_t> merged(pixels * 4);
    constexpr int32_t kStrip = 64;
    std::vector<uint16_t> strip(size_t(w) * kStrip * 4);
    for (int32_t y = 0; y < h; y += kStrip) {
        // The last strip may be shorter: a height of 100 gives strips of 64 and 36 rows.
        const int32_t rows = std::min(kStrip, h - y);
        mergeVisibleLayersInto(strip.data(), 0, y, w, rows);
        uint8_t *out = merged.data() + size_t(y) * size_t(w) * 4;
        for (size_t i = 0, n = size_t(w) * size_t(rows) * 4; i < n; ++i) out[i] = narrow16(strip[i]);
    }
    bool ok = false;
    std::vector<uint8_t> mergedPng = png8InMemory(merged.data(), w, h, ok);
    if (!ok || !platform::zipAdd(zip.get(), "mergedimage.png", std::move(mergedPng), true))
        return detail = "cannot write the merged picture", false;
    // Fits the longer side to 256 and does not enlarge: 1024 x 512 has a scale of 0.25 and gives
    // 256 x 128, while 100 x 50 stays as it is. In a 4000 x 10 picture the height comes to 0.64,
    // which truncates to 0 and is raised to 1.
    const double scale = std::min(1.0, double(kThumbnailSide) / std::max(w, h));
    const int32_t tw = std::max(1, int32_t(w * scale)), th = std::max(1, int32_t(h * scale));
    std::vector<uint8_t> thumbnail(size_t(tw) * size_t(th) * 4);
    if (!platform::resizeImage(merged.data(), w, h, size_t(w) * 4, thumbnail.data(), tw, th, size_t(tw) * 4, 4,
                               platform::kResampleAreaAverage))
        return detail = "cannot make the thumbnail", false;
    std::vector<uint8_t> thumbnailPng = png8InMemory(thumbnail.data(), tw, th, ok);
    if (!ok || !platform::zipAdd(zip.get(), "Thumbnails/thumbnail.png", std::move(thumbnailPng), true))
        return detail = "cannot write the thumbnail", false;
    // release hands the archive over to the commit, so the pointer's discard no longer runs on it.
    if (!platform::zipCommit(zip.release())) return detail = "cannot write " + std::string(path), false;
    return true;
}

// entry points into the document's layer list, so that list must stay alive and unchanged until
// the slots are filled.
struct LoadedLayer {
    const LayerEntry *entry;
    HeapArray<uint16_t> pixels;
};

// Works in two phases: every layer is read, decoded and placed on a canvas-sized block first, and
// only then are the slots touched. Anything that can be refused returns in the first phase, so a
// bad file leaves the current layers and the undo history alone.
bool load(const char *path, std::string &detail) {
    const int32_t w = canvas().width, h = canvas().height;
    if (w <= 0 || h <= 0) return detail = "there is no canvas to load into", false;
    Reader reader;
    Document document;
    if (!openDocument(path, reader, document, detail)) return false;
    // The sizes must match exactly, because each slot is given the canvas's width, height and
    // stride below.
    if (document.width != w || document.height != h)
        return detail = "the file is " + std::to_string(document.width) + " x " + std::to_string(document.height) +
                        ", the canvas " + std::to_string(w) + " x " + std::to_string(h),
               false;
    const int64_t canvasPixels = int64_t(w) * h;
    // A layer may be larger than the canvas, since its position can let it hang over the edges,
    // but only up to four times the canvas's pixels and no more than any picture may have.
    const int64_t maxLayerPixels = std::min<int64_t>(4 * canvasPixels, codec::kMaxPicturePixels);
    std::vector<LoadedLayer> loaded;
    for (const LayerEntry &layer : document.layers) {
        std::vector<uint8_t> png;
        if (!platform::zipRead(reader.get(), layer.source, layerEntryLimit(maxLayerPixels), png, detail)) return false;
        platform::Picture16 picture;
        if (!platform::decodePng16(png.data(), png.size(), maxLayerPixels, picture))
            return detail = layer.source + " is not a PNG picture the engine can take", false;
        // The compressed bytes are released before the canvas-sized block is allocated, which
        // lowers the peak memory.
        png = {};
        HeapArray<uint16_t> pixels = x_NewShortUndoReduce(size_t(canvasPixels) * 4);
        if (!pixels) return detail = "not enough memory for the layers", false;
        // Pixels the picture does not cover stay zero, that is, fully transparent. A pixel is four
        // 16-bit values, hence 8 bytes.
        std::memset(pixels.get(), 0, size_t(canvasPixels) * 8);
        // The layer's picture lands at its position, clipped to the canvas.
        const int32_t x0 = std::max(0, layer.x), y0 = std::max(0, layer.y);
        // The sum is made in 64 bits so that position plus width cannot overflow. For x = -10, a
        // picture 50 wide and a canvas 100 wide, x0 is 0 and x1 is 40: 40 pixels are copied,
        // starting at column 10 of the picture.
        const int32_t x1 = int32_t(std::min<int64_t>(w, int64_t(layer.x) + picture.width));
        const int32_t y1 = int32_t(std::min<int64_t>(h, int64_t(layer.y) + picture.height));
        // A picture wholly above or below the canvas gives an empty range of rows. One wholly to
        // the side has x1 at or below x0, and without that test the negative width would turn into
        // a huge byte count.
        for (int32_t y = y0; y < y1; ++y)
            if (x1 > x0)
                std::memcpy(
                    pixels.get() + (size_t(y) * size_t(w) + size_t(x0)) * 4,
                    picture.pixels.get() + (size_t(y - layer.y) * size_t(picture.width) + size_t(x0 - layer.x)) * 4,
                    size_t(x1 - x0) * 8);
        loaded.push_back({&layer, std::move(pixels)});
    }
    // Everything is read: the stack is replaced in one go.
    LayerTable &layers = layerTable();
    // Slots the file does not use are emptied too, so no layer of the previous stack shows
    // through.
    for (int32_t n = kFirstSlot; n <= kLastSlot; ++n) layers.slots[n].pixels.reset();
    for (LoadedLayer &l : loaded) {
        // The index is in range: the parser either checked the slot number or assigned it from 1
        // up, with no more layers than slots.
        LayerSlot &slot = layers.slots[l.entry->slot];
        slot.pixels = std::move(l.pixels);
        // The stride counts 16-bit values, not bytes, so a row of w pixels has w x 4 of them.
        slot.width = w, slot.height = h, slot.stride = w * 4;
        slot.visible = l.entry->visible ? 1 : 0;
        slot.transparencyLocked = l.entry->locked ? 1 : 0;
        slot.opacity = l.entry->opacity;
        slot.alphaScale = 255;
        // Clearing the whole field first leaves no tail of a longer old name behind a shorter new
        // one.
        std::memset(slot.modeName, 0, sizeof slot.modeName);
        copyModeName(slot.modeName, l.entry->modeName.c_str());
        slot.blendMode = blendModeFromNumber(l.entry->mode);
    }
    // Ends as the highest slot that holds pixels; 1 is the answer for a file without layers.
    layers.topLayer = 1;
    for (int32_t n = 1; n < kSlotCount; ++n)
        if (layers.slots[n].pixels) layers.topLayer = n;
    // The texture map and the history belonged to the stack that is gone.
    layers.texture.reset();
    clearUndo();
    return true;
}

// Expects a document filled by describe, since parseStack alone does not set the picture sizes and
// bit depths. Opacity is shown with 256 as 100.0%, so 64 reads 25.0%.
std::string describeText(const Document &d) {
    std::string text = "size: " + std::to_string(d.width) + " x " + std::to_string(d.height) +
                       "\nlayers: " + std::to_string(d.layers.size()) + " (bottom first)\n";
    for (const LayerEntry &l : d.layers) {
        char opacity[32];
        std::snprintf(opacity, sizeof opacity, "%.1f%%", l.opacity * 100.0 / 256.0);
        text += "slot " + std::to_string(l.slot) + ": \"" + l.name + "\" " + l.compositeOp + " (" +
                (l.modeName.empty() ? "Normal" : l.modeName) + "), opacity " + opacity + ", " +
                (l.visible ? "visible" : "hidden") + (l.locked ? ", transparency locked" : "") + ", " +
                std::to_string(l.width) + " x " + std::to_string(l.height) + " at (" + std::to_string(l.x) + ", " +
                std::to_string(l.y) + "), " + std::to_string(l.bitDepth) + "-bit\n";
    }
    return text;
}

// Holds the last description so that the pointer handed to the host outlives the call.
std::string gInfo;
}  // namespace
}  // namespace ora

// Returns 1 on success. On failure it returns 0, and the specific reason from save becomes the
// last error, prefixed with the function's name.
extern "C" PLX_API int32_t PLX_SaveOpenRaster(const char *path) {
    return guarded(error_text::SaveOpenRaster, 0, [&]() -> int32_t {
        std::string detail;
        if (ora::save(path, detail)) return 1;
        setLastError(("SaveOpenRaster: " + detail).c_str());
        return 0;
    });
}

// Needs an existing canvas of the same size as the file; otherwise the last error gives both
// sizes.
extern "C" PLX_API int32_t PLX_LoadOpenRaster(const char *path) {
    return guarded(error_text::LoadOpenRaster, 0, [&]() -> int32_t {
        std::string detail;
        if (ora::load(path, detail)) return 1;
        setLastError(("LoadOpenRaster: " + detail).c_str());
        return 0;
    });
}

// The host must not free the returned text, and must copy it if it is needed past the next
// successful call, which overwrites it. A failed call returns null and leaves the earlier text in
// place.
extern "C" PLX_API const char *PLX_GetOpenRasterInfo(const char *path) {
    return guarded(error_text::GetOpenRasterInfo, static_cast<const char *>(nullptr), [&]() -> const char * {
        ora::Document document;
        std::string detail;
        if (!ora::describe(path, document, detail)) {
            setLastError(("GetOpenRasterInfo: " + detail).c_str());
            return nullptr;
        }
        ora::gInfo = ora::describeText(document);
        return ora::gInfo.c_str();
    });
}
