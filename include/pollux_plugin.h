/*
 * pollux_plugin.h: the interface of pollux filter plug-ins.
 *
 * A plug-in is a shared object (an ELF .so built for the host's machine) that exports one C
 * function, POLLUX_PLUGIN_ENTRY_NAME ("pollux_plugin_entry"), returning a description of the
 * plug-in: the ABI version it was built against, a name, a category (the host's menu group) and
 * the filter call. The engine finds plug-ins with PLX_PhotoshopPluginScan(folder) and runs one
 * through the filter catalogue's entry "Adobe Compatible Plug-ins", whose script path names the
 * plug-in's file.
 *
 * How the engine treats a folder and its files:
 *   - It looks only into the folder the host names, which must be an absolute path; files directly
 *     inside it whose names end in ".so" are candidates (no subfolders, no search paths, no
 *     environment variables). A plug-in run by path must likewise be named by an absolute path.
 *   - Before anything of a candidate is loaded, its dynamic symbol table is read from the file:
 *     a file that is not an ELF shared object for this machine, or that does not define the entry
 *     point, is never loaded, so none of its code runs.
 *   - A candidate is then loaded with dlopen(RTLD_NOW | RTLD_LOCAL) and its entry point called.
 *     Loading a shared object runs its initialisers: only put plug-ins you trust into the folder.
 *   - A description whose abiVersion differs from POLLUX_PLUGIN_ABI_VERSION, or that has no name,
 *     category or filter, is not a plug-in.
 *   - A plug-in runs inside the host's process and on the host's thread: a crashing plug-in ends
 *     the host. Results other than 0 are failures; the engine then writes nothing.
 *
 * The filter call: the engine hands the plug-in the current layer as a source image and a
 * destination image of the same size, both 8 bits a channel in the order blue, green, red, alpha
 * (straight, not premultiplied). The destination starts as a copy of the source; the plug-in
 * writes its result there and returns 0. The engine writes the destination back into the layer
 * through the selection. The source must not be written. Both images stay valid only during the
 * call; the plug-in must not keep them, and it must not call back into the engine.
 *
 * The parameter block carries the filter request's controls as the host passed them, so one
 * plug-in can offer sliders, switches and a colour through the host's generic filter dialog.
 *
 * What has no counterpart here: plug-ins for other hosts expect host callbacks, a parent window
 * for their own dialogs and a dialog mode. pollux has no callbacks into the host and plug-ins show
 * no windows; the dialog mode survives as `mode` (see below) and is only a hint.
 */
#ifndef POLLUX_PLUGIN_H
#define POLLUX_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The ABI this header describes; a plug-in reports the value it was built with. */
#define POLLUX_PLUGIN_ABI_VERSION 1

/* The name of the entry point every plug-in exports. */
#define POLLUX_PLUGIN_ENTRY_NAME "pollux_plugin_entry"

/* Marks the entry point as exported (also when the plug-in is built with hidden visibility). */
#if defined(__GNUC__)
#define POLLUX_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define POLLUX_PLUGIN_EXPORT
#endif

/* mode: the host's filter request has its first switch (flag1) on, asking to keep the layer's
   transparency. The engine then also keeps the layer's alpha when it writes the result back, so a
   plug-in may leave alpha alone. */
#define POLLUX_PLUGIN_MODE_KEEP_TRANSPARENCY 0
/* mode: the plug-in may change every channel, alpha included. */
#define POLLUX_PLUGIN_MODE_ALL_CHANNELS 2

/* One image: width x height pixels of 4 bytes (blue, green, red, alpha), rows rowBytes apart
   (at least width x 4). */
typedef struct PolluxPluginImage {
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    uint8_t *pixels;
} PolluxPluginImage;

/* The controls of the filter request, unchanged. */
typedef struct PolluxPluginParams {
    uint32_t structSize; /* sizeof(PolluxPluginParams) of the engine that filled it */
    int32_t mode;        /* POLLUX_PLUGIN_MODE_KEEP_TRANSPARENCY or POLLUX_PLUGIN_MODE_ALL_CHANNELS */
    int32_t variant;     /* variant number and seed of randomised work; never 0 */
    int32_t slider[6];   /* slider positions; the host's range is 0..1000, 500 the middle */
    int32_t style[2];    /* the two style selectors */
    int32_t flag[6];     /* the six switches (0 off, other values on) */
    int32_t red, green, blue; /* one colour, 0..255 each */
} PolluxPluginParams;

/* The filter call: 0 on success (the destination holds the result), any other value is failure. */
typedef int32_t (*PolluxPluginFilter)(const PolluxPluginImage *source, PolluxPluginImage *destination,
                                      const PolluxPluginParams *params);

/* What the entry point returns. The texts and the structure must stay valid while the plug-in is
   loaded (static storage). */
typedef struct PolluxPluginInfo {
    uint32_t abiVersion;       /* POLLUX_PLUGIN_ABI_VERSION */
    const char *name;          /* shown in the host's menu, for example "Invert" */
    const char *category;      /* the menu group, for example "Colour" */
    PolluxPluginFilter filter; /* the filter call */
} PolluxPluginInfo;

typedef const PolluxPluginInfo *(*PolluxPluginEntry)(void);

/* Every plug-in defines this function (see POLLUX_PLUGIN_ENTRY_NAME). */
POLLUX_PLUGIN_EXPORT const PolluxPluginInfo *pollux_plugin_entry(void);

#ifdef __cplusplus
}
#endif

#endif /* POLLUX_PLUGIN_H */
