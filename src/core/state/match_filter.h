// The pattern filter: which results match a configuration's network, prefix, suffix and contains.
#pragma once

#include <string>

#include "core/models/network.h"

namespace orlim {

/**
 * A configuration prepared for matching many addresses: when case is ignored the patterns are
 * lower-cased once here (Unicode, language-independent), and each address is lower-cased into a
 * stack buffer as it is checked. Addresses are ASCII, so their Unicode lower case is ASCII's.
 */
class MatchFilter {
public:
    explicit MatchFilter(const VanityConfig& config);

    /** The network must be the configured one; then prefix, suffix and contains, in that order. */
    [[nodiscard]] bool matches(const GeneratorResult& r) const noexcept;
    /**
     * Whether the user asked for anything: some text after the network's leading characters in
     * the prefix, or a suffix, or a contains text. Without one every result of the network
     * matches, and such "matches" are not worth keeping once they leave the window.
     */
    [[nodiscard]] bool hasPattern() const noexcept { return hasPattern_; }

private:
    Network network_;
    bool caseSensitive_;
    bool anyPattern_;
    bool hasPattern_;
    std::string prefix_, suffix_, contains_;
};

/** Unicode lower case of UTF-8 text, independent of the user's language. */
[[nodiscard]] std::string lowerCaseUnicode(const std::string& utf8);

}  // namespace orlim
