/* Test fake: a plug-in built for another ABI version; the host must refuse it. */
#include "pollux_plugin.h"

static int32_t neverRun(const PolluxPluginImage *source, PolluxPluginImage *destination,
                        const PolluxPluginParams *params) {
    (void)source, (void)destination, (void)params;
    return 0;
}

static const PolluxPluginInfo kInfo = {POLLUX_PLUGIN_ABI_VERSION + 1, "Old", "Test", neverRun};

POLLUX_PLUGIN_EXPORT const PolluxPluginInfo *pollux_plugin_entry(void) { return &kInfo; }
