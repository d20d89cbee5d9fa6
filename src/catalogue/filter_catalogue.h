// The filter menu: the ordered table of named entries, the dispatch of one request to the entry of
// its name and the frame around it (PLX_IPLImageProcess).
#pragma once
#include <cstdint>

#include "catalogue/filter_request.h"
#include "support/outcome.h"

namespace catalogue {

// The number of entries (218) and each entry's name and shape letter ('A' .. 'R'), in catalogue
// order; null and 0 outside 0 .. count - 1.
int32_t catalogueSize();
const char *catalogueName(int32_t index);
char catalogueShape(int32_t index);
// Entries built from several steps take their handler from the named lists of entry_handlers.h:
// false for such an entry whose handler none of the lists holds (it then does nothing).
bool catalogueHandlerFound(int32_t index);

// Runs the entry whose name equals request.name byte for byte; Nothing for a null or unknown name,
// NoMemory when the entry was refused a block it needs.
Outcome runCatalogueEntry(const FilterRequest &request);

// The whole call: 0 without the canvas-sized source and destination buffers (nothing happens);
// otherwise the entry, then the end-of-call clean-up, and 1 (also after a failure inside the
// entry, which leaves "IPLImageProc Excpt" as the last error).
int32_t imageProcess(const FilterRequest &request);

}  // namespace catalogue
