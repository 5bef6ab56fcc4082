// SPDX-License-Identifier: MIT
// The pattern filter: which results match a configuration's network, prefix, suffix and contains.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/models/network.h"
#include "core/pattern/pattern.h"
#include "core/pattern/prefix_ranges.h"

namespace orlim {

/**
 * A configuration prepared for matching many addresses: its patterns are parsed (and folded,
 * when case is ignored) once here, and each address is folded into a stack buffer as it is
 * checked.
 */
class MatchFilter {
public:
    explicit MatchFilter(const VanityConfig& config);

    /**
     * A filter for `config` that every caller with an equal configuration (network, texts and
     * case rule) shares while any of them holds it: the workers of a search and the window that
     * shows its results read one filter, which for a list of millions of alternatives is built
     * once instead of once each. A filter never changes once built, so sharing it across
     * threads is safe. A caller that asks while another builds the same filter waits for it.
     */
    [[nodiscard]] static std::shared_ptr<const MatchFilter> shared(const VanityConfig& config);

    /** The network must be the configured one; then prefix, suffix and contains, in that order. */
    [[nodiscard]] bool matches(const GeneratorResult& r) const;
    /**
     * Whether the address of `payload`, in the configured network, matches. The bytes decide
     * first wherever they can: a Base58 prefix rules nearly every key out before its checksum
     * is hashed, and a hexadecimal address that fails with case ignored fails before its
     * checksum casing is hashed. Only the rest has its text made, on the stack.
     */
    [[nodiscard]] bool matchesPayload(std::span<const std::uint8_t, 20> payload) const;
    /** The patterns alone, for an address text of the configured network. */
    [[nodiscard]] bool matchesAddress(std::string_view address) const noexcept;
    /**
     * Whether the user asked for anything: some text after the network's leading characters in
     * the prefix, or a suffix, or a contains text. Without one every result of the network
     * matches, and such "matches" are not worth keeping once they leave the window.
     */
    [[nodiscard]] bool hasPattern() const noexcept { return hasPattern_; }
    /** The parsed fields. */
    [[nodiscard]] const ConfigPatterns& patterns() const noexcept { return patterns_; }

private:
    /** Whether this filter was made for a configuration equal to `config`. */
    [[nodiscard]] bool isFor(const VanityConfig& config) const noexcept;

    Network network_;
    bool caseSensitive_;
    std::string prefix_, suffix_, contains_;  // as given, to tell which configuration this is for
    ConfigPatterns patterns_;
    bool anyPattern_;
    bool hasPattern_;
    std::optional<Base58PrefixRanges> prefixRanges_;  // a Base58 prefix alone: its ranges
    std::unique_ptr<const MatchFilter> caseless_;     // hexadecimal addresses matched by case: the caseless twin
};

}  // namespace orlim
