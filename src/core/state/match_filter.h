// The pattern filter: which results match a configuration's network, prefix, suffix and contains.
#pragma once

#include "core/models/network.h"
#include "core/pattern/pattern.h"

namespace orlim {

/**
 * A configuration prepared for matching many addresses: its patterns are parsed (and folded,
 * when case is ignored) once here, and each address is folded into a stack buffer as it is
 * checked.
 */
class MatchFilter {
public:
    explicit MatchFilter(const VanityConfig& config);

    /** The network must be the configured one; then prefix, suffix and contains, in that order. */
    [[nodiscard]] bool matches(const GeneratorResult& r) const noexcept;
    /** The patterns alone, for an address text of the configured network. */
    [[nodiscard]] bool matchesAddress(std::string_view address) const noexcept;
    /**
     * Whether the user asked for anything: some text after the network's leading characters in
     * the prefix, or a suffix, or a contains text. Without one every result of the network
     * matches, and such "matches" are not worth keeping once they leave the window.
     */
    [[nodiscard]] bool hasPattern() const noexcept { return hasPattern_; }

private:
    Network network_;
    bool caseSensitive_;
    ConfigPatterns patterns_;
    bool anyPattern_;
    bool hasPattern_;
};

}  // namespace orlim
