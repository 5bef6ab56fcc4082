// SPDX-License-Identifier: MIT
// The vector kernel of the batched multiplier: the affine additions of several keys at once,
// one key in each lane of a SIMD register, in 26-bit limbs whose 32×32→64-bit products every
// x86 vector unit has. One source serves SSE4, AVX2 and AVX-512 through Google Highway, which
// picks the widest the processor runs when the additions start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orlim::fastmul::vector {

/** True when the processor runs one of the vector targets (SSE4 or wider). */
[[nodiscard]] bool supported() noexcept;

/** The Highway target the additions run on now, e.g. "AVX2". */
[[nodiscard]] std::string_view targetName() noexcept;

/**
 * Accumulators of `count` keys in the vector layout. Each round the caller loads every key's
 * point (affine, four 64-bit limbs per coordinate, below 2^256), then starts the accumulators
 * with them or adds them; all keys of a round share one field inversion. A key whose addition
 * meets its accumulator's own X is marked exceptional and its result is garbage; the others stay
 * right. The scratch is wiped when the adder dies.
 */
class Adder {
public:
    /** Throws std::bad_alloc; `count` must be at least 1. */
    explicit Adder(std::size_t count);
    ~Adder();
    Adder(const Adder&) = delete;
    Adder& operator=(const Adder&) = delete;

    /** The point this round brings to key `key`. */
    void load(std::size_t key, const std::uint64_t* x, const std::uint64_t* y) noexcept;
    /** The accumulators become the loaded points. */
    void start() noexcept;
    /** Every accumulator gains its loaded point. */
    void add() noexcept;
    /** Brings the accumulators to their canonical form; result() reads them after it. */
    void finish() noexcept;
    /** Key `key`'s accumulator, canonical; exceptional() tells whether it is meaningful. */
    void result(std::size_t key, std::uint64_t* x, std::uint64_t* y) const noexcept;
    /** All ones when an addition for `key` was exceptional since start(), else zero. */
    [[nodiscard]] std::uint64_t exceptional(std::size_t key) const noexcept;

    /** The layout both halves of the kernel read; public for the per-target code only. */
    struct Layout {
        std::uint64_t* limbs = nullptr;        // per group: six elements of ten limb vectors
        std::uint64_t* exceptional = nullptr;  // per key
        std::size_t groups = 0;
        std::size_t lanes = 0;
        std::size_t bytes = 0;
    };

private:
    std::size_t count_;
    Layout layout_;
};

}  // namespace orlim::fastmul::vector
