#include "catalogue/entry_handlers.h"

namespace catalogue {

std::span<const NamedHandler> fileDrivenHandlers() { return {}; }

}  // namespace catalogue
