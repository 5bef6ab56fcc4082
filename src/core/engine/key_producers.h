// SPDX-License-Identifier: MIT
// Where a worker's keys come from: the fast batched path, or libsecp256k1 one key at a time.
#pragma once

#include <chrono>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/crypto/generators.h"
#include "core/engine/vanity_engine.h"

namespace orlim {

/** Which of its keys a producer reports. */
enum class Report : std::uint8_t {
    /** Every key, with its address: the window holds and exports the newest of them all. */
    all,
    /**
     * Only the keys that match the search. A key that does not is dropped as soon as that is
     * certain, which for a hexadecimal address is usually before its checksum casing is made.
     */
    matches,
};

/**
 * One key per call through libsecp256k1's own multiplication: the reference path that the fast
 * one is measured and tested against (derive and the self-check call crypto::derive directly).
 */
[[nodiscard]] VanityEngine::ProducerFactory referenceProducers(Report report = Report::all);

/**
 * The workers' path: the keys of a batch are drawn from the operating system in one call, each
 * one independent of every other; their public points come from the batched fixed-base
 * multiplier; the key bytes are wiped as soon as the batch's results exist. One key is checked
 * per call, so the engine still checks its stop request between keys. Making a producer runs
 * checkKernels if nothing has yet, and throws when it finds no kernel fit to use.
 */
[[nodiscard]] VanityEngine::ProducerFactory fastProducers(Report report = Report::all);

/**
 * The fast path for a split-key search: each result's address is that of P + s·G for an
 * independent random s, and the result holds s, the partial key, where it would hold a key.
 * s alone is no key to that address: only P's owner, who holds its secret d, can form d + s.
 * Precondition: `p` is a point on the curve (crypto::parsePublicKey made it).
 */
[[nodiscard]] VanityEngine::ProducerFactory splitKeyProducers(Report report, const crypto::UncompressedPoint& p);

/** What the fast path's start-up check found: the kernels it refused and the one it uses. */
struct KernelReport {
    /** Kernels this processor runs that gave wrong public keys, fastest first. */
    std::vector<std::string_view> refused;
    /** The kernel the fast path uses; empty when every kernel was refused. */
    std::string_view used;
};

/**
 * Checks the fast path's kernels, fastest first, until one gives the public keys libsecp256k1
 * gives (the first call in a process builds the shared table and checks; later ones return at
 * once): a kernel that does not is never used. When `used` is empty no kernel is fit, and
 * fastProducers and splitKeyProducers throw instead of making keys: this machine or this build
 * gets keys wrong, and a search must not start. Takes a fraction of a second the first time:
 * call it from a worker thread, never the GUI's.
 */
[[nodiscard]] KernelReport checkKernels();

/**
 * Keys per second of one worker on `producers`' path for `config`, measured on the calling thread for about `duration` (whole batches; the first one, which may
 * build the shared table of multiples of G, is not counted). Returns early with 0 when `stop`
 * is requested. It takes a fraction of a second: call it from a worker thread, never the GUI's.
 */
[[nodiscard]] double measureKeysPerSecondPerWorker(const VanityConfig& config,
                                                   const VanityEngine::ProducerFactory& producers,
                                                   std::chrono::milliseconds duration, std::stop_token stop = {});

}  // namespace orlim
