// Reading the desktop clipboard's picture for the engine's own use (the filter menu's clipboard
// fill), as PLX_FromClipboard does.
#pragma once

// The clipboard's picture into the new-RGBA buffer; false, the buffer untouched, when there is no
// display, no picture or it cannot be decoded.
bool readClipboardIntoNewRGBA();
