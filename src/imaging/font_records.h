// The font records of the text tool and the text brush: 60 bytes each in the layout of a Windows
// LOGFONTA (height, width, escapement, orientation, weight as int32; italic, underline, strike-out,
// character set, output precision, clip precision, quality, pitch and family as bytes; a 32-byte
// face name). All zero until a host fills one; an empty record asks for the default sans face.
#pragma once
#include <cstdint>

constexpr int32_t kFontRecordBytes = 60;
constexpr int32_t kFontFaceNameBytes = 32;

struct FontRecords {
    uint8_t textTool[kFontRecordBytes] = {};
    uint8_t textBrush[kFontRecordBytes] = {};
};

[[gnu::const]] FontRecords &fontRecords();
