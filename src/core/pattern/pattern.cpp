// SPDX-License-Identifier: MIT
#include "core/pattern/pattern.h"

#include <algorithm>

#include <QList>
#include <QString>

#include "core/text/trim.h"
#include "core/text/utf8.h"

namespace orlim {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<Pattern::Char> charsOf(std::string_view text, bool caseSensitive) {
    std::vector<Pattern::Char> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out.push_back({caseSensitive ? c : asciiLower(c), true, i});
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = utf8::sequenceAt(text, i, cp);
        if (len == 0 || caseSensitive) {
            out.push_back({0, false, i});
            i += std::max<std::size_t>(len, 1);
            continue;
        }
        for (const char32_t lower : QString::fromUcs4(&cp, 1).toLower().toUcs4()) {
            if (lower < 0x80) out.push_back({static_cast<char>(lower), true, i});
            else out.push_back({0, false, i});
        }
        i += len;
    }
    return out;
}

/** The text as a caseless filter compares it: Unicode's lower case, which for ASCII is ASCII's. */
std::string lowerCased(const std::string& text) {
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return QString::fromStdString(text).toLower().toStdString();
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

}  // namespace

Pattern::Pattern(PatternField field, std::string text, bool caseSensitive)
    : field_(field), caseSensitive_(caseSensitive), text_(std::move(text)),
      compared_(caseSensitive ? text_ : lowerCased(text_)) {}

std::vector<Pattern::Char> Pattern::chars() const { return charsOf(text_, caseSensitive_); }

bool Pattern::asksForMoreThan(std::string_view lead) const {
    if (compared_.empty()) return false;
    const Pattern leadOnly(field_, std::string(lead), caseSensitive_);
    return compared_ != leadOnly.compared_;
}

namespace {

using text::trimmed;

/** Calls `f` with each part of `text` between commas, trimmed, empty parts included. */
template <class F>
void forEachPart(std::string_view text, F f) {
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        f(trimmed(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) return;
        start = comma + 1;
    }
}

}  // namespace

std::vector<std::string_view> splitAlternatives(std::string_view text) {
    std::vector<std::string_view> out;
    forEachPart(text, [&](std::string_view part) {
        if (!part.empty()) out.push_back(part);
    });
    return out;
}

std::string Pattern::prefixFromField(Network network, std::string_view typed) {
    const std::string_view lead = leadingChars(network);
    if (splitAlternatives(typed).empty()) return std::string(lead);
    // Empty parts stay empty: "dead," while the next alternative is being typed asks for
    // "dead", not for every address.
    std::string out;
    bool first = true;
    forEachPart(typed, [&](std::string_view part) {
        if (!first) out += ',';
        first = false;
        if (!part.empty()) out.append(lead).append(part);
    });
    return out;
}

std::string Pattern::fieldFromPrefix(Network network, std::string_view prefix) {
    const std::string_view lead = leadingChars(network);
    std::string out;
    bool first = true;
    forEachPart(prefix, [&](std::string_view part) {
        if (!first) out += ',';
        first = false;
        out.append(part.starts_with(lead) ? part.substr(lead.size()) : part);
    });
    return out;
}

std::vector<std::uint32_t> walkOrder(const std::vector<std::string_view>& texts, PatternField field) {
    const bool back = field == PatternField::suffix;
    const auto at = [back](std::string_view t, std::size_t k) {
        return static_cast<unsigned char>(back ? t[t.size() - 1 - k] : t[k]);
    };
    // Sorted by their first eight characters as one number (zeros past a short text's end),
    // which orders them as the whole texts unless those eight are the same: only then are the
    // texts themselves compared.
    struct Entry {
        std::uint64_t head;
        std::uint32_t index;
    };
    std::vector<Entry> entries(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::uint64_t head = 0;
        for (std::size_t k = 0; k < 8; ++k) head = head << 8 | (k < texts[i].size() ? at(texts[i], k) : 0u);
        entries[i] = {head, static_cast<std::uint32_t>(i)};
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
        if (x.head != y.head) return x.head < y.head;
        const std::string_view a = texts[x.index], b = texts[y.index];
        for (std::size_t k = 8; k < a.size() && k < b.size(); ++k)
            if (at(a, k) != at(b, k)) return at(a, k) < at(b, k);
        return a.size() != b.size() ? a.size() < b.size() : x.index < y.index;
    });
    std::vector<std::uint32_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].index;
    return order;
}

AlternativeMatcher::AlternativeMatcher(PatternField field, const std::vector<std::string_view>& texts,
                                       std::size_t maxTableEntries)
    : field_(field) {
    // A suffix is walked from the address's end, so its trie holds it backwards.
    const bool back = field == PatternField::suffix;
    const auto at = [back](std::string_view t, std::size_t k) {
        return static_cast<unsigned char>(back ? t[t.size() - 1 - k] : t[k]);
    };
    // The texts in the order the trie walks them (the first given of equal ones first): each
    // then shares its path with the one before it as far as they agree, and a node's children
    // are made in the order of their characters. Lists of millions of alternatives are built
    // in one pass this way, without a list of edges for each node.
    std::vector<std::uint32_t> order = walkOrder(texts, field);
    std::erase_if(order, [&](std::uint32_t i) {
        return std::any_of(texts[i].begin(), texts[i].end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    });

    struct Edge {
        std::int32_t parent, child;
        unsigned char c;
    };
    std::vector<Edge> made;
    std::vector<std::int32_t> match{-1};
    std::vector<std::int32_t> path{0};  // the nodes along the previous text, the root first
    std::string_view previous;
    for (const std::uint32_t i : order) {
        const std::string_view t = texts[i];
        std::size_t shared = 0;
        while (shared < t.size() && shared < previous.size() && at(t, shared) == at(previous, shared)) ++shared;
        path.resize(shared + 1);
        for (std::size_t k = shared; k < t.size(); ++k) {
            const auto next = static_cast<std::int32_t>(match.size());
            made.push_back({path.back(), next, at(t, k)});
            match.push_back(-1);
            path.push_back(next);
        }
        auto& m = match[static_cast<std::size_t>(path.back())];
        if (m < 0) m = static_cast<std::int32_t>(i);
        previous = t;
    }

    // Each node's edges together, still in the order of their characters.
    nodes_.resize(match.size());
    for (const Edge& e : made) ++nodes_[static_cast<std::size_t>(e.parent)].edgeCount;
    std::uint32_t first = 0;
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        nodes_[n].firstEdge = first;
        nodes_[n].match = match[n];
        first += nodes_[n].edgeCount;
    }
    edgeChar_.resize(made.size());
    edgeNode_.resize(made.size());
    std::vector<std::uint32_t> filled(nodes_.size(), 0);
    rootNext_.fill(-1);
    for (const Edge& e : made) {
        const auto p = static_cast<std::size_t>(e.parent);
        const std::uint32_t slot = nodes_[p].firstEdge + filled[p]++;
        edgeChar_[slot] = e.c;
        edgeNode_[slot] = e.child;
        if (e.parent == 0) rootNext_[e.c] = e.child;
    }
    made = {};
    filled = {};
    match = {};

    if (field != PatternField::contains) {
        buildTable({}, maxTableEntries);  // without fail links the rows may come in any order
        return;
    }
    // Breadth first, so that a node's fail link is known before its children's: the fail of a
    // child by c is where c leads from the parent's fail (or from its fail's fail, and so on).
    std::vector<std::int32_t> queue{0};
    queue.reserve(nodes_.size());
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::int32_t u = queue[head];
        const Node& un = nodes_[static_cast<std::size_t>(u)];
        for (std::uint32_t e = un.firstEdge; e < un.firstEdge + un.edgeCount; ++e) {
            const std::int32_t v = edgeNode_[e];
            queue.push_back(v);
            std::int32_t f = 0;
            if (u != 0) {
                f = un.fail;
                while (f != 0 && child(f, edgeChar_[e]) < 0) f = nodes_[static_cast<std::size_t>(f)].fail;
                f = std::max(child(f, edgeChar_[e]), 0);
            }
            Node& vn = nodes_[static_cast<std::size_t>(v)];
            vn.fail = f;
            if (vn.match < 0) vn.match = nodes_[static_cast<std::size_t>(f)].match;
        }
    }
    buildTable(queue, maxTableEntries);
}

void AlternativeMatcher::buildTable(const std::vector<std::int32_t>& breadthFirst, std::size_t maxEntries) {
    std::vector<unsigned char> chars;  // by column, from 1
    for (const unsigned char c : edgeChar_) {
        if (symbol_[c] != 0) continue;
        chars.push_back(c);
        symbol_[c] = static_cast<std::uint8_t>(chars.size());
    }
    symbols_ = chars.size() + 1;
    if (nodes_.size() * symbols_ > maxEntries) {
        symbol_.fill(0);
        symbols_ = 1;
        return;
    }
    const bool contains = field_ == PatternField::contains;
    table_.assign(nodes_.size() * symbols_, contains ? 0 : -1);
    // For contains, a character without an edge leads where it leads from the fail link: a row
    // that breadth first has already filled.
    for (std::size_t j = 0; j < nodes_.size(); ++j) {
        const std::int32_t u = breadthFirst.empty() ? static_cast<std::int32_t>(j) : breadthFirst[j];
        const std::size_t row = static_cast<std::size_t>(u) * symbols_;
        const std::size_t failRow = static_cast<std::size_t>(nodes_[static_cast<std::size_t>(u)].fail) * symbols_;
        for (std::size_t k = 1; k < symbols_; ++k) {
            const std::int32_t next = child(u, chars[k - 1]);
            if (next >= 0) table_[row + k] = next;
            else if (contains && u != 0) table_[row + k] = table_[failRow + k];
        }
    }
}

std::int32_t AlternativeMatcher::child(std::int32_t node, unsigned char c) const noexcept {
    if (c >= 0x80) return -1;
    if (node == 0) return rootNext_[c];
    const Node& n = nodes_[static_cast<std::size_t>(node)];
    const auto first = edgeChar_.begin() + n.firstEdge;
    const auto last = first + n.edgeCount;
    const auto it = std::lower_bound(first, last, c);
    return it != last && *it == c ? edgeNode_[static_cast<std::size_t>(it - edgeChar_.begin())] : -1;
}

std::size_t AlternativeMatcher::find(std::string_view a) const noexcept {
    if (nodes_.empty()) return kNone;
    const auto found = [](std::int32_t m) { return m < 0 ? kNone : static_cast<std::size_t>(m); };
    std::int32_t node = 0;
    if (!table_.empty()) {
        const bool back = field_ == PatternField::suffix;
        for (std::size_t k = 0; k < a.size(); ++k) {
            const auto c = static_cast<unsigned char>(back ? a[a.size() - 1 - k] : a[k]);
            node = table_[static_cast<std::size_t>(node) * symbols_ + (c < 0x80 ? symbol_[c] : 0)];
            if (node < 0) return kNone;
            if (nodes_[static_cast<std::size_t>(node)].match >= 0) return found(nodes_[static_cast<std::size_t>(node)].match);
        }
        return kNone;
    }
    switch (field_) {
    case PatternField::prefix:
    case PatternField::suffix: {
        // No alternative is empty, so the root never matches; a walk ends where the trie does.
        const bool back = field_ == PatternField::suffix;
        for (std::size_t k = 0; k < a.size(); ++k) {
            node = child(node, static_cast<unsigned char>(back ? a[a.size() - 1 - k] : a[k]));
            if (node < 0) return kNone;
            if (nodes_[static_cast<std::size_t>(node)].match >= 0) return found(nodes_[static_cast<std::size_t>(node)].match);
        }
        return kNone;
    }
    case PatternField::contains:
        for (const char ch : a) {
            const auto c = static_cast<unsigned char>(ch);
            while (node != 0 && child(node, c) < 0) node = nodes_[static_cast<std::size_t>(node)].fail;
            node = std::max(child(node, c), 0);
            if (nodes_[static_cast<std::size_t>(node)].match >= 0) return found(nodes_[static_cast<std::size_t>(node)].match);
        }
        return kNone;
    }
    return kNone;
}

PatternSet::PatternSet(PatternField field, std::string_view text, bool caseSensitive, PatternUse use)
    : field_(field), caseSensitive_(caseSensitive) {
    const std::vector<std::string_view> parts = splitAlternatives(text);
    alternatives_.reserve(parts.size());
    for (const std::string_view alternative : parts) alternatives_.emplace_back(field, std::string(alternative), caseSensitive);
    // Each compared text once, where it first stands: in walking order equal texts stand
    // together, the first given first.
    std::vector<bool> repeated(alternatives_.size());
    {
        std::vector<std::string_view> compared;
        compared.reserve(alternatives_.size());
        for (const Pattern& p : alternatives_) compared.push_back(p.compared());
        const std::vector<std::uint32_t> order = walkOrder(compared, PatternField::prefix);
        for (std::size_t k = 1; k < order.size(); ++k) repeated[order[k]] = compared[order[k]] == compared[order[k - 1]];
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < alternatives_.size(); ++i)
        if (!repeated[i]) {
            if (kept != i) alternatives_[kept] = std::move(alternatives_[i]);
            ++kept;
        }
    alternatives_.erase(alternatives_.begin() + static_cast<std::ptrdiff_t>(kept), alternatives_.end());
    single_ = alternatives_.size() == 1;
    if (alternatives_.size() > 1 && use == PatternUse::matching) {
        std::vector<std::string_view> compared;
        for (const Pattern& p : alternatives_) compared.push_back(p.compared());
        matcher_ = AlternativeMatcher(field, compared);
    }
}

bool PatternSet::asksForMoreThan(std::string_view lead) const {
    return !alternatives_.empty() &&
           std::ranges::all_of(alternatives_, [&](const Pattern& p) { return p.asksForMoreThan(lead); });
}

ConfigPatterns::ConfigPatterns(const VanityConfig& config, PatternUse use)
    : prefix(PatternField::prefix, config.prefix(), config.caseSensitive(), use),
      suffix(PatternField::suffix, config.suffix(), config.caseSensitive(), use),
      contains(PatternField::contains, config.contains(), config.caseSensitive(), use) {}

}  // namespace orlim
