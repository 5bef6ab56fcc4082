// orlim-cli: the headless companion of the desktop program.
#include <cstdio>
#include <cstring>

#include "cli/commands.h"

namespace orlim::cli {

void printUsage(const char* program) {
    std::printf(
        "Usage:\n"
        "  %s derive --network btc|eth|tron KEY_HEX\n"
        "      Print the address and the private-key text of a 64-digit hexadecimal key,\n"
        "      exactly as Orlim shows them, one per line. Works fully offline.\n"
        "  %s search --network btc|eth|tron [--prefix P] [--suffix S] [--contains T]\n"
        "         [--ignore-case] [--threads N] [--count N] [--duration SECONDS]\n"
        "      Search for addresses that match; see '%s search --help'.\n"
        "  %s --help\n"
        "\n"
        "Exit status: 0 success, 1 search ended before enough matches, 2 bad input.\n",
        program, program, program, program);
}

}  // namespace orlim::cli

int main(int argc, char** argv) {
    using namespace orlim::cli;
    if (argc < 2) {
        std::fprintf(stderr, "orlim-cli: missing command (derive or search); try --help\n");
        return kBadInput;
    }
    const char* cmd = argv[1];
    if (std::strcmp(cmd, "--help") == 0 || std::strcmp(cmd, "-h") == 0 || std::strcmp(cmd, "help") == 0) {
        printUsage(argv[0]);
        return 0;
    }
    if (std::strcmp(cmd, "derive") == 0) return runDerive(argc - 1, argv + 1);
    if (std::strcmp(cmd, "search") == 0) return runSearch(argc - 1, argv + 1);
    std::fprintf(stderr, "orlim-cli: unknown command '%s'; try --help\n", cmd);
    return kBadInput;
}
