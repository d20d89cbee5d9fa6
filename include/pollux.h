/*
 * pollux: a painting engine with a flat C interface.
 *
 * The engine holds one canvas at a time and all of its state lives inside the library: there are
 * no handles to create or free. Call every function from one thread, one call at a time.
 * Layers are 16-bit straight RGBA (four uint16_t a pixel, alpha 65535 opaque); 8-bit buffers are
 * RGBA32 (four bytes a pixel), RGB24 or BGR24. Failures never escape: a failing call returns 0 or
 * nothing and leaves a short text in PLX_GetLastError().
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

/* Sets up a fresh canvas (sizes outside 0..10000 become 100) with its mask, undo and brush buffers. */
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

/* Allocates slot 0..271 (slot 1 opaque white, others transparent); 1 on success, 0 on failure. */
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

/* ---- Blend-mode arithmetic and Lum4 settings ----------------------------------------------------- */

/* ---- Display rendering and view ------------------------------------------------------------------ */

/* ---- Layer merging ------------------------------------------------------------------------------- */

/* ---- Undo and fade ------------------------------------------------------------------------------- */

/* ---- Selection masks ----------------------------------------------------------------------------- */

/* ---- Colour spaces and HSL/HSV adjustment -------------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* POLLUX_H */
