/* Test fake: a shared object without the entry point. Its initialiser marks the environment, so a
   test can tell whether the host ever loaded it (it must not). */
#include <stdlib.h>

#include "pollux_plugin.h"

__attribute__((constructor)) static void markLoaded(void) { setenv("POLLUX_FAKE_NO_ENTRY_LOADED", "1", 1); }

POLLUX_PLUGIN_EXPORT int pollux_plugin_entry_is_not_here(void) { return 0; }
