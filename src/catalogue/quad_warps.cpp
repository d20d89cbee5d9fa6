#include "catalogue/entry_handlers.h"

namespace catalogue {

std::span<const NamedHandler> quadWarpHandlers() { return {}; }

}  // namespace catalogue
