// Subcommands of orlim-cli. Each returns the process exit status.
#pragma once

namespace orlim::cli {

/** Exit status for input the command cannot use; nothing is written to stdout then. */
inline constexpr int kBadInput = 2;

int runDerive(int argc, char** argv);
int runSearch(int argc, char** argv);
void printUsage(const char* program);

}  // namespace orlim::cli
