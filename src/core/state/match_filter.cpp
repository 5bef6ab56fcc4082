// SPDX-License-Identifier: MIT
#include "core/state/match_filter.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/crypto/generators.h"

namespace orlim {

MatchFilter::MatchFilter(const VanityConfig& config)
    : network_(config.network()), caseSensitive_(config.caseSensitive()), prefix_(config.prefix()),
      suffix_(config.suffix()), contains_(config.contains()), patterns_(config),
      anyPattern_(patterns_.any()),
      hasPattern_(patterns_.prefix.asksForMoreThan(leadingChars(network_)) || !patterns_.suffix.empty() ||
                  !patterns_.contains.empty()) {
    if (!hasPattern_) return;
    // A prefix alone is decided, for nearly every key, before the checksum is hashed.
    if (patterns_.suffix.empty() && patterns_.contains.empty())
        prefixRanges_ = Base58PrefixRanges::of(network_, patterns_.prefix);
    // Any match is also a match when case is ignored, which the lower-case text of a
    // hexadecimal address decides without the hash its checksum casing costs.
    if (caseSensitive_ && networkInfo(network_).addressText == AddressText::eip55Hex)
        caseless_ = std::make_unique<const MatchFilter>(config.copyWith({.caseSensitive = false}));
}

std::shared_ptr<const MatchFilter> MatchFilter::shared(const VanityConfig& config) {
    static std::mutex mutex;
    static std::vector<std::weak_ptr<const MatchFilter>> made;
    const std::lock_guard lock(mutex);
    std::erase_if(made, [](const std::weak_ptr<const MatchFilter>& w) { return w.expired(); });
    for (const auto& w : made)
        if (auto filter = w.lock(); filter && filter->isFor(config)) return filter;
    auto filter = std::make_shared<const MatchFilter>(config);
    made.push_back(filter);
    return filter;
}

bool MatchFilter::isFor(const VanityConfig& config) const noexcept {
    return network_ == config.network() && caseSensitive_ == config.caseSensitive() && prefix_ == config.prefix() &&
           suffix_ == config.suffix() && contains_ == config.contains();
}

bool MatchFilter::matches(const GeneratorResult& r) const {
    return r.network() == network_ && matchesPayload(r.payload());
}

bool MatchFilter::matchesPayload(std::span<const std::uint8_t, 20> payload) const {
    // Without a pattern every address of the network matches: the prefix, if any, is the
    // leading characters every one of them has.
    if (!hasPattern_) return true;
    if (prefixRanges_ && !prefixRanges_->mayMatch(payload)) return false;
    std::array<char, GeneratorResult::kMaxAddress> text;
    if (caseless_ &&
        !caseless_->matchesAddress({text.data(), crypto::addressText(network_, payload, text, false)}))
        return false;
    return matchesAddress({text.data(), crypto::addressText(network_, payload, text)});
}

bool MatchFilter::matchesAddress(std::string_view address) const noexcept {
    if (!anyPattern_) return true;
    std::array<char, GeneratorResult::kMaxAddress> buffer;
    const std::string_view a = foldAddress(address, caseSensitive_, buffer);
    return patterns_.prefix.matchesAs<PatternField::prefix>(a) && patterns_.suffix.matchesAs<PatternField::suffix>(a) &&
           patterns_.contains.matchesAs<PatternField::contains>(a);
}

}  // namespace orlim
