// SPDX-License-Identifier: MIT
// One search spread over the processes of an MPI job. Rank 0 prints; every other rank searches
// and sends it what it finds. Only public data travels: a split-key search's partial keys are
// no keys without the owner's secret, so a search that holds private keys never runs here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/crypto/secret.h"

namespace orlim::cli {

class Cluster {
public:
    enum class Tag : int {
        match = 1,  // to rank 0: a partial key and its address
        keys,       // to rank 0: the keys a rank has checked so far
        signal,     // to rank 0: the rank was asked to stop by a signal
        stop,       // from rank 0: stop
        final,      // to rank 0: the rank's last count of keys; nothing follows it
    };

    /** What rank 0 receives. */
    struct Message {
        Tag tag{};
        int source = 0;
        std::string address;                                      // match
        crypto::Secret<std::array<std::uint8_t, 32>> partialKey;  // match
        std::int64_t value = 0;                                   // keys, final: keys; signal: which
    };

    /** Whether this orlim-cli was built with MPI; without it, join() always throws. */
    [[nodiscard]] static bool available() noexcept;

    /**
     * Joins the job (MPI_Init_thread; only the calling thread talks to MPI). Throws
     * std::runtime_error when MPI cannot start. Leaving it (MPI_Finalize) is the destructor's.
     */
    static std::unique_ptr<Cluster> join();
    ~Cluster();
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    [[nodiscard]] int rank() const noexcept { return rank_; }
    [[nodiscard]] int size() const noexcept { return size_; }
    [[nodiscard]] bool isRoot() const noexcept { return rank_ == 0; }

    /** The sum of `value` over all ranks; every rank must call it, at the same point. */
    [[nodiscard]] std::int64_t sum(std::int64_t value) const;

    // Any rank but 0.
    void sendMatch(std::string_view address, std::span<const std::uint8_t, 32> partialKey) const;
    void sendValue(Tag tag, std::int64_t value) const;
    /** A stop from rank 0, if one has arrived; does not wait. */
    [[nodiscard]] bool stopArrived() const;

    // Rank 0.
    /** The next message from any rank; with `wait` false, returns false when none is there. */
    [[nodiscard]] bool receive(Message& out, bool wait) const;
    /** Sends every other rank the stop. */
    void stopAll() const;

private:
    Cluster() = default;
    int rank_ = 0;
    int size_ = 1;
};

}  // namespace orlim::cli
