/*
 * Reads a picture file for the canvas size, passing the paint colour's high bytes as background
 * and leaving its alpha out.
 */
#include "core/picture_files.h"

#include "core/canvas.h"
#include "core/paint_colour.h"
#include "core/pixel.h"

codec::ReadResult readCanvasPictureFile(const char *path, codec::Picture &out) {
    const ToolColor &colour = currentColour();
    const codec::RGB background{narrow16(colour.r), narrow16(colour.g), narrow16(colour.b)};
    return codec::readPictureFile(path, canvas().width, canvas().height, background, out);
}
