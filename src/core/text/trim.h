// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace orlim::text {

/** `s` without the `blanks` it begins and ends with. */
[[nodiscard]] constexpr std::string_view trimmed(std::string_view s, std::string_view blanks = " \t\r\n") noexcept {
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace orlim::text
