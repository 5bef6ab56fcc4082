// Characters a pattern may hold for a network: Base58 for Bitcoin and Tron, hexadecimal for
// Ethereum.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/models/network.h"

namespace orlim::cli {

/**
 * The first character of `pattern` that no address of `network` ever holds, as UTF-8 text, or
 * nothing. Ignoring case, a character is possible when either of its cases is ("l" can match
 * "L").
 */
[[nodiscard]] std::optional<std::string> impossibleCharacter(Network network, std::string_view pattern,
                                                             bool caseSensitive);

}  // namespace orlim::cli
