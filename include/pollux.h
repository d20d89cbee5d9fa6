/*
 * pollux: a painting engine with a flat C interface.
 *
 * The engine holds one canvas at a time and all of its state lives inside the library: there are
 * no handles to create or free. Call every function from one thread, one call at a time.
 * Layers are 16-bit straight RGBA (four uint16_t a pixel, alpha 65535 opaque); 8-bit buffers are
 * RGBA32 (four bytes a pixel), RGB24 or BGR24. Failures never escape: a failing call returns 0 or
 * nothing and leaves a short text in PLX_GetLastError().
 * A row step (row bytes) smaller than the bytes a call touches in each row, a negative one included,
 * is refused with the call's text and nothing is read or written. Paths are opened without blocking
 * and must name regular files: directories, FIFOs and devices are refused at once.
 */
#ifndef POLLUX_H
#define POLLUX_H

#include <stdint.h>

#if defined(__GNUC__)
#define PLX_API __attribute__((visibility("default")))
#else
#define PLX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Engine lifecycle and services ---------------------------------------------------------- */

/* Sets up a fresh canvas (sizes outside 0..10000 become 100, maxBrushSize is kept to 0..1000) with its mask, undo and brush buffers. */
PLX_API void PLX_CreateImage(void *hostWindow, int32_t width, int32_t height, int32_t maxBrushSize, int32_t reserved);
/* Re-creates the canvas-sized buffers at a new size; layers stay and must be re-created by the host. */
PLX_API void PLX_NewSize(void *hostWindow, int32_t width, int32_t height, int32_t maxBrushSize, int32_t reserved);
/* Releases every buffer of the canvas, all layers included. */
PLX_API void PLX_DeleteImage(void);
/* Stores a message (at most 511 characters) as the last error text. */
PLX_API void PLX_SetLastError(const char *text);
/* The last error text; the buffer stays valid for the life of the library. */
PLX_API const char *PLX_GetLastError(void);
/* 1 once after a display, settings, user or power change was noticed, else 0. */
PLX_API int32_t PLX_IsDisplayChanged(void);
/* Heap block that gives up undo history while memory is short; null when none can be had. */
PLX_API void *PLX_Alloc(int32_t byteCount);
/* Returns a block from PLX_Alloc; null is ignored. */
PLX_API void PLX_Free(void *block);
/* Copies byteCount bytes; nothing when either pointer is null. */
PLX_API void PLX_Memcpy(void *destination, const void *source, int32_t byteCount);
/* Rounds down the engine's way: negatives lose 1 before truncation, so -2.0 gives -3.0. */
PLX_API float PLX_Floor(float x);
/* Returns its argument: lets a host take the address of a buffer it passes by reference. */
PLX_API void *BankAdrs(void *pointer);
/* Renames a file; 1 on success, 0 on failure. */
PLX_API int32_t PLX_RenameFile(const char *oldPath, const char *newPath);
/* Non-zero keeps the destination layer's alpha while painting, previewing and merging the stroke. */
PLX_API void PLX_SetAlphaLocked(int32_t value);
/* Ends a fade; does nothing. */
PLX_API void PLX_EndFade(void);

/* ---- Layers, paint layer and texture map ---------------------------------------------------- */

/* Allocates slot 0..271 with sides 0..10000 (slot 1 opaque white, others transparent); 1 on success, 0 on failure. */
PLX_API int32_t PLX_CreateLayer(int32_t slot, int32_t width, int32_t height);
/* Releases the slot's pixels. */
PLX_API void PLX_DeleteLayer(int32_t slot);
/* Makes the slot the current layer and refreshes the undo back buffer from it. */
PLX_API void PLX_SetLayer(int32_t slot);
/* Number of the current layer. */
PLX_API int32_t PLX_GetLayerNum(void);
/* Number of slots holding pixels, the tracing slot included. */
PLX_API int32_t PLX_GetLayerCount(void);
/* Exchanges two whole slot records. */
PLX_API void PLX_SwapLayers(int32_t slotA, int32_t slotB);
/* Visibility, transparency lock, opacity percent and blend-mode name of a slot. */
PLX_API void PLX_SetLayerOptions(int32_t slot, int32_t visible, int32_t lock, int32_t opacityPercent, const char *modeName);
/* Opacity (percent) used by the alpha blend modes. */
PLX_API void PLX_SetAlphaLayerOpacity(int32_t percent);
/* Shows the tracing layer under the canvas while non-zero. */
PLX_API void PLX_SetTracingMode(int32_t flag);
/* Creates (or reuses) the canvas-sized paint layer that collects a stroke, with its options. */
PLX_API void PLX_CreatePaintLayer(int32_t opacityPercent, int32_t alphaScalePercent, const char *modeName);
/* Clears the paint layer to transparent black and empties its rectangle. */
PLX_API void PLX_ClearPaintLayer(void);
/* Older clear: only the pixels inside the paint layer's rectangle become transparent black. */
PLX_API void PLX_ClearPaintLayer_old(void);
/* Releases the paint layer's pixels. */
PLX_API void PLX_DeletePaintLayer(void);
/* Sets the paint layer's dirty rectangle (right and bottom exclusive). */
PLX_API void PLX_SetPaintLayerExtents(int32_t left, int32_t top, int32_t right, int32_t bottom);
/* Exchanges the paint-layer record with a slot's record. */
PLX_API void PLX_SwapPaintLayer(int32_t slot);
/* Inclusive bounding box of the pixels with non-zero alpha; outputs untouched for an empty slot. */
PLX_API void PLX_FindDataExtentsLayer(int32_t slot, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);
/* Inclusive bounding box of the pixels that differ from the top-left pixel. */
PLX_API void PLX_FindDataExtentsLayerEX(int32_t slot, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);
/* 1 when the slot is empty or has a pixel with alpha below 65280. */
PLX_API int32_t PLX_IsLayerTransparent(int32_t slot);
/* 1 when every pixel of the slot equals its top-left pixel. */
PLX_API int32_t PLX_IsSingleColor(int32_t slot);
/* Every alpha of the slot becomes 65535 - alpha. */
PLX_API void PLX_InvertAlpha(int32_t slot);
/* Every alpha byte of a canvas-sized RGBA32 buffer becomes 255 - alpha. */
PLX_API void PLX_InvertAlpha_RGBA32(uint8_t *buffer);
/* Pixels of the current layer with alpha below 256 get the colour (8-bit values) and alpha 0. */
PLX_API void PLX_SetColorAlpha(int32_t c0, int32_t c1, int32_t c2);
/* Pixels of an RGBA32 buffer with alpha 0 get the colour. */
PLX_API void PLX_SetColorAlphaRGBABuf(uint8_t *buffer, int32_t width, int32_t height, int32_t c0, int32_t c1, int32_t c2);
/* Every pixel of an RGBA32 buffer gets the colour; alpha unchanged. */
PLX_API void PLX_SetColorRGBABuf(uint8_t *buffer, int32_t width, int32_t height, int32_t c0, int32_t c1, int32_t c2);
/* Every alpha of the slot becomes the low 16 bits of value. */
PLX_API void PLX_SetLayerAlpha(int32_t slot, int32_t value);
/* Bakes the layer opacity into its alphas (colour modes only) and sets the opacity to 256. */
PLX_API void PLX_NormalizeLayerAlpha(int32_t slot);
/* Softens the paint layer's alpha with a small blur, keeping nearly opaque pixels opaque. */
PLX_API void PLX_BlurPaintLayerAlpha(void);
/* Pixels of a canvas-sized RGBA32 buffer whose colour equals (c0, c1, c2) get alpha 0. */
PLX_API void PLX_SetAlphaFromRGBAImageColor(uint8_t *buffer, int32_t c0, int32_t c1, int32_t c2);
/* Turns the slot into a grey relief: mode 1 pulls brightness to the middle, others flatten it. */
PLX_API void PLX_CreateBlobFromImage(int32_t slot, int32_t mode);
/* Builds the brush texture map from a slot; returns the canvas width, 0 when memory is short. */
PLX_API int32_t PLX_CreateTexture(int32_t slot);
/* Releases the brush texture map. */
PLX_API void PLX_DeleteTexture(void);

/* ---- Pixel transfer, conversion, RLE line codecs and compressed layers --------------------------- */

/* Loads a BGR24 image into the current layer from (0, 0), clipped to the canvas; alpha becomes 65535. */
PLX_API void PLX_Load(const uint8_t *source, int32_t rowBytes, int32_t width, int32_t height);
/* Loads the colour of a canvas-sized RGB24 image into the current layer, optionally through mask and texture. */
PLX_API void PLX_LoadRGB24(const uint8_t *source, int32_t rowBytes, int32_t useMask);
/* Loads a canvas-sized RGB24 image into the current layer's alpha (the average, or through mask and texture). */
PLX_API void PLX_LoadRGB24ToAlpha(const uint8_t *source, int32_t rowBytes, int32_t useMask);
/* Loads an RGBA32 rectangle into a slot at (x, y), clipped to the slot, optionally through mask and texture. */
PLX_API void PLX_LoadRGBA32Layer(const uint8_t *source, int32_t rowBytes, int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height, int32_t useMask);
/* Loads an RGBA32 image of the current layer's size into it, optionally through mask and texture. */
PLX_API void PLX_LoadRGBA32(const uint8_t *source, int32_t rowBytes, int32_t useMask);
/* Loads an RGBA32 rectangle into a slot at (x, y) through mask and texture. */
PLX_API void PLX_LoadRGBA32Into(const uint8_t *source, int32_t rowBytes, int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height);
/* Inflates a compressed layer stream and loads it whole into a slot (nothing for a stream of another size). */
PLX_API void PLX_LoadRGBA32LayerCompressed(const uint8_t *data, int32_t ignored, int32_t dataLength, int32_t slot);
/* Copies a canvas-sized 16-bit RGBA image into a slot unchanged. */
PLX_API void PLX_SetRGBA64Layer(const uint16_t *source, int32_t rowBytes, int32_t slot);
/* Copies canvas width x height x 8 bytes into a slot's pixels. */
PLX_API void PLX_SetLayerData(const uint16_t *source, int32_t slot);
/* Copies the pixels of one slot into another, byte for byte (nothing if either is empty). */
PLX_API void PLX_CopyLayerData(int32_t sourceSlot, int32_t destinationSlot);
/* Decodes one colour-line RLE row into a slot's row. */
PLX_API void PLX_PutRGBA32LayerLineRLE(const uint8_t *data, int32_t slot, int32_t row);
/* A slot as a canvas-sized RGBA32 image (high bytes). */
PLX_API void PLX_GetRGBA32Layer(uint8_t *destination, int32_t rowBytes, int32_t slot);
/* The current layer as a canvas-sized RGBA32 image. */
PLX_API void PLX_GetRGBA32(uint8_t *destination, int32_t rowBytes);
/* The current layer's colour as a canvas-sized RGB24 image. */
PLX_API void PLX_GetRGB24(uint8_t *destination, int32_t rowBytes);
/* A slot's colour as a canvas-sized RGB24 image. */
PLX_API void PLX_GetRGB24Layer(uint8_t *destination, int32_t rowBytes, int32_t slot);
/* The current layer's alpha as a grey canvas-sized RGB24 image. */
PLX_API void PLX_GetRGB24FromAlpha(uint8_t *destination, int32_t rowBytes);
/* Copies a rectangle of a slot unconverted (the part outside the slot is skipped). */
PLX_API void PLX_GetRGBA64LayerRect(uint16_t *destination, int32_t rowBytes, int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height);
/* Copies a slot's canvas-sized pixels unconverted. */
PLX_API void PLX_GetRGBA64Layer(uint16_t *destination, int32_t rowBytes, int32_t slot);
/* Copies canvas width x height x 8 bytes of a slot's pixels. */
PLX_API void PLX_GetLayerData(uint16_t *destination, int32_t slot);
/* Deflates a slot's canvas-sized RGBA32 image; the compressed length, or 0. */
PLX_API int32_t PLX_GetRGBA32LayerCompressed(uint8_t *destination, int32_t ignored, int32_t destinationCapacity, int32_t slot, int32_t compressionSetting);
/* Encodes one row of a slot as colour-line RLE; the bytes written. */
PLX_API int32_t PLX_GetRGBA32LayerLineRLE(uint8_t *destination, int32_t slot, int32_t row);
/* A 16-bit RGBA rectangle as packed RGBA32; the rectangle loses a column or row that reaches the canvas edge. */
PLX_API void PLX_RGBA64RectToRGBA32(const uint16_t *source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceRowLength, int32_t ignored, uint8_t *destination);
/* A 16-bit RGBA rectangle as packed RGB24. */
PLX_API void PLX_RGBA64RectToRGBA24(const uint16_t *source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceRowLength, int32_t ignored, uint8_t *destination);
/* width x height 16-bit RGBA pixels as RGB24; both pointers address the rectangle's first pixel. */
PLX_API void PLX_GetRGB24FromRGBA64Rect(uint8_t *destination, int32_t destinationRowBytes, const uint16_t *source, int32_t sourceRowBytes, int32_t x, int32_t y, int32_t width, int32_t height);
/* A canvas-sized 16-bit RGBA buffer as RGB24. */
PLX_API void PLX_GetRGB24FromRGBA64(uint8_t *destination, int32_t destinationRowBytes, const uint16_t *source, int32_t sourceRowBytes);
/* width x height 16-bit RGBA pixels as RGBA32; both pointers address the rectangle's first pixel. */
PLX_API void PLX_GetRGBA32FromRGBA64Rect(uint8_t *destination, int32_t destinationRowBytes, const uint16_t *source, int32_t sourceRowBytes, int32_t x, int32_t y, int32_t width, int32_t height);
/* width x height 16-bit RGBA pixels as RGBA32. */
PLX_API void PLX_GetRGBA32FromRGBA64(uint8_t *destination, int32_t destinationRowBytes, int32_t width, int32_t height, const uint16_t *source, int32_t sourceRowBytes);
/* Packed RGB24 grey image of a packed RGBA32 buffer's alpha. */
PLX_API void PLX_RGBAlphaToRGB(uint8_t *destination, int32_t width, int32_t height, const uint8_t *source);
/* Sets each RGBA32 alpha to the average of the RGB24 source pixel; colour untouched. */
PLX_API void PLX_RGBToRGBAlpha(uint8_t *destination, int32_t width, int32_t height, const uint8_t *source);
/* Copies RGB24 colour into an RGBA32 buffer; alpha untouched. */
PLX_API void PLX_RGBToRGBA(uint8_t *destination, int32_t width, int32_t height, const uint8_t *source);
/* Packed RGBA32 to packed RGB24, dropping alpha. */
PLX_API void PLX_RGBAToRGB(uint8_t *destination, int32_t width, int32_t height, const uint8_t *source);
/* Fills the current layer with an 8-bit colour (each value << 8). */
PLX_API void PLX_Clear(int32_t r, int32_t g, int32_t b, int32_t a);
/* Fills a slot with an 8-bit colour (each value << 8). */
PLX_API void PLX_ClearLayer(int32_t slot, int32_t r, int32_t g, int32_t b, int32_t a);
/* Fills a canvas-sized 16-bit RGBA buffer with 16-bit values. */
PLX_API void PLX_ClearRGBA64(uint16_t *buffer, int32_t rowBytes, int32_t r, int32_t g, int32_t b, int32_t a);
/* Fills a canvas-sized RGBA32 buffer. */
PLX_API void PLX_ClearRGBA32(uint8_t *buffer, int32_t rowBytes, int32_t r, int32_t g, int32_t b, int32_t a);
/* Fills a packed RGBA32 buffer of width x height. */
PLX_API void PLX_ClearRGBA32Buf(uint8_t *buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a);
/* Fills the current layer through the selection mask. */
PLX_API void PLX_ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a);
/* Fills the current layer through mask, texture and its transparency lock. */
PLX_API void PLX_ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a);
/* Premultiplies a packed RGBA32 buffer before a filter (alpha strictly between 0 and 255). */
PLX_API void PLX_AdjustRGBA32PreFilter(uint8_t *buffer, int32_t width, int32_t height);
/* Un-premultiplies a packed RGBA32 buffer after a filter; alpha 254 becomes 255. */
PLX_API void PLX_AdjustRGBA32PostFilter(uint8_t *buffer, int32_t width, int32_t height);
/* Premultiplies a packed 16-bit RGBA buffer. */
PLX_API void PLX_AdjustRGBA64PreFilter(uint16_t *buffer, int32_t width, int32_t height);
/* Un-premultiplies a packed 16-bit RGBA buffer. */
PLX_API void PLX_AdjustRGBA64PostFilter(uint16_t *buffer, int32_t width, int32_t height);
/* With a non-zero flag, un-premultiplies every pixel with alpha of a canvas-sized RGBA32 buffer. */
PLX_API void PLX_AdjustRGBA32ForAlphaComp(int32_t flag, uint8_t *buffer);
/* Scales the alpha of a packed RGBA32 buffer at the canvas origin by mask and texture. */
PLX_API void PLX_AdjustRGBA32ByMaskAndTexture(uint8_t *buffer, int32_t width, int32_t height);
/* Scales the alpha of a packed RGBA32 buffer placed at canvas (x, y) by mask and texture. */
PLX_API void PLX_AdjustRGBA32RectByMaskAndTexture(uint8_t *buffer, int32_t x, int32_t y, int32_t width, int32_t height);
/* The current layer's 16-bit red at (x, y); 0 outside the canvas. */
PLX_API int32_t PLX_GetRed64(int32_t x, int32_t y);
/* The current layer's 16-bit green at (x, y); 0 outside the canvas. */
PLX_API int32_t PLX_GetGreen64(int32_t x, int32_t y);
/* The current layer's 16-bit blue at (x, y); 0 outside the canvas. */
PLX_API int32_t PLX_GetBlue64(int32_t x, int32_t y);
/* The current layer's 16-bit alpha at (x, y); 0 outside the canvas. */
PLX_API int32_t PLX_GetAlpha64(int32_t x, int32_t y);
/* R<<24 | G<<16 | B<<8 | A (high bytes) of a canvas-sized buffer, (x, y) clamped into the canvas. */
PLX_API int32_t PLX_GetRGBAAt(int32_t x, int32_t y, const uint16_t *buffer);
/* PLX_GetRGBAAt on the current layer. */
PLX_API int32_t PLX_GetRGBAAtSurface(int32_t x, int32_t y);
/* PLX_GetRGBAAt on the undo back buffer (the layer before the operation). */
PLX_API int32_t PLX_GetRGBAAtUnderLayer(int32_t x, int32_t y);
/* PLX_GetRGBAAt on a slot. */
PLX_API int32_t PLX_GetRGBAAtLayer(int32_t x, int32_t y, int32_t slot);
/* PLX_GetRGBAAt on the tracing layer. */
PLX_API int32_t PLX_GetRGBAAtTrace(int32_t x, int32_t y);
/* A<<24 | R<<16 | G<<8 | B (high bytes) of a canvas-sized buffer; 0x00FFFFFF outside the canvas. */
PLX_API int32_t PLX_GetColorAt(int32_t x, int32_t y, const uint16_t *buffer);
/* PLX_GetColorAt on the current layer. */
PLX_API int32_t PLX_GetColorAtSurface(int32_t x, int32_t y);
/* PLX_GetColorAt on the undo back buffer. */
PLX_API int32_t PLX_GetColorAtUnderLayer(int32_t x, int32_t y);
/* PLX_GetColorAt on a slot. */
PLX_API int32_t PLX_GetColorAtLayer(int32_t x, int32_t y, int32_t slot);
/* PLX_GetColorAt on the paint layer. */
PLX_API int32_t PLX_GetColorAtPaintLayer(int32_t x, int32_t y);
/* PLX_GetColorAt on the tracing layer. */
PLX_API int32_t PLX_GetColorAtTrace(int32_t x, int32_t y);
/* PLX_GetColorAt of the flattened canvas; 0 when it cannot be flattened. */
PLX_API int32_t PLX_GetColorAtMerged(int32_t x, int32_t y);
/* PLX_GetColorAt of the newest undo record; 0 without history or outside the record. */
PLX_API int32_t PLX_GetColorAtHistory(int32_t x, int32_t y);

/* ---- Blend-mode arithmetic and Lum4 settings ----------------------------------------------------- */

/* Blends one source pixel (16-bit channels) onto the destination channels in place with a blend mode and opacity (256 = full); a non-zero lock keeps the destination alpha. */
PLX_API void PLX_MergePixel(int32_t *destinationRed, int32_t *destinationGreen, int32_t *destinationBlue, int32_t *destinationAlpha, int32_t sourceRed, int32_t sourceGreen, int32_t sourceBlue, int32_t sourceAlpha, int32_t mode, int32_t opacity, int32_t lock);
/* Prepares the tone curves of the "Alpha Smooth Lum4" modes; call once before using them. */
PLX_API void PLX_CalculateAlphaSmoothLum4Values(void);
/* Kept for hosts that call it; does nothing. */
PLX_API void PLX_SetAlphaSmoothLum4Values(int32_t value1, int32_t value2, int32_t value3, int32_t value4);
/* Brightening strength of "Alpha Lum Highlight" (1.0 at load). */
PLX_API void PLX_SetAlphaLumHighlightStrength(float strength);
/* Alpha factor of "Alpha Lum Highlight" (1.0 at load). */
PLX_API void PLX_SetAlphaLumHighlightTransparent(float transparency);

/* ---- Display rendering and view ------------------------------------------------------------------ */

/* Composites the canvas rectangle (x, y, width, height) of the visible layers into BGR bytes at the view's scale. */
PLX_API void PLX_Render(uint8_t *output, int32_t outputRowBytes, int32_t x, int32_t y, int32_t width, int32_t height);
/* Display magnification: an integer zoom, or a fractional scale (canvas pixels per output pixel) above it. */
PLX_API void PLX_SetScale(int32_t zoom, float scale);
/* Stores the host's view offset; rendering takes canvas coordinates and does not use it. */
PLX_API void PLX_SetOffset(int32_t x, int32_t y);
/* Upper bound of output columns and rows a render writes. */
PLX_API void PLX_SetViewSize(int32_t width, int32_t height);
/* Stores an area of interest; nothing uses it. */
PLX_API void PLX_SetAOI(int32_t left, int32_t top, int32_t right, int32_t bottom);
/* Grey levels (16-bit) of the transparency checkerboard's dark and light cells. */
PLX_API void PLX_SetTransCheckerColor(int32_t dark, int32_t light);
/* ---- Layer merging ------------------------------------------------------------------------------- */

/* Merges the whole source layer into the destination layer with the source's mode, opacity and layer mask. */
PLX_API void PLX_MergeLayer(int32_t sourceSlot, int32_t destinationSlot);
/* Merges a rectangle of a slot into a packed 16-bit buffer of width x height pixels. */
PLX_API void PLX_MergeLayerIntoRect(int32_t slot, uint16_t *destination, int32_t x, int32_t y, int32_t width, int32_t height);
/* Merges a whole slot into a canvas-sized 16-bit buffer. */
PLX_API void PLX_MergeLayerInto(int32_t slot, uint16_t *destination);
/* Flattens the visible layers of a rectangle into a packed 16-bit buffer of width x height pixels. */
PLX_API void PLX_MergeRect(uint16_t *destination, int32_t x, int32_t y, int32_t width, int32_t height);
/* Flattens the visible layers into a canvas-sized 16-bit buffer. */
PLX_API void PLX_Merge(uint16_t *destination);
/* Lays the stroke of the paint layer into a slot and clears the paint layer. */
PLX_API void PLX_MergePaintLayer(int32_t destinationSlot);
/* Merges a canvas-sized RGBA32 image into a slot with a blend mode and opacity (256 = full). */
PLX_API void PLX_MergeRGBA32Layer(const uint8_t *image, int32_t slot, int32_t mode, int32_t opacity);

/* ---- Undo and fade ------------------------------------------------------------------------------- */

/* Records the old contents of the changed rectangle (non-zero low bytes: pixels, mask) as the newest entry. */
PLX_API void PLX_SaveUndoBuffer(int32_t savePixels, int32_t saveMask);
/* Copies the layer's pixels and the mask plane into the back buffers (nothing while paused). */
PLX_API void PLX_SaveUndoBackBuffer(int32_t layerNumber);
/* Undoes the next entry, selecting its layer first when it belongs to another. */
PLX_API void PLX_Undo(void);
/* Redoes the entry undone last. */
PLX_API void PLX_Redo(void);
/* 1 when an entry can be undone, else 0. */
PLX_API int32_t PLX_CanUndo(void);
/* 1 when an undone entry can be redone, else 0. */
PLX_API int32_t PLX_CanRedo(void);
/* Number of entries holding a record, undoable and redoable alike. */
PLX_API int32_t PLX_GetUndoCount(void);
/* Number of undone entries that can be redone. */
PLX_API int32_t PLX_GetRedoCount(void);
/* Drops redoable entries, then the oldest entries until at least that many kilobytes are released. */
PLX_API void PLX_ReduceUndo(int32_t kilobytes);
/* Empties the history and refreshes the back buffers from the current layer. */
PLX_API void PLX_ClearUndo(void);
/* Clears the history and sets the number of entries (at most 500); returns the stored number. */
PLX_API int32_t PLX_SetUndoLevels(int32_t n);
/* Fixes the history budget at that many megabytes; 0 derives it from the machine's free memory. */
PLX_API void PLX_SetUndoMB(int32_t megabytes);
/* Saving, undoing and redoing do nothing until PLX_ResumeUndo. */
PLX_API void PLX_PauseUndo(void);
/* Ends PLX_PauseUndo. */
PLX_API void PLX_ResumeUndo(void);
/* Marks the whole canvas changed: the next save records all of it. */
PLX_API void PLX_InvalidateDirtyUndoCanvas(void);
/* The history budget in megabytes (recomputed first when automatic). */
PLX_API int32_t PLX_GetTotalUndoMemory(void);
/* Megabytes the history holds now, back buffers included. */
PLX_API int32_t PLX_GetCurrentUndoMemory(void);
/* Swaps the pixels of the next undoable entry with its layer; 0 when nothing has been undone. */
PLX_API int32_t PLX_StartFade(void);
/* Updates a fade; does nothing. */
PLX_API void PLX_UpdateFade(int32_t value);

/* ---- Selection masks ----------------------------------------------------------------------------- */

/* Overlay colours A and B (bytes) and whether the overlay shows at full strength. */
PLX_API void PLX_SetMaskOptions(int32_t redA, int32_t greenA, int32_t blueA, int32_t redB, int32_t greenB, int32_t blueB, int32_t fullStrength);
/* Brush dabs paint into the mask until the next PLX_SetTool. */
PLX_API void PLX_SetMaskMakerOn(void);
/* Shows (non-zero low byte) or hides the selection overlay. */
PLX_API void PLX_DisplayMask(int32_t on);
/* Makes edits honour the mask (non-zero low byte) or ignore it. */
PLX_API void PLX_EnableMask(int32_t on);
/* Sets every level from a grey given as 16-bit channels: black selects everything, 65280 protects it. */
PLX_API void PLX_ClearMask(int32_t red, int32_t green, int32_t blue);
/* Every level m becomes 65535 - m. */
PLX_API void PLX_InvertMask(void);
/* Copies the canvas-sized levels out, row-major. */
PLX_API void PLX_GetMaskData16(uint16_t *destination);
/* Copies canvas-sized levels in, row-major. */
PLX_API void PLX_SetMaskData16(const uint16_t *source);
/* 65535 - level at (x, y); 0 outside the canvas, with the mask disabled or with no current layer. */
PLX_API int32_t PLX_GetMask64(int32_t x, int32_t y);
/* Run-length codes one row of levels (high bytes); returns the bytes written, 0 when there is nothing. */
PLX_API int32_t PLX_GetMaskLineRLE(uint8_t *destination, int32_t row);
/* Expands one run-length coded row into the levels of that row. */
PLX_API void PLX_PutMaskLineRLE(const uint8_t *source, int32_t row);
/* Writes the mask as a canvas-sized RGB24 grey picture: white protected, black selected. */
PLX_API void PLX_SaveMask(uint8_t *destination, int32_t rowStep);
/* Reads the levels of the first width x height pixels from an RGB24 grey picture. */
PLX_API void PLX_LoadMask(const uint8_t *source, int32_t rowStep, int32_t width, int32_t height);
/* Overwrites the current layer with the mask as an opaque grey picture. */
PLX_API void PLX_CreateImageFromMask(void);
/* Levels from the grey (average of the channels) of the current layer. */
PLX_API void PLX_CreateMaskFromImage(void);
/* Levels from the luma (3R + 4G + B) / 8 of the current layer. */
PLX_API void PLX_CreateMaskFromImageLuma(void);
/* Levels from the alpha of the current layer. */
PLX_API void PLX_CreateMaskFromAlpha(void);
/* Current layer alpha from the mask: kind 0 sets, 1 adds, 2 subtracts; other kinds do nothing. */
PLX_API void PLX_CreateAlphaFromMask(int32_t kind);
/* Selects (amount 0) or protects (255) the pixels of an RGBA32 picture of exactly one colour. */
PLX_API void PLX_CreateMaskFromRGBAImageColor(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, int32_t amount);
/* The same on an RGB24 picture. */
PLX_API void PLX_CreateMaskFromRGB24ImageColor(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, int32_t amount);
/* The same for the pixels whose flood-mask byte is 1. */
PLX_API void PLX_CreateMaskFromFloodMask(const uint8_t *floodMask, int32_t amount);
/* Writes level into the pixels where two RGBA32 pictures differ. */
PLX_API void PLX_CreateMaskFromDiff_RGBA32(const uint8_t *bufferOne, const uint8_t *bufferTwo, int32_t level);
/* Pixels whose every channel lies within a percent tolerance of a colour. */
PLX_API void PLX_CreateMaskFromRGBAImageColorRange(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, int32_t rangePercent, int32_t amount);
/* Pixels whose alpha lies within a percent tolerance. */
PLX_API void PLX_CreateMaskFromRGBAImageAlphaRange(const uint8_t *buffer, int32_t alpha, int32_t rangePercent, int32_t amount);
/* Pixels whose channel average lies within a percent tolerance of the colour's. */
PLX_API void PLX_CreateMaskFromRGBAImageLuminanceRange(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, int32_t rangePercent, int32_t amount);
/* Pixels whose HSV hue lies within rangePercent x 1.8 degrees of the colour's, across 0/360. */
PLX_API void PLX_CreateMaskFromRGBAImageHueRange(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, int32_t rangePercent, int32_t amount);
/* Pixels within hueRange x 180 degrees, and saturation and lightness ranges (0..1), of the colour in HSL. */
PLX_API void PLX_CreateMaskFromRGBAImageHSLRange(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, double hueRange, double saturationRange, double lightnessRange, int32_t amount);
/* Scales the alphas of an RGBA32 rectangle (inclusive canvas coordinates) by the levels under it. */
PLX_API void PLX_ApplyMaskToAlphaRect_RGBA32(uint8_t *buffer, int32_t rowStep, int32_t left, int32_t top, int32_t right, int32_t bottom);
/* The same over a canvas-sized RGBA32 picture. */
PLX_API void PLX_ApplyMaskToAlpha_RGBA32(uint8_t *buffer);
/* Combines a canvas-sized RGB24 grey picture (or its black stencil) into the mask: "Add", "Subtract" or "Replace". */
PLX_API void PLX_CombineMask(const uint8_t *source, int32_t rowStep, int32_t stencilFlag, int32_t value, const char *modeName);
/* Pixels of a canvas-sized RGBA32 picture whose alpha lies within a percent tolerance get a new colour and alpha. */
PLX_API void PLX_ReplaceFromRGBAImageAlphaRange(uint8_t *buffer, int32_t alpha, int32_t rangePercent, int32_t red, int32_t green, int32_t blue, int32_t newAlpha);
/* Writes the high bytes of three 16-bit values into one pixel of an RGB24 picture, inside the canvas only. */
PLX_API void PLX_SetPixelRGB24(uint8_t *buffer, int32_t rowStep, int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);

/* ---- Colour spaces and HSL/HSV adjustment -------------------------------------------------------- */

/* Shifts hue (degrees), saturation and lightness (percent) of every pixel of an RGBA32 buffer; alpha kept. */
PLX_API void PLX_ProcessBuffer_HSLAdjust(uint8_t *buffer, int32_t width, int32_t height, int32_t hueShift, int32_t saturationShift, int32_t lightnessShift);
/* The same in HSV; grey pixels keep no hue or saturation and only their value moves. */
PLX_API void PLX_ProcessBuffer_HSVAdjust(uint8_t *buffer, int32_t width, int32_t height, int32_t hueShift, int32_t saturationShift, int32_t valueShift);

/* ---- Photo pop ------------------------------------------------------------------------------------ */

/* Sharpens the current layer, raises its contrast (a mild pass first when extraContrast is 1, then one at slider position strength 0..1000) and multiplies its saturation by a factor from saturation 0..100 (50 keeps it), each step loaded through the selection; needs the 32-bit source and destination work buffers (without them 0 and nothing changes); 0 when the saturation step fails, else 1. */
PLX_API int32_t PLX_IPLPhotoPop(int32_t strength, double saturation, int32_t extraContrast);

/* ---- Work buffers and geometry ------------------------------------------------------------------ */

/* Ensures numbered work buffer 0..3 at the canvas size (RGBA32, contents undefined); other indexes do nothing. */
PLX_API void PLX_IPLAllocWrkBuffer(int32_t index);
/* Frees numbered work buffer 0..3. */
PLX_API void PLX_IPLFreeWrkBuffer32(int32_t index);
/* Frees work buffers 0 to 3. */
PLX_API void PLX_IPLFreeAllWrkBuffer32(void);
/* Ensures the RGBA32 source buffer at the canvas size and fills it from the current layer. */
PLX_API void PLX_IPLAllocSrcBuffer32(void);
/* Refills the existing source buffer from the current layer; nothing when there is none. */
PLX_API void PLX_IPLUpdateSrcBuffer32(void);
/* Copies canvas-sized RGBA32 data into the source buffer; nothing when either is missing. */
PLX_API void PLX_IPLSetSrcBuffer32(const uint8_t *data);
/* Cuts the source buffer's alpha by the selection mask when the buffer exists and the mask is enabled. */
PLX_API void PLX_ApplyMaskToAlpha_IPLSrcRGBA(void);
/* Frees the source buffer. */
PLX_API void PLX_IPLFreeSrcBuffer32(void);
/* Ensures the RGBA32 destination buffer at the canvas size (not filled). */
PLX_API void PLX_IPLAllocDstBuffer32(void);
/* Copies canvas-sized RGBA32 data into the destination buffer; nothing when either is missing. */
PLX_API void PLX_IPLSetDstBuffer32(const uint8_t *data);
/* Frees the destination buffer. */
PLX_API void PLX_IPLFreeDstBuffer32(void);
/* Ensures the RGB24 source buffer and fills it with the current layer's colour. */
PLX_API void PLX_IPLAllocSrcBuffer24(void);
/* Frees the RGB24 source buffer. */
PLX_API void PLX_IPLFreeSrcBuffer24(void);
/* Ensures the RGB24 destination buffer (not filled). */
PLX_API void PLX_IPLAllocDstBuffer24(void);
/* Frees the RGB24 destination buffer. */
PLX_API void PLX_IPLFreeDstBuffer24(void);
/* Ensures the tool source buffer (RGBA32) and fills it from the current layer. */
PLX_API void PLX_ToolAllocSrcBuffer32(void);
/* Frees the tool source buffer. */
PLX_API void PLX_ToolFreeSrcBuffer32(void);
/* Ensures the tool destination buffer (RGBA32, not filled). */
PLX_API void PLX_ToolAllocDstBuffer32(void);
/* Frees the tool destination buffer. */
PLX_API void PLX_ToolFreeDstBuffer32(void);
/* Starts the imaging libraries; call before any imaging operation. The argument is ignored. */
PLX_API void PLX_IPLInit(int32_t ignored);
/* Shuts the imaging libraries down. */
PLX_API void PLX_IPLExit(void);
/* Blurs the current layer in place (Gaussian, radius 5, sigma 5). The argument is ignored. */
PLX_API void PLX_SetGrid(int32_t ignored);
/* Resamples every layer to the new size with a named filter (unknown names: "Lanczos3"). */
PLX_API void PLX_IPLResize(int32_t newWidth, int32_t newHeight, const char *filterName);
/* Changes every layer to the new size around an anchor ("TL" .. "BR"), filling the uncovered area. */
PLX_API void PLX_IPLResizePage(int32_t newWidth, int32_t newHeight, const char *anchorName, int32_t red, int32_t green, int32_t blue);
/* Changes every layer's width by seam carving; the mask, when enabled, protects what it excludes. */
PLX_API void PLX_IPLSeamCarvingRGBA(int32_t newWidth, int32_t newHeight, int32_t ignored);
/* Cuts every layer to the rectangle (right and bottom exclusive). */
PLX_API void PLX_IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom);
/* Turns every layer a quarter turn counter-clockwise. */
PLX_API void PLX_IPLRotateLeft(void);
/* Turns every layer a quarter turn clockwise. */
PLX_API void PLX_IPLRotateRight(void);
/* Mirrors every layer left-right; a layer with locked transparency keeps its alpha in place. */
PLX_API void PLX_IPLFlipHorizontal(void);
/* Mirrors every layer top-bottom; a layer with locked transparency keeps its alpha in place. */
PLX_API void PLX_IPLFlipVertical(void);
/* Shifts the source buffer by (dx, dy) into the destination buffer (mode 0: plain, else the offset transform with its fill) and merges it onto the current layer. */
PLX_API void PLX_IPLPan(int32_t dx, int32_t dy, int32_t mode, int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t applyMaskFlag);

/* ---- Displacement and plug-ins ------------------------------------------------------------------ */

/* Displaces the source buffer (premultiplied by the caller) by the slopes of a bump map rendered from the effect script at scriptPath at its own size and tiled over the canvas (randomOffset 1: from a random start), strength amount; uncovered pixels take the opaque fillColor (red | green << 8 | blue << 16); the result goes into the current layer through the selection. 1 when the layer was written; 0 for a path that names no script, missing work buffers or a failure. */
PLX_API int32_t PLX_IPLDisplacementBumpISLFile(const char *scriptPath, double amount, int32_t randomOffset, int32_t fillColor);
/* The same with a canvas-sized RGBA32 bump image made grey, strength amount x 5; nothing for a null image. */
PLX_API void PLX_IPLDisplacementBumpRGBA(const uint8_t *bumpImage, double amount, int32_t fillColor);

/* Finds the filter plug-ins (include/pollux_plugin.h) in the absolute folder location (files directly inside ending in ".so"; a file lacking the entry point is never loaded) and adds each to the name list; the number found, or -1 when the folder is refused. */
PLX_API int32_t PLX_PhotoshopPluginScan(const char *location);
/* The newest listed plug-in as "name :: category :: path", taken off the list; empty text when the list is empty. Engine-owned text, valid until the next call. */
PLX_API const char *PLX_PhotoshopPluginNextName(void);

/* ---- Filter catalogue --------------------------------------------------------------------------- */

/* Runs the filter-menu entry `name` (compared byte for byte) on the current layer with the generic controls (variant 0 draws a seed; sliders 0..1000); 0 without the canvas-sized source and destination buffers, else 1 (also for an unknown name). */
PLX_API int32_t PLX_IPLImageProcess(int32_t reserved, const char *name, int32_t variant, int32_t slider1, int32_t slider2, int32_t slider3, int32_t slider4, int32_t slider5, int32_t slider6, int32_t style1, int32_t style2, int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4, int32_t flag5, int32_t flag6, int32_t red, int32_t green, int32_t blue, const char *scriptPath);

/* ---- Image files and the new-RGBA buffer ------------------------------------------------------- */

/* Reads a picture file (recognised by its contents; metafiles drawn at the canvas size on the paint colour) into the new-RGBA buffer; 1 on success. */
PLX_API int32_t PLX_ReadFromFile(const char *path);
/* Reads a picture file through ImageMagick into the new-RGBA buffer; 1 on success. */
PLX_API int32_t PLX_ReadFromFileRAW(const char *path);
/* Second name of PLX_ReadFromFileRAW. */
PLX_API int32_t PLX_ImportFromFile(const char *path);
/* Reads a camera-raw file (demosaiced, 24-bit) into the new-RGBA buffer; 1 on success. */
PLX_API int32_t PLX_ReadFromFileRAW_OLD(const char *path);
/* Copies a picture file into an RGB24 buffer when its size is the expected one; 1 on success, else 0 and the buffer untouched. */
PLX_API int32_t PLX_ReadFromFileRGB24(uint8_t *destination, int32_t expectedWidth, int32_t expectedHeight, const char *path);
/* The same into an RGBA32 buffer (metafiles come back opaque). */
PLX_API int32_t PLX_ReadFromFileRGBA32(uint8_t *destination, int32_t expectedWidth, int32_t expectedHeight, const char *path);
/* The file's horizontal resolution in dpi, snapped to 96, 150, 200, 300, 450 or 600, else 72. */
PLX_API int32_t PLX_GetDPIFromFile(const char *path);
/* Width in a PNG file's header; 0 when the file cannot be opened or is no PNG. */
PLX_API int32_t PLX_GetWidthFromPNG(const char *path);
/* Height in a PNG file's header; 0 when the file cannot be opened or is no PNG. */
PLX_API int32_t PLX_GetHeightFromPNG(const char *path);
/* Width of the last picture read into the new-RGBA buffer (kept after the buffer is freed). */
PLX_API int32_t PLX_GetNewRGBAWidth(void);
/* Height of the last picture read into the new-RGBA buffer. */
PLX_API int32_t PLX_GetNewRGBAHeight(void);
/* 1 when a pixel of the new-RGBA buffer has an alpha other than 255; 0 when none has or there is no buffer. */
PLX_API int32_t PLX_IsNewRGBA32Transparent(void);
/* Loads the new-RGBA buffer into the current layer at (0, 0), weighted by mask and texture. */
PLX_API void PLX_SetInNewRGBA(void);
/* Copies the new-RGBA buffer (width x height x 4 bytes). */
PLX_API void PLX_GetNewRGBA32(uint8_t *destination);
/* Writes the new-RGBA buffer as RGB24 (3 bytes a pixel despite the name), rows of width x 3 bytes. */
PLX_API void PLX_GetNewRGBA24(uint8_t *destination);
/* Writes the new-RGBA buffer as BGR24, rows rowStep bytes apart. */
PLX_API void PLX_GetNewBGR24(uint8_t *destination, int32_t rowStep);
/* Resamples the new-RGBA buffer to width x height (bicubic when a side is below 5, else Lanczos3) and writes RGB24. */
PLX_API void PLX_GetResizedNewRGBA24(uint8_t *destination, int32_t width, int32_t height);
/* Frees the new-RGBA buffer. */
PLX_API void PLX_DeleteNewRGBA(void);
/* Writes RGB24 data as .bmp, .png, .emf, .wmf (enhanced metafile), .gif, .jpg, .pcx or .psd; non-zero on success, 0 for other extensions (an empty file stays). */
PLX_API int32_t PLX_WriteToFileRGB24(const uint8_t *data, int32_t width, int32_t height, const char *path, const char *extension, int32_t dpi);
/* Writes RGBA32 data as .png, .tga or .tif; non-zero on success, 0 for other extensions (an empty file stays). */
PLX_API int32_t PLX_WriteToFileRGBA32(const uint8_t *data, int32_t width, int32_t height, const char *path, const char *extension, int32_t dpi);
/* Writes the flattened page as .bmp, .png or .jpg, compositing one canvas row at a time. */
PLX_API void PLX_SavePageToFileRGB24(const char *path, const char *extension, int32_t dpi);
/* Writes the flattened page with alpha as .png, .tga or .tif, one canvas row at a time. */
PLX_API void PLX_SavePageToFileRGB32(const char *path, const char *extension, int32_t dpi);
/* Writes a 24-bit BMP thumbnail whose longer side is size, transparent areas white; returns 0. */
PLX_API int32_t PLX_MakeThumbnail(const char *sourcePath, const char *destinationPath, int32_t size);
/* Writes a JPEG (quality 75) no larger than maximumWidth x maximumHeight; returns 0. */
PLX_API int32_t PLX_MakeWebPic(const char *sourcePath, const char *destinationPath, int32_t maximumWidth, int32_t maximumHeight);

/* ---- Tool state and brush tip ------------------------------------------------------------------- */

/* Sets the whole tool: reseeds, stores the parameters, resets the mix mode to 32, builds grit tiles and the tip. */
PLX_API void PLX_SetTool(float tipStrength, int32_t gritCellSize, int32_t gritCellChance, int32_t gritPixelChance, int32_t edgeSoftness, int32_t colorVary, int32_t drawingLength, int32_t blendStrength, int32_t primaryColorStrength, int32_t blendRemix, int32_t ignored1, int32_t invertTip, int32_t ignored2, const char *gritFile, const char *tipFile, int32_t tipAngle);
/* Rebuilds the tip from a picture or effect script (cached, rotated, scaled), else the round tip. */
PLX_API void PLX_SetBrushShape(const char *tipFile, int32_t angle);
/* The older tip builder: pictures only, no softening, integer-centred round tip. */
PLX_API void PLX_SetBrushShape_ORIGINAL(const char *tipFile, int32_t angle);
/* Frees the cached tip picture; the next PLX_SetBrushShape reloads the file. */
PLX_API void PLX_UnloadBrushShape(void);
/* Sets the seed of every random array and reseeds the generator. */
PLX_API void PLX_SetRandomSeed(int32_t seed);
/* Paint colour from 8-bit channels (each x 256), alpha 65535. */
PLX_API void PLX_SetColor(int32_t red, int32_t green, int32_t blue);
/* Paint colour from 16-bit channels, alpha 65535. */
PLX_API void PLX_SetColor16(int32_t red, int32_t green, int32_t blue);
/* The four colours (8-bit channels) of the colour-bank mix modes. */
PLX_API void PLX_SetColorBanks(int32_t red0, int32_t green0, int32_t blue0, int32_t red1, int32_t green1, int32_t blue1, int32_t red2, int32_t green2, int32_t blue2, int32_t red3, int32_t green3, int32_t blue3);
/* Blend strength out of 256 (0: no blending); the keep weight follows when s > 0. */
PLX_API void PLX_SetBlendStrength(int32_t s);
/* Weight out of 256 of the current colour in blended paint; the keep weight follows when s > 0. */
PLX_API void PLX_SetBlendPrimaryColorStrength(int32_t s);
/* Non-zero (low byte): dabs write the picked-up mixture back into the blend buffer. */
PLX_API void PLX_SetBlendRemix(int32_t flag);
/* Brush size in pixels; the dab covers n x n with an identity scale table. */
PLX_API void PLX_SetSize(int32_t n);
/* Side of the dab square (1..brush size, at most 999) with its nearest-sampling table. */
PLX_API void PLX_SetScaleSize(int32_t n);
/* Grit threshold: a pixel paints where the grit byte is at most d - 1. */
PLX_API void PLX_SetDensity(int32_t d);
/* Brush opacity in percent (100 or more: no reduction). */
PLX_API void PLX_SetAlpha(int32_t percent);
/* Range of the per-dab random colour offset, in 8-bit steps. */
PLX_API void PLX_SetColorVary(int32_t v);
/* Non-zero: dabs never change red, green, blue. */
PLX_API void PLX_SetColorLocked(int32_t value);
/* Non-zero: alpha changes only inside existing shapes. */
PLX_API void PLX_SetBlobLocked(int32_t value);
/* Above 0: painted pixels get exactly this 16-bit alpha. */
PLX_API void PLX_SetAlphaLevel(int32_t value);
/* Non-zero: blended paint uses the blend buffer's alpha as coverage. */
PLX_API void PLX_SetImageBrushMode(int32_t value);
/* Non-zero: every covered pixel gets full coverage. */
PLX_API void PLX_SetSolidBrushMode(int32_t value);
/* Mode 1 samples the tip rotated by degrees. */
PLX_API void PLX_SetRotateBrushMode(int32_t mode, int32_t degrees);
/* The dab's mix mode and amount (0..256). */
PLX_API void PLX_SetMixMode(int32_t mode, int32_t amount);
/* Counts the grit position's countdown down by one. */
PLX_API void PLX_DecDrawingLength(void);
/* The next dab ignores blending. */
PLX_API void PLX_TempDisableBlend(void);
/* The next dab erases. */
PLX_API void PLX_SetEraseModeOn(void);
/* 0: picture tips are scaled sharp; 1..100: softened first. */
PLX_API void PLX_SetShapeBlur(int32_t blur);
/* Range of the per-pixel colour offset (0 off); builds its random array. */
PLX_API void PLX_SetPixColorVary(int32_t v);
/* Range of the per-pixel lightness change (0 off); builds its random array. */
PLX_API void PLX_SetPixLumVary(int32_t v);
/* Stores the host's start directory when shorter than 1024 characters. */
PLX_API void PLX_SetStartDir(const char *path);

/* Sets the number of blend buffers (at most 20); a changed count reallocates them cleared. Selects buffer 0. */
PLX_API void PLX_SetBlendBufferCount(int32_t n);
/* Selects buffer i, limited to 0..count - 1. */
PLX_API void PLX_SelectBlendBuffer(int32_t i);
/* Loads the brush square around (x, y) from a canvas-sized 16-bit RGBA source, tinted toward the colour by strength/256. */
PLX_API void PLX_DoCopyBlendBuffer(int32_t x, int32_t y, const uint16_t *source, int32_t strength, int32_t transparentFlag);
/* PLX_DoCopyBlendBuffer from the current layer. */
PLX_API void PLX_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t strength, int32_t transparentFlag);
/* PLX_DoCopyBlendBuffer from a layer. */
PLX_API void PLX_CopyBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t strength);
/* PLX_DoCopyBlendBuffer from the current layer as it was before the stroke. */
PLX_API void PLX_CopyBlendBufferUnderLayer(int32_t x, int32_t y, int32_t strength);
/* Second name of PLX_CopyBlendBufferUnderLayer. */
PLX_API void PLX_CopyBlendBufferHistory(int32_t x, int32_t y, int32_t strength);
/* PLX_DoCopyBlendBuffer from the tracing layer, when it has pixels. */
PLX_API void PLX_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t strength);
/* Loads the brush square from the mask plane, one 16-bit value per tip position. */
PLX_API void PLX_DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t strength);
/* Mixes a canvas-sized 16-bit RGBA source into the buffer by amount/256 through the mix mode. */
PLX_API void PLX_DoMixBlendBuffer(int32_t x, int32_t y, const uint16_t *source, int32_t amount);
/* PLX_DoMixBlendBuffer with the paint layer when one exists, else the current layer. */
PLX_API void PLX_MixBlendBufferSurface(int32_t x, int32_t y, int32_t amount);
/* PLX_DoMixBlendBuffer with a layer. */
PLX_API void PLX_MixBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t amount);
/* PLX_DoMixBlendBuffer with the current layer as it was before the stroke. */
PLX_API void PLX_MixBlendBufferUnderLayer(int32_t x, int32_t y, int32_t amount);
/* Second name of PLX_MixBlendBufferUnderLayer. */
PLX_API void PLX_MixBlendBufferHistory(int32_t x, int32_t y, int32_t amount);
/* PLX_DoMixBlendBuffer with the tracing layer, when it has pixels. */
PLX_API void PLX_MixBlendBufferTrace(int32_t x, int32_t y, int32_t amount);
/* Tints the brush square toward an 8-bit colour by strength/256; transparent pixels take the colour. */
PLX_API void PLX_DoColorBlendBuffer(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue, int32_t ignored, int32_t strength);
/* Sets the selected buffer to 0. */
PLX_API void PLX_ClearBlendBuffer(void);
/* Sets every byte of the selected buffer to the low byte of low. */
PLX_API void PLX_FillBlendBuffer(int32_t ignored1, int32_t ignored2, int32_t high, int32_t low);
/* Grey (289), invert (290), low cut (291), high cut (292) or alpha from grey (519) over the brush square. */
PLX_API void PLX_FilterBlendBuffer(int32_t kind, int32_t level);

/* ---- Dabs ----------------------------------------------------------------------------------------- */

/* Stamps one dab centred on (x, y) with a 16-bit colour (low bytes ignored) into the paint layer, the current layer or the mask. */
PLX_API void PLX_DrawDabGrit(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);
/* Stamps one dab into the mask plane with the current colour as a grey. */
PLX_API void PLX_DrawDabGritMask(int32_t x, int32_t y);

/* ---- Drawing and selection tools -------------------------------------------------------------------- */

/* Flood fill at (x, y) of the current layer: "Paint Non-connected", "Erase Non-connected", "Paint Connected", "Erase Connected", "Paint Alpha Connected", "Paint Alpha Non-Connected". Tolerance 0..50000 (500 a percent); outside the canvas or the range nothing happens. */
PLX_API void PLX_IPLFloodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t tolerance, const char *modeName);
/* Gives every pixel of a canvas-sized RGBA32 buffer whose flood-mask byte is 1 the four bytes. */
PLX_API void PLX_ColorRGBA32FromFloodMask(uint8_t *buffer, const uint8_t *floodMask, int32_t red, int32_t green, int32_t blue, int32_t alpha);
/* Filled rectangle merged onto the current layer through the mask; columns x1 .. x2 - 1 (or x2 + 1 .. x1 when reversed), rows min(y) .. max(y). */
PLX_API void PLX_IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t opacityPercent);
/* Filled, antialiased ellipse in the rectangle's box (radii at least 2), merged like the rectangle. */
PLX_API void PLX_IPLEllipse(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t opacityPercent);
/* Draws UTF-8 text (Latin-1 when not UTF-8) from (x, y) in the text tool's font into the current layer through the source buffer; smoothFlag low byte: premultiplied route. */
PLX_API void PLX_IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t ignored1, int32_t ignored2, int32_t ignored3, int32_t ignored4, const char *text, int32_t smoothFlag);
/* Non-zero when the text tool's font record names a face the font stack can match (an empty record: the default sans face); 0 otherwise. */
PLX_API int32_t PLX_ChooseFont(void);
/* The same for the text brush's font record. */
PLX_API int32_t PLX_ChooseTextBrushFont(void);
/* Writes one PNG a character of the text, <folder>/clip<i>.png, in the text brush's font. */
PLX_API void PLX_BuildTextBrushClips(int32_t red, int32_t green, int32_t blue, const char *text, const char *folderPath);
/* Linear ("Linear") or radial (any other kind) gradient of up to four colours merged onto the current layer through the mask; counts 0 and 1 fade colour 1 in or out. */
PLX_API void PLX_IPLGradient(int32_t red1, int32_t green1, int32_t blue1, int32_t red2, int32_t green2, int32_t blue2, int32_t red3, int32_t green3, int32_t blue3, int32_t red4, int32_t green4, int32_t blue4, int32_t colorCount, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char *kindName);
/* Combines an ellipse (or with stencil 1, everything outside it) into the mask by "Add", "Subtract" or "Replace". */
PLX_API void PLX_IPLMaskEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strengthPercent, int32_t stencil, const char *combineModeName);
/* The same with the rectangle min(x) .. max(x), min(y) .. max(y). */
PLX_API void PLX_IPLMaskRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strengthPercent, int32_t stencil, const char *combineModeName);
/* Magic wand at (x, y): "Non-connected", "Connected", "Color Range", "Luminance Range", "Hue Range", "HSL Range", "Alpha Connected", "Alpha Non-connected". */
PLX_API void PLX_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t strengthPercent, const char *modeName);

/* ---- Image brushes ---------------------------------------------------------------------------------- */

/* Loads the image brush from a picture file; pictures larger than the largest brush size are ignored. */
PLX_API void PLX_LoadImageBrush(const char *path);
/* Loads the image brush from an RGBA32 buffer (rows width x 4 bytes) of at most the largest brush size. */
PLX_API void PLX_LoadImageBrushFromRGBA32(const uint8_t *buffer, int32_t width, int32_t height);
/* Loads a strip of square frames side by side (height at most the largest brush size). */
PLX_API void PLX_LoadImageBrushArray(const char *path);
/* Copies frame trunc(frames x position) of the strip into the image brush (0 <= position < 1). */
PLX_API void PLX_CopyFromImageBrushArray(float position);
/* Scales the image brush to the brush size. */
PLX_API void PLX_SizeImageBrush(void);
/* Rotates the scaled image brush by 360 - angle degrees (colour and alpha alike). */
PLX_API void PLX_RotateImageBrush(int32_t angle);
/* Scales the image brush and mixes it into the selected blend buffer: 0 loads it, higher strengths keep more of the buffer. */
PLX_API void PLX_CopyFromImageBrush(int32_t strength);
/* Mixes the rotated image brush into the selected blend buffer the same way. */
PLX_API void PLX_CopyFromImageBrushRotate(int32_t strength);
/* The image brush becomes a brush-size copy of the selected blend buffer's top-left square. */
PLX_API void PLX_CopyToImageBrush(void);
/* The image brush becomes a brush-size square of one opaque colour (each byte x 257). */
PLX_API void PLX_FillImageBrush(int32_t red, int32_t green, int32_t blue);
/* Gives every image-brush pixel the colour (x 257), keeping alpha; without one, an opaque brush-size square. */
PLX_API void PLX_ColorImageBrush(int32_t red, int32_t green, int32_t blue);
/* Writes the image brush as an RGBA PNG at 72 dpi (2834 pixels per metre). */
PLX_API void PLX_SaveImageBrush(const char *path);

/* ---- Lua filter host and paint-script recorder ------------------------------------------------------ */
/* Runs a Lua filter script over the work buffers (source to destination, then into the current layer
   through the selection); controls as globals; errors show one "Lua Script Error" message. */
PLX_API void PLX_LuaFilterRun(const char *scriptPath, int32_t variant, int32_t slider1, int32_t slider2, int32_t slider3, int32_t slider4, int32_t slider5, int32_t slider6, int32_t style1, int32_t style2, int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4, int32_t flag5, int32_t flag6);

/* ---- Clipboard and screen capture ------------------------------------------------------------------- */

/* Copies the current layer (alpha cut by the enabled mask when the low byte is set) to the clipboard. */
PLX_API void PLX_ToClipboard(int32_t applyMaskFlag);
/* Copies the rectangle (x1, y1)-(x2, y2) of the current layer, cut by the enabled mask, to the clipboard. */
PLX_API void PLX_ToClipboardRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
/* Copies a host RGBA32 picture standing at canvas (x, y); the mask cut and the alpha convention change it in place. */
PLX_API void PLX_RGBA32ToClipboardRect(uint8_t *data, int32_t x, int32_t y, int32_t width, int32_t height, int32_t applyMaskFlag);
/* Copies a picture file to the clipboard. */
PLX_API void PLX_ToClipboardFromFile(const char *path);
/* Mirrors the clipboard picture: left-right for direction 1, top-bottom otherwise. */
PLX_API void PLX_ClipboardFlip(int32_t direction);
/* 1 when the clipboard picture is now in the new-RGBA buffer, else 0. */
PLX_API int32_t PLX_FromClipboard(void);
/* Composites the clipboard picture into the current layer at (x, y) (its centre when centerFlag is 1); 1 on success. */
PLX_API int32_t PLX_FromClipboardInto(int32_t x, int32_t y, int32_t centerFlag);
/* Scales the longer side to targetSize, turns by angle (1/100 degree) and merges the picture at (x, y); returns 0. */
PLX_API int32_t PLX_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t targetSize, int32_t angle, int32_t centerFlag, int32_t smoothFlag, int32_t opacity, int32_t toPaintLayerFlag, int32_t applyMaskFlag);
/* Resizes the clipboard picture to width x height and merges it at (x, y); returns 0. */
PLX_API int32_t PLX_FromClipboardWarpSize(int32_t x, int32_t y, int32_t width, int32_t height, int32_t smoothFlag, int32_t opacity, int32_t toPaintLayerFlag, int32_t applyMaskFlag);
/* Empties the cache of the scaled-and-turned paste. */
PLX_API void PLX_ClearClipEX2Cache(void);
/* Writes the clipboard picture to a file. */
PLX_API void PLX_FromClipboardToFile(const char *path, const char *extension, int32_t dpi);
/* Fits the clipboard picture into a size x size square for the image brush. */
PLX_API void PLX_FromClipboardToImageBrush(int32_t size);
/* Writes the clipboard picture fitted into a size x size square as a 300 dpi PNG. */
PLX_API void PLX_FromClipboardToImageBrushFile(const char *path, int32_t size);
/* Writes a brush-shape picture (coverage as grey) of the clipboard picture as a 300 dpi PNG. */
PLX_API void PLX_FromClipboardToShapeFile(const char *path, int32_t size, int32_t angle);
/* 1 when the new-RGBA buffer now holds the primary screen, else 0. */
PLX_API int32_t PLX_ScreenCapture(void);
/* Captures the screen into the current layer at (0, 0) through the selection; 1 on success. */
PLX_API int32_t PLX_ScreenCaptureInto(void);

/* ---- Animation and document export ------------------------------------------------------------------ */

/* Opens an AVI recording at path; frames last frameDurationMs (40 gives 25 frames a second) and RGB24 frames must have the current canvas size. */
PLX_API void PLX_CreateAVI(const char *path, int32_t frameDurationMs);
/* Appends a BMP file as the next frame; anything else writes nothing for this frame. */
PLX_API void PLX_WriteAVI(const char *path);
/* Appends RGB24 data (rows width x 3) as the next frame when width and height equal the canvas size at creation. */
PLX_API void PLX_WriteAVI_RGB24(const uint8_t *data, int32_t width, int32_t height);
/* Finishes and closes the AVI recording. */
PLX_API void PLX_CloseAVI(void);
/* Opens an animated GIF of the canvas size; delay in milliseconds (stored in hundredths), palette of 256 four-byte entries (blue, green, red, reserved) or null. */
PLX_API void PLX_CreateGIF(const char *path, int32_t frameDelayMs, const uint8_t *palette);
/* Appends an RGB24 frame of the canvas size, quantised to its own palette. */
PLX_API void PLX_WriteGIF_RGB24(const uint8_t *data, int32_t width, int32_t height);
/* Finishes and closes the GIF. */
PLX_API void PLX_CloseGIF(void);
/* Empties the list of pictures for the next PDF; returns 1. */
PLX_API int32_t PLX_I2PDF_Reset(void);
/* Adds a picture file to the list; 1 when added, 0 when it cannot be opened. */
PLX_API int32_t PLX_I2PDF_AddImage(const char *path);
/* Makes a PDF of one page per listed picture (96 dpi, grey border); deletes the pictures only after success; empties the list; 1 on success. */
PLX_API int32_t PLX_I2PDF_MakePDF(const char *outputPath);
/* PLX_I2PDF_MakePDF as a full-screen slide show with page transitions. */
PLX_API int32_t PLX_I2PDF_MakePDFSlideshow(const char *outputPath);

/* ---- Scanner acquisition ---------------------------------------------------------------------------- */

/* 1 when a scanner (a SANE device) can be listed, else 0. */
PLX_API int32_t PLX_IsTwain(void);
/* 1 when the source set with PLX_TwainSetSource (or, without one, the first listed device) is available. */
PLX_API int32_t PLX_TwainSelectSource(void);
/* Scans one colour picture into the new-RGBA buffer (alpha 255); 1 on success. Failure: "TwainAcquire Excpt". */
PLX_API int32_t PLX_TwainAcquire(void);

/* ---- Tablet input ----------------------------------------------------------------------------------- */

/* Opens a context on the first pen device (evdev); 0 when there is none. */
PLX_API int32_t PLX_InitTablet(void *hostWindow);
/* Closes the tablet context. */
PLX_API void PLX_CloseTablet(void);
/* Takes the host window's client origin on the screen as the packets' origin; 0 without a context. */
PLX_API int32_t PLX_SetTabletOrigin(void);
/* Reads up to 256 queued packets; their number. */
PLX_API int32_t PLX_ReadTabletPackets(void);
/* Starts a stroke at pressure 10 and empties the queue. */
PLX_API void PLX_ResetTabletPressure(void);
/* Pressure 1..100 of packet i; without one the running pressure, which then rises by 25. */
PLX_API int32_t PLX_ReadTabletPressure(int32_t packetIndex);
/* trunc(raw pressure x 100 / range) of packet i, or 0. */
PLX_API int32_t PLX_ReadRawTabletPressure(int32_t packetIndex);
/* 1 when packet i comes from the pen's eraser end. */
PLX_API int32_t PLX_IsPacketInvert(int32_t packetIndex);
/* The status bits of packet i, or 0. */
PLX_API int32_t PLX_PacketStatus(int32_t packetIndex);
/* x of packet i relative to the origin, or 0. */
PLX_API int32_t PLX_ReadTabletX(int32_t packetIndex);
/* y of packet i relative to the origin, or 0. */
PLX_API int32_t PLX_ReadTabletY(int32_t packetIndex);

/* ---- Host and system queries ------------------------------------------------------------------------ */

/* Computes 100 points of a smooth curve through three control points (taken as unsigned). */
PLX_API void PLX_CalcSpline3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t ignored);
/* 0 before the first curve, then 100. */
PLX_API int32_t PLX_GetSplinePointCount(void);
/* x of curve point index (unsigned; past the end gives the last point). */
PLX_API int32_t PLX_GetSplinePointX(int32_t index);
/* y of curve point index (unsigned; past the end gives the last point). */
PLX_API int32_t PLX_GetSplinePointY(int32_t index);
/* The window background colour, 0x00BBGGRR. */
PLX_API int32_t PLX_GetWindowBackgroundColor(void);
/* The window text colour, 0x00BBGGRR. */
PLX_API int32_t PLX_GetWindowTextColor(void);
/* Caption height in pixels with the padded border. */
PLX_API int32_t PLX_GetWindowCaptionSize(void);
/* Small caption height in pixels with the padded border. */
PLX_API int32_t PLX_GetWindowSmallCaptionSize(void);
/* Fixed frame size in pixels with the padded border. */
PLX_API int32_t PLX_GetWindowFixedFrameSize(void);
/* Sizing frame size in pixels with the padded border. */
PLX_API int32_t PLX_GetWindowSizedFrameSize(void);
/* Moves the host window's normal position to (left, top, right - 1, bottom - 1); 0 when it cannot be read. */
PLX_API int32_t PLX_SetWindowBasePos(int32_t left, int32_t top, int32_t right, int32_t bottom);
/* Total physical memory in megabytes. */
PLX_API int32_t PLX_GetTotalPhyMemory(void);
/* Available physical memory in megabytes. */
PLX_API int32_t PLX_GetAvailPhyMemory(void);
/* Total commit (RAM and swap) memory in megabytes. */
PLX_API int32_t PLX_GetTotalPgMemory(void);
/* Available commit memory in megabytes. */
PLX_API int32_t PLX_GetAvailPgMemory(void);
/* Total address space of the process in megabytes. */
PLX_API int32_t PLX_GetTotalVirMemory(void);
/* Address space of the process not yet in use, in megabytes. */
PLX_API int32_t PLX_GetAvailVirMemory(void);
/* The engine module's directory (engine-owned text, valid until the next call). */
PLX_API const char *PLX_GetDirInfo(void);
/* 1 when a compositing manager runs, else 0. */
PLX_API int32_t PLX_IsCompositionEnabled(void);
/* Redraw switch of a window; X windows have none, so the answer is 0. */
PLX_API int32_t PLX_SetWindowRedraw(void *window, int32_t on);
/* Erases and repaints a window and its children; 1 on success. */
PLX_API int32_t PLX_RedrawWindow(void *window);
/* Blurs a host RGB24 buffer in place by radius radiusTimes5 div 5 at a strength. */
PLX_API void PLX_BlurMoreBufferRGB24(uint8_t *data, int32_t width, int32_t height, int32_t radiusTimes5, int32_t strengthPercent);
/* Pushes the work source's content at (x1, y1) toward (x2, y2) and loads the result into the current layer. */
PLX_API void PLX_WarpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t useMaskFlag);

/* ---- Host extensions: drawing tools and text -------------------------------------------------------- */

/* Fills a font record from the host's own font dialog: which 0 = the text tool, 1 = the text brush
   (others ignored); record = 60 bytes laid out as a Windows LOGFONTA (int32 height: negative the em
   size in pixels, positive the cell height, 0 the default 16-pixel em; int32 width, escapement,
   orientation (ignored); int32 weight (400 regular, 700 bold); bytes italic, underline, strike-out,
   character set, three precisions and pitch (the last five ignored); 32-byte face name, a fontconfig
   family such as "DejaVu Sans"). A null record clears it, which selects the default sans face. */
PLX_API void PLX_SetFontRecord(int32_t which, const uint8_t *record);

/* ---- Host extensions: painting ---------------------------------------------------------------------- */

/* Draws count dabs exactly as count calls of PLX_DrawDabGrit in this order would: dabs holds 5 values a
   dab (x, y, red, green, blue). Dabs that only read the blend buffer are rendered together, their rows
   spread over the cores (also where they overlap), so a stroke's small dabs use the threads too.
   Nothing happens for a null array, or a count below 1 or above 16777216. */
PLX_API void PLX_DrawDabGritBatch(const int32_t *dabs, int32_t count);

/* ---- Host extensions: Lua messages and Escape ------------------------------------------------------- */
/* Messages of Lua filter scripts: kind PLX_SCRIPT_MESSAGE_BOX (0) is a modal message box with an OK
   button (text and caption; "Lua Script Error" for a failed run), kind PLX_SCRIPT_DEBUG_OUTPUT (1) is
   debugger output (caption null). Texts are cut to 4095 bytes and valid only during the call. */
#define PLX_SCRIPT_MESSAGE_BOX 0
#define PLX_SCRIPT_DEBUG_OUTPUT 1
typedef void (*PLX_ScriptMessageCallback)(int32_t kind, const char *text, const char *caption, void *userData);
/* Installs the message callback (null removes it). Without one, message boxes go to standard error and their text to the last error; debugger output goes to standard error after "pollux debug: ". */
PLX_API void PLX_SetScriptMessageCallback(PLX_ScriptMessageCallback callback, void *userData);
/* Raises the Escape flag (callable from any thread); the script's is_escape reads it as 1 once and clears it. */
PLX_API void PLX_RaiseEscape(void);

/* The AVI compression choice read at a recording's first frame: 0 uncompressed bitmaps (default), 1 Motion-JPEG at quality 1..100 (else 90), -1 cancelled (no frames); 1 when accepted. */
PLX_API int32_t PLX_SetAVICompression(int32_t choice, int32_t quality);
/* The scanner to acquire from, by SANE device name; null or empty selects the first listed device. */
PLX_API void PLX_TwainSetSource(const char *deviceName);
/* Sets a scanner option by name for later acquisitions (value converted to the option's own type); a null name clears them all; 1 when stored. */
PLX_API int32_t PLX_TwainSetOption(const char *name, const char *value);
/* Saves the layer stack (slots 1..271) as an OpenRaster file with 16-bit layers; 1 on success, else 0 with the reason in the last error. */
PLX_API int32_t PLX_SaveOpenRaster(const char *path);
/* Replaces the layer stack with an OpenRaster file of the canvas size; 1 on success; on refusal nothing changes and the last error says why. */
PLX_API int32_t PLX_LoadOpenRaster(const char *path);
/* A description of an OpenRaster file (size, then one line a layer: slot, name, mode, opacity, visibility, size); null with the reason in the last error. */
PLX_API const char *PLX_GetOpenRasterInfo(const char *path);

#ifdef __cplusplus
}
#endif

#endif /* POLLUX_H */
