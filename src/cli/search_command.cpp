#include "cli/commands.h"

#include <cstdio>

namespace orlim::cli {
int runSearch(int, char**) {
    std::fprintf(stderr, "orlim-cli search: not available yet\n");
    return kBadInput;
}
}  // namespace orlim::cli
