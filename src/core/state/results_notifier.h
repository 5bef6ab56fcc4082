// SPDX-License-Identifier: MIT
// The window of newest results, the results kept because they matched, and the matches.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QMetaObject>
#include <QObject>

#include "core/crypto/generators.h"
#include "core/engine/vanity_engine.h"
#include "core/state/match_filter.h"

namespace orlim {

/**
 * How the filtered list changed: rows inserted at the top, rows removed at the end, or, with
 * `reset`, anything else as well. `insertedAtTop` holds either way: the newest batch's matches
 * always stand first, in generation order.
 */
struct FilteredChange {
    std::size_t insertedAtTop = 0;
    std::size_t removedAtEnd = 0;
    bool reset = false;
};

/**
 * Owner of the held results. The window keeps the newest `windowCapacity` results, newest batch
 * first, each batch in generation order. A result that matches the configuration at the moment
 * newer results push it out of the window is not lost: it moves to the kept results (newest
 * first, at most `keptCapacity`; the oldest makes room) until the next `clear`. Only a
 * configuration with a pattern keeps anything: without one every result "matches", and a
 * moment of an empty field must not flood the kept list and push out real finds. The held list is the window followed
 * by the kept results; the filtered list is the held results that match the configuration, in
 * the same order.
 *
 * Costs per batch are O(batch): the window is a deque of shared batches, only the new batch is
 * matched, and results leaving the window are moved, not rescanned. Only a new configuration
 * rescans everything held.
 */
class ResultsNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kWindowCapacity = 100'000;
    static constexpr std::size_t kKeptCapacity = 100'000;

    /** Subscribes to `engine`'s results when one is given. */
    explicit ResultsNotifier(VanityEngine* engine = nullptr,
                             std::size_t windowCapacity = kWindowCapacity,
                             std::size_t keptCapacity = kKeptCapacity, QObject* parent = nullptr);
    ~ResultsNotifier() override;

    /** Puts a batch in front of the window; the oldest results beyond the capacity leave it. */
    void addBatch(const ResultBatch& batch);
    /**
     * Empties the window, the kept results and the matches, for a run whose keys are whole keys,
     * or, given `partialFor`, the partial keys of a split-key search for that public key P:
     * every result held until the next clear is then s, not a key of its address.
     */
    void clear(const std::optional<crypto::UncompressedPoint>& partialFor = std::nullopt);
    /** P when the held keys are partial keys for it; none for whole keys. */
    [[nodiscard]] const std::optional<crypto::UncompressedPoint>& partialFor() const noexcept { return partialFor_; }
    /** Matches everything held against `config` anew. */
    void setConfig(const VanityConfig& config);
    /**
     * Lets batches bring the matches up to `limit` and no further (0: no limit). A batch that
     * reaches it is cut after the match that does: the results generated after that one never
     * enter the window, nor does a batch arriving once the limit is reached. A search that ends
     * at its N-th match thus shows N, however many more its workers had already found; a
     * rescan for a new configuration is not limited.
     */
    void setMatchLimit(std::size_t limit) noexcept { matchLimit_ = limit; }
    /** Cancels the engine subscription; no further batch is taken. */
    void dispose();

    [[nodiscard]] std::size_t windowSize() const noexcept { return windowSize_; }
    [[nodiscard]] std::size_t keptSize() const noexcept { return kept_.size(); }
    [[nodiscard]] std::size_t heldSize() const noexcept { return windowSize_ + kept_.size(); }
    /** Calls `f(const GeneratorResult&)` for every held result, newest first. */
    template <class F>
    void forEachHeld(F&& f) const {
        for (const HeldBatch& b : window_)
            for (std::size_t i = 0; i < b.count; ++i) f((*b.data)[i]);
        for (const GeneratorResult& r : kept_) f(r);
    }
    /** The window alone, newest first (a copy; for tests and diagnostics). */
    [[nodiscard]] std::vector<GeneratorResult> windowList() const;

    [[nodiscard]] std::size_t filteredSize() const noexcept { return filtered_.size(); }
    [[nodiscard]] const GeneratorResult& filteredAt(std::size_t i) const { return *filtered_.at(i); }

Q_SIGNALS:
    void filteredChanged(orlim::FilteredChange change);

private:
    std::optional<crypto::UncompressedPoint> partialFor_;
    struct HeldBatch {
        ResultBatch data;
        std::size_t count;                // results of `data` still in the window: a prefix
        std::vector<std::uint8_t> matches;  // 1 where the result matches the configuration now
    };

    void evictBeyondCapacity(FilteredChange& change);

    std::size_t windowCapacity_;
    std::size_t keptCapacity_;
    std::deque<HeldBatch> window_;  // front: newest batch
    std::size_t windowSize_ = 0;
    // deque: pushing and popping at the ends keeps the addresses of the other results, which
    // `filtered_` points to.
    std::deque<GeneratorResult, crypto::SecureAllocator<GeneratorResult>> kept_;  // front: newest
    std::deque<const GeneratorResult*> filtered_;
    std::size_t filteredInWindow_ = 0;  // the first entries of `filtered_` lie in the window
    std::shared_ptr<const MatchFilter> filter_;  // shared with the workers of the same search
    std::size_t matchLimit_ = 0;
    QMetaObject::Connection subscription_;
};

}  // namespace orlim

Q_DECLARE_METATYPE(orlim::FilteredChange)
