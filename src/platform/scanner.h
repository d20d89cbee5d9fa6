// Scanners through SANE: whether a device can be listed, and the acquisition of one picture from
// a device with options set by name (each converted to the type the device declares for it).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/codecs/codec.h"

namespace platform {

// Options by name and value text: "true"/"false" (or 1/0) for switches, decimal numbers for
// integer and fixed-point options, the text itself for string options; buttons are pressed.
using ScanOptions = std::vector<std::pair<std::string, std::string>>;

// The name of the device to use: `wanted` when a listed device has that name, else (when `wanted`
// is empty) the first listed device; empty when there is none.
std::string scannerChooseDevice(const std::string &wanted);

enum class ScanResult { Picture, NoDevice, Failed };
// Opens the device (by name, or the first listed when empty), asks for colour ("mode" = "Color"
// when the device offers it and the options do not set a mode), applies the options in order and
// reads one picture as RGB (channels 3): grey frames are spread to three channels, three-pass
// frames (red, green, blue) are gathered, 16-bit samples keep their high byte, 1-bit samples
// become 0 or 255. Failed with the device's status text in `detail` for any error status, an
// option the device refuses, or a frame of implausible size.
ScanResult scanOnePicture(const std::string &device, const ScanOptions &options, codec::Picture &out,
                          std::string &detail);

// One frame as a device delivers it: format 0 grey, 1 RGB, 2 red, 3 green, 4 blue (SANE's frame
// numbers); samples of 1, 8 or 16 bits (16-bit ones in native byte order); lines bytesPerLine
// apart. The first frame allocates the RGB picture (channels 3); later ones (three-pass) must
// have its size and fill their channel. False with a reason for anything else.
struct ScanFrame {
    int format = 0;
    int depth = 8;
    int32_t pixelsPerLine = 0;
    int32_t bytesPerLine = 0;
    int32_t lines = 0;
    const uint8_t *bytes = nullptr;
};
bool addScanFrame(codec::Picture &picture, const ScanFrame &frame, std::string &detail);

}  // namespace platform
