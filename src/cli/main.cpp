// orlim-cli: the headless companion of the desktop program.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/crypto/secure_memory.h"

namespace orlim::cli {

void printUsage(const char* program) {
    std::printf(
        "Usage:\n"
        "  %s derive --network btc|eth|tron [KEY | -]\n"
        "      Print the address and the private-key text of a key (64 hexadecimal digits,\n"
        "      or a Bitcoin WIF), exactly as Orlim shows them, one per line. Without KEY the\n"
        "      key is read from standard input. Works fully offline.\n"
        "  %s search --network btc|eth|tron [--prefix P] [--suffix S] [--contains T]\n"
        "         [--ignore-case] [--threads N] [--count N] [--duration SECONDS]\n"
        "      Search for addresses that match; see '%s search --help'.\n"
        "  %s --help\n"
        "\n"
        "Exit status: 0 success, 1 search ended before enough matches, 2 bad input,\n"
        "3 a result failed its independent re-derivation, 4 standard output failed.\n",
        program, program, program, program);
}

}  // namespace orlim::cli

int main(int argc, char** argv) {
    using namespace orlim::cli;
    orlim::crypto::hardenProcess();
    if (argc < 2) {
        std::fprintf(stderr, "orlim-cli: missing command (derive or search); try --help\n");
        return kBadInput;
    }
    const char* cmd = argv[1];
    if (std::strcmp(cmd, "--help") == 0 || std::strcmp(cmd, "-h") == 0 || std::strcmp(cmd, "help") == 0) {
        printUsage(argv[0]);
        return std::fflush(stdout) == 0 ? 0 : reportOutputFailure("help", errno);
    }
    if (std::strcmp(cmd, "derive") == 0) return runDerive(argc - 1, argv + 1);
    if (std::strcmp(cmd, "search") == 0) return runSearch(argc - 1, argv + 1);
    std::fprintf(stderr, "orlim-cli: unknown command '%s'; try --help\n", printable(cmd).c_str());
    return kBadInput;
}
