#include "catalogue/entry_handlers.h"

namespace catalogue {

std::span<const NamedHandler> levelTableHandlers() { return {}; }

}  // namespace catalogue
