// SPDX-License-Identifier: MIT
// Subcommands of orlim-cli. Each returns the process exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/models/network.h"

namespace orlim::cli {

/** Exit status for input the command cannot use; nothing is written to stdout then. */
inline constexpr int kBadInput = 2;

int runDecrypt(int argc, char** argv);
int runDerive(int argc, char** argv);
int runSearch(int argc, char** argv);
int runSplitKey(int argc, char** argv);
void printUsage(const char* program);

/** "btc|eth|tron": every network's code, for usage lines. */
[[nodiscard]] std::string networkChoices();
/**
 * Each network with the form its keys are written in, for help texts:
 * "Bitcoin: a compressed-key WIF; Ethereum, Tron: 64 hexadecimal digits".
 */
[[nodiscard]] std::string keyFormsByNetwork();
/** The chains whose keys take `form`, for help texts: "Bitcoin", "Ethereum and Tron". */
[[nodiscard]] std::string chainList(EncryptedForm form);
/** "a", "a and b", "a, b and c". */
[[nodiscard]] std::string listed(const std::vector<std::string_view>& items);

}  // namespace orlim::cli
