#pragma once
// The preparation module, loaded on first use: a conversion of a picture that needs no
// preparation never loads libvips and the hundred libraries behind it.

#include "prepare/preparation_module.h"

namespace chromaline::cli {

// The module's table. The module is looked for beside the executable, then in
// ../lib/chromaline from it (an installed tool), then where the build put it. Throws
// std::runtime_error naming the module when none can be loaded.
const PreparationModule& Preparation();

}  // namespace chromaline::cli
