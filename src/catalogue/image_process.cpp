// PLX_IPLImageProcess: the frame of every filter-menu call.
#include "catalogue/catalogue_steps.h"
#include "catalogue/filter_catalogue.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace catalogue {

int32_t imageProcess(const FilterRequest &request) {
    if (!sourceBuffer() || !destinationBuffer()) return 0;
    // An entry refused memory reports it; a throw from a container or a library inside an entry is
    // caught here rather than by the export's guard, so that the end-of-call clean-up below runs
    // and the call still returns 1 as it does after any entry that ran.
    try {
        if (runCatalogueEntry(request) == Outcome::NoMemory) setLastError(error_text::IPLImageProc);
    } catch (...) {
        setLastError(error_text::IPLImageProc);
    }
    endOfCallCleanUp();
    return 1;
}

}  // namespace catalogue

extern "C" PLX_API int32_t PLX_IPLImageProcess(int32_t, const char *name, int32_t variant, int32_t slider1,
                                               int32_t slider2, int32_t slider3, int32_t slider4, int32_t slider5,
                                               int32_t slider6, int32_t style1, int32_t style2, int32_t flag1,
                                               int32_t flag2, int32_t flag3, int32_t flag4, int32_t flag5,
                                               int32_t flag6, int32_t red, int32_t green, int32_t blue,
                                               const char *scriptPath) {
    return guarded(error_text::IPLImageProc, int32_t(1), [&] {
        // The buffers are looked at first: without them not even the generator is drawn from.
        if (!catalogue::sourceBuffer() || !catalogue::destinationBuffer()) return int32_t(0);
        const int32_t sliders[6] = {slider1, slider2, slider3, slider4, slider5, slider6};
        const int32_t flags[6] = {flag1, flag2, flag3, flag4, flag5, flag6};
        return catalogue::imageProcess(
            catalogue::makeFilterRequest(name, variant, sliders, style1, style2, flags, red, green, blue, scriptPath));
    });
}
