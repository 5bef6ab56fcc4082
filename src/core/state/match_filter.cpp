// SPDX-License-Identifier: MIT
#include "core/state/match_filter.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <vector>

namespace orlim {

MatchFilter::MatchFilter(const VanityConfig& config)
    : network_(config.network()), caseSensitive_(config.caseSensitive()), prefix_(config.prefix()),
      suffix_(config.suffix()), contains_(config.contains()), patterns_(config),
      anyPattern_(patterns_.any()),
      hasPattern_(patterns_.prefix.asksForMoreThan(leadingChars(network_)) || !patterns_.suffix.empty() ||
                  !patterns_.contains.empty()) {}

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

bool MatchFilter::matches(const GeneratorResult& r) const noexcept {
    return r.network() == network_ && matchesAddress(r.address());
}

bool MatchFilter::matchesAddress(std::string_view address) const noexcept {
    if (!anyPattern_) return true;
    std::array<char, GeneratorResult::kMaxAddress> buffer;
    const std::string_view a = foldAddress(address, caseSensitive_, buffer);
    return patterns_.prefix.matchesAs<PatternField::prefix>(a) && patterns_.suffix.matchesAs<PatternField::suffix>(a) &&
           patterns_.contains.matchesAs<PatternField::contains>(a);
}

}  // namespace orlim
