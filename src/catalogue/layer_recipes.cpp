#include "catalogue/entry_handlers.h"

namespace catalogue {

std::span<const NamedHandler> layerRecipeHandlers() { return {}; }

}  // namespace catalogue
