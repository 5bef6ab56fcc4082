#include "core/state/match_filter.h"

#include <array>
#include <string_view>

namespace orlim {

MatchFilter::MatchFilter(const VanityConfig& config)
    : network_(config.network()), caseSensitive_(config.caseSensitive()), patterns_(config),
      anyPattern_(patterns_.any()),
      hasPattern_(patterns_.prefix.asksForMoreThan(leadingChars(network_)) || !patterns_.suffix.empty() ||
                  !patterns_.contains.empty()) {}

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
