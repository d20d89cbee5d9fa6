// Picture files the way every reader of the engine takes them: by their contents, metafiles drawn
// at the canvas size over the paint colour.
#pragma once
#include "platform/codecs/codec.h"

// Metafiles come back as RGB (channels 3) at the canvas size, everything else as RGBA; NotOpened
// when the file cannot be opened at all.
codec::ReadResult readCanvasPictureFile(const char *path, codec::Picture &out);
