// SPDX-License-Identifier: MIT
// orlim-cli: the headless companion of the desktop program.
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/models/network.h"

#include "cli/commands.h"
#include "cli/output.h"
#include "core/crypto/secure_memory.h"
#include "core/version.h"

namespace orlim::cli {

namespace {
// Answers the help and version arguments itself and hands every other known command to its own
// function, whose result becomes the exit status. main hardens the process first, then compares
// the first argument with the command names; a missing or unknown one ends with kBadInput. The
// string helpers build lists for messages, and keyFormsByNetwork walks kNetworks, so the key forms
// in the usage text follow that table.
const char* keyFormName(KeyText form) {
    switch (form) {
    case KeyText::compressedWif: return "a compressed-key WIF";
    case KeyText::hex: return "64 hexadecimal digits";
    }
    // Reached only when `form` holds a value without a case above. With no default there, a
    // compiler that checks switches can point out a new key form.
    return "";
}
}  // namespace

std::string networkChoices() { return networkCodes("|", "|"); }

std::string keyFormsByNetwork() {
    std::string out;
    // Networks in their usual order, those that share a key form named together.
    std::array<bool, kNetworkCount> told{};
    // Each network not yet told opens a group and pulls in the later ones with the same key form.
    // With forms WIF, hex, WIF for networks A, B, C this gives "A, C: a compressed-key WIF; B: 64
    // hexadecimal digits"; C is marked in A's round and skipped in its own.
    for (std::size_t i = 0; i < kNetworkCount; ++i) {
        if (told[i]) continue;
        if (!out.empty()) out += "; ";
        for (std::size_t j = i; j < kNetworkCount; ++j) {
            if (told[j] || kNetworks[j].keyText != kNetworks[i].keyText) continue;
            if (j != i) out += ", ";
            out += shortName(kNetworks[j].id);
            told[j] = true;
        }
        out += std::string(": ") + keyFormName(kNetworks[i].keyText);
    }
    return out;
}

std::string listed(const std::vector<std::string_view>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // One item stands alone, two give "a and b", three "a, b and c"; an empty list gives an
        // empty string.
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

std::string chainList(EncryptedForm form) { return listed(chainsEncryptedAs(form)); }

void printUsage(const char* program) {
    const std::string networks = networkChoices();
    // The arguments must keep the order of the %s marks. The temporary string from
    // keyFormsByNetwork() lives until the call returns, so its c_str() stays valid.
    std::printf(
        "Usage:\n"
        "  %s derive --network %s [KEY | -]\n"
        "      Print the address and the private-key text of a key, exactly as Orlim shows\n"
        "      them, one per line (%s). Without KEY the key is read from standard input.\n"
        "      Works fully offline.\n"
        "  %s search --network %s [--prefix P] [--suffix S] [--contains T]\n"
        "         [--ignore-case] [--threads N] [--count N] [--duration SECONDS]\n"
        "         [--public-key P [--mpi]] [--encrypt --passphrase-file FILE] [--output FILE]\n"
        "      Search for addresses that match; see '%s search --help'.\n"
        "  %s split-key new --out FILE\n"
        "  %s split-key combine --network %s --key-file FILE [PARTIAL]\n"
        "      Search without handing out the private key: see '%s split-key --help'.\n"
        "  %s decrypt --network %s [--passphrase-file FILE]\n"
        "      Decrypt keys printed under a passphrase, read from standard input, and print\n"
        "      each address with its private key; see '%s decrypt --help'.\n"
        "  %s --help\n"
        "  %s --version, -V\n"
        "      Print the program's name and version.\n"
        "\n"
        "Exit status: 0 success, 1 search ended before enough matches, 2 bad input,\n"
        "3 a result failed its independent re-derivation, 4 standard output failed.\n",
        program, networks.c_str(), keyFormsByNetwork().c_str(), program, networks.c_str(), program,
        program, program, networks.c_str(), program, program, networks.c_str(), program, program, program);
}

}  // namespace orlim::cli

int main(int argc, char** argv) {
    using namespace orlim::cli;
    orlim::crypto::hardenProcess();
    if (argc < 2) {
        std::fprintf(stderr, "orlim-cli: missing command (derive, search, split-key or decrypt); try --help\n");
        return kBadInput;
    }
    const char* cmd = argv[1];
    if (std::strcmp(cmd, "--help") == 0 || std::strcmp(cmd, "-h") == 0 || std::strcmp(cmd, "help") == 0) {
        printUsage(argv[0]);
        // printf may only have filled the buffer, so a full disk can first show at the flush.
        // errno is read only when that fails.
        return std::fflush(stdout) == 0 ? 0 : reportOutputFailure("help", errno);
    }
    if (std::strcmp(cmd, "--version") == 0 || std::strcmp(cmd, "-V") == 0) {
        std::printf("orlim-cli %s\n", orlim::kVersion);
        return std::fflush(stdout) == 0 ? 0 : reportOutputFailure("version", errno);
    }
    // Shifted by one, the command's name takes the place of argv[0], and a parser that starts at
    // index 1 sees just the command's own arguments.
    if (std::strcmp(cmd, "decrypt") == 0) return runDecrypt(argc - 1, argv + 1);
    if (std::strcmp(cmd, "derive") == 0) return runDerive(argc - 1, argv + 1);
    if (std::strcmp(cmd, "search") == 0) return runSearch(argc - 1, argv + 1);
    if (std::strcmp(cmd, "split-key") == 0) return runSplitKey(argc - 1, argv + 1);
    std::fprintf(stderr, "orlim-cli: unknown command '%s'; try --help\n", printable(cmd).c_str());
    return kBadInput;
}
