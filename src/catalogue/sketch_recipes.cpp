#include "catalogue/entry_handlers.h"

namespace catalogue {

std::span<const NamedHandler> sketchRecipeHandlers() { return {}; }

}  // namespace catalogue
