#include "core/state/match_filter.h"

#include <array>
#include <string_view>

#include <QString>

namespace orlim {

std::string lowerCaseUnicode(const std::string& utf8) {
    return QString::fromStdString(utf8).toLower().toStdString();
}

MatchFilter::MatchFilter(const VanityConfig& config)
    : network_(config.network()), caseSensitive_(config.caseSensitive()),
      anyPattern_(!config.prefix().empty() || !config.suffix().empty() || !config.contains().empty()),
      prefix_(caseSensitive_ ? config.prefix() : lowerCaseUnicode(config.prefix())),
      suffix_(caseSensitive_ ? config.suffix() : lowerCaseUnicode(config.suffix())),
      contains_(caseSensitive_ ? config.contains() : lowerCaseUnicode(config.contains())) {
    const std::string lead(leadingChars(network_));
    const bool prefixIsLeadOnly =
        prefix_.empty() || prefix_ == (caseSensitive_ ? lead : lowerCaseUnicode(lead));
    hasPattern_ = !prefixIsLeadOnly || !suffix_.empty() || !contains_.empty();
}

bool MatchFilter::matches(const GeneratorResult& r) const noexcept {
    if (r.network() != network_) return false;
    if (!anyPattern_) return true;
    std::string_view a = r.address();
    std::array<char, GeneratorResult::kMaxAddress> lower;
    if (!caseSensitive_) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            const char c = a[i];
            lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        a = std::string_view(lower.data(), a.size());
    }
    if (!prefix_.empty() && !a.starts_with(prefix_)) return false;
    if (!suffix_.empty() && !a.ends_with(suffix_)) return false;  // longer than a: no match
    if (!contains_.empty() && a.find(contains_) == std::string_view::npos) return false;
    return true;
}

}  // namespace orlim
