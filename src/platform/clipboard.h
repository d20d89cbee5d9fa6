// The desktop clipboard over the X11 CLIPBOARD selection. Copying hands an already encoded, never
// changed payload to a background owner that answers other programs' requests from its own X
// connection (a selection lives only while its owner answers); pasting asks the current owner for
// a PNG first, then a BMP. Neither side ever waits longer than a few seconds, and without a
// display nothing waits at all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// What the engine offers: the same picture as PNG and as a 32-bit BMP.
struct ClipboardPayload {
    std::vector<uint8_t> png;
    std::vector<uint8_t> bmp;
};

// Makes the engine the owner of CLIPBOARD with this payload. False when there is no display, the
// owner could not start or another client took the selection at once.
bool publishClipboard(std::shared_ptr<const ClipboardPayload> payload);

enum class ClipboardFormat { Nothing, PNG, BMP };
struct ClipboardPicture {
    ClipboardFormat format = ClipboardFormat::Nothing;
    std::vector<uint8_t> bytes;
    size_t chunks = 0;  // INCR chunks it came in (0: one property)
};
// The clipboard's picture as its owner sends it (image/png preferred, then image/bmp; INCR
// transfers reassembled). Format Nothing when there is no display, no owner, no picture target, or the
// owner does not answer in time.
ClipboardPicture readClipboardPicture();

// Whether the engine's owner currently holds CLIPBOARD (for tests and diagnostics).
bool engineOwnsClipboard();
// Ends the owner and its connection; the selection is given up. Also run at process exit.
void stopClipboardOwner();

// Transfers above this many bytes go in INCR chunks of this size.
size_t clipboardChunkBytes();

}  // namespace platform
