/*
 * Supplies an empty handler list, so it adds no menu entries.
 */
#include "catalogue/entry_handlers.h"

namespace catalogue {

std::span<const NamedHandler> recipeHandlers() { return {}; }

}  // namespace catalogue
