// SPDX-License-Identifier: MIT
#include "core/state/results_notifier.h"

#include <cassert>
#include <limits>

namespace orlim {

ResultsNotifier::ResultsNotifier(VanityEngine* engine, std::size_t windowCapacity,
                                 std::size_t keptCapacity, QObject* parent)
    : QObject(parent), windowCapacity_(windowCapacity), keptCapacity_(keptCapacity),
      filter_(MatchFilter::shared(VanityConfig())) {
    qRegisterMetaType<FilteredChange>();
    if (engine)
        subscription_ = connect(engine, &VanityEngine::results, this, &ResultsNotifier::addBatch);
}

ResultsNotifier::~ResultsNotifier() { dispose(); }

void ResultsNotifier::dispose() { disconnect(subscription_); }

void ResultsNotifier::addBatch(const ResultBatch& batch) {
    if (!batch || batch->empty()) return;
    std::size_t room = std::numeric_limits<std::size_t>::max();  // matches the batch may bring
    if (matchLimit_ > 0) {
        if (filtered_.size() >= matchLimit_) return;
        room = matchLimit_ - filtered_.size();
    }
    HeldBatch held{batch, batch->size(), std::vector<std::uint8_t>(batch->size(), 0)};
    std::size_t matched = 0;
    for (std::size_t i = 0; i < batch->size(); ++i) {
        if (filter_->matches((*batch)[i])) {
            held.matches[i] = 1;
            if (++matched == room) {
                held.count = i + 1;  // the window holds a prefix of a batch: the rest is never taken
                break;
            }
        }
    }
    // The batch's matches go in front of the older ones, in generation order.
    for (std::size_t i = held.count; i-- > 0;)
        if (held.matches[i]) filtered_.push_front(&(*batch)[i]);
    filteredInWindow_ += matched;
    windowSize_ += held.count;
    window_.push_front(std::move(held));

    FilteredChange change{matched, 0, false};
    evictBeyondCapacity(change);
    if (change.insertedAtTop || change.removedAtEnd || change.reset) Q_EMIT filteredChanged(change);
}

void ResultsNotifier::evictBeyondCapacity(FilteredChange& change) {
    std::size_t dropped = 0;  // leaving matches that are not kept: filtered entries to erase
    while (windowSize_ > windowCapacity_) {
        HeldBatch& oldest = window_.back();
        const std::size_t take = std::min(windowSize_ - windowCapacity_, oldest.count);
        // The oldest results stand at the end of the batch's kept prefix; walk them oldest
        // first so each one pushed in front of the kept results lands in window order.
        for (std::size_t j = oldest.count; j-- > oldest.count - take;) {
            if (!oldest.matches[j]) continue;
            // It is the last match that still lies in the window.
            assert(filteredInWindow_ > 0 && filtered_[filteredInWindow_ - 1] == &(*oldest.data)[j]);
            --filteredInWindow_;
            if (filter_->hasPattern()) {
                kept_.push_front((*oldest.data)[j]);
                filtered_[filteredInWindow_] = &kept_.front();
            } else {
                ++dropped;
            }
        }
        oldest.count -= take;
        windowSize_ -= take;
        if (oldest.count == 0) window_.pop_back();
    }
    if (dropped > 0) {
        // They are the last entries of the window's part of the list; kept results of an
        // earlier pattern may follow them, and then the list changed in its middle.
        const auto first = filtered_.begin() + static_cast<std::ptrdiff_t>(filteredInWindow_);
        const bool atEnd = filteredInWindow_ + dropped == filtered_.size();
        filtered_.erase(first, first + static_cast<std::ptrdiff_t>(dropped));
        if (atEnd) change.removedAtEnd += dropped;
        else change.reset = true;
    }
    while (kept_.size() > keptCapacity_) {
        if (!filtered_.empty() && filtered_.back() == &kept_.back()) {
            filtered_.pop_back();
            ++change.removedAtEnd;
        }
        kept_.pop_back();
    }
}

void ResultsNotifier::clear(const std::optional<crypto::UncompressedPoint>& partialFor) {
    partialFor_ = partialFor;
    window_.clear();
    windowSize_ = 0;
    kept_.clear();
    filtered_.clear();
    filteredInWindow_ = 0;
    Q_EMIT filteredChanged(FilteredChange{0, 0, true});
}

void ResultsNotifier::setConfig(const VanityConfig& config) {
    filter_ = MatchFilter::shared(config);
    filtered_.clear();
    for (HeldBatch& b : window_) {
        for (std::size_t i = 0; i < b.count; ++i) {
            b.matches[i] = filter_->matches((*b.data)[i]) ? 1 : 0;
            if (b.matches[i]) filtered_.push_back(&(*b.data)[i]);
        }
    }
    filteredInWindow_ = filtered_.size();
    for (const GeneratorResult& r : kept_)
        if (filter_->matches(r)) filtered_.push_back(&r);
    Q_EMIT filteredChanged(FilteredChange{0, 0, true});
}

std::vector<GeneratorResult> ResultsNotifier::windowList() const {
    std::vector<GeneratorResult> out;
    out.reserve(windowSize_);
    for (const HeldBatch& b : window_)
        for (std::size_t i = 0; i < b.count; ++i) out.push_back((*b.data)[i]);
    return out;
}

}  // namespace orlim
