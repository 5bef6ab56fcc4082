// SPDX-License-Identifier: MIT
// Batched d·G on secp256k1 for many independent keys: a shared table of window multiples of G
// and affine additions whose field inversions are shared across the keys of a batch.
//
// Why the table lookups may depend on key bits here. Each window of a key selects a table row
// by its bits, so which cache lines are touched depends on the key, and a spy on the same
// machine watching the cache could in principle learn window values. That is acceptable for
// this program and only for programs like it: every key is drawn fresh from the operating
// system, used in exactly one multiplication and never again, at hundreds of thousands of keys
// a second mixed in one batch. To learn a key an observer would have to resolve every lookup
// of that one key in a single trace, with no second run to average over. A signing or ECDH key
// that is multiplied again and again is the opposite case, where such leaks add up: never use
// this code for it, use libsecp256k1's constant-time multiplication instead.
//
// The rest is kept free of key-dependent timing: every field operation, the recoding of the
// scalar and the sign of each table point are branch-free; the only branches on key data are
// the check for an exceptional addition (after the batch, for the rare key that needs
// libsecp256k1) and the refusal of an invalid key. The batch scratch that held key material
// is wiped before multiply() returns, also when it throws; temporaries in registers and on the
// stack are not, as in libsecp256k1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

struct secp256k1_context_struct;

namespace orlim::fastmul {

namespace detail {
struct Lane;          // one key's state within a batch
struct Addend;        // the point added to every product, in the field's form and libsecp256k1's
struct KernelCheck;  // the start-up check, which multiplies with a kernel before it is trusted
}

/** 32-byte big-endian secret key. */
using Scalar = std::array<std::uint8_t, 32>;
/** SEC 1 uncompressed encoding: 0x04 ‖ X ‖ Y, each coordinate 32 bytes big-endian. */
using Point65 = std::array<std::uint8_t, 65>;

/**
 * Which field arithmetic runs the additions: the portable one, always built and usable, the
 * one with MULX/ADCX/ADOX where the processor has BMI2 and ADX, or the vector one, several keys
 * a SIMD register on the widest of SSE4, AVX2 and AVX-512 the processor has (its target:
 * vector::targetName() in core/fastmul/vector_kernel.h). `automatic` picks the fastest one
 * this processor supports that passes its start-up check
 * (automaticKernel).
 */
enum class Kernel : std::uint8_t { automatic, portable, adx, vector };

/**
 * Every kernel that does arithmetic (all but `automatic`), fastest first: `automatic` takes the
 * first one the processor supports that passes its start-up check, and tests and benchmarks
 * force each in turn.
 */
inline constexpr std::array<Kernel, 3> kKernels{Kernel::adx, Kernel::portable, Kernel::vector};

/** True when this processor can run `kernel`; always true for portable and automatic. */
[[nodiscard]] bool kernelSupported(Kernel kernel) noexcept;

/** "portable", "adx", "vector" or "automatic": the name tests, benchmarks and messages use. */
[[nodiscard]] std::string_view kernelName(Kernel kernel) noexcept;

/** The kernel of that name; nullopt for any other text. */
[[nodiscard]] std::optional<Kernel> kernelNamed(std::string_view name) noexcept;

/**
 * No arithmetic may compute keys: the kernel asked for by name failed its start-up check, or
 * every kernel this processor supports did.
 */
class KernelCheckFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/**
 * Whether `kernel` computes public keys correctly on this machine, by its start-up check (see
 * checkKernelNow). The first call for a kernel in a process runs the check, after building the
 * shared table if nothing has yet; every later call, from any thread, returns its outcome at
 * once, and a caller that comes while the check runs waits for it. False for a kernel this
 * processor cannot run, and for one whose table of G came out wrong in shared().
 * std::invalid_argument for `automatic`, which has no arithmetic of its own.
 */
[[nodiscard]] bool kernelPassesCheck(Kernel kernel);

/**
 * The start-up check itself, run afresh: a few dozen fresh random keys from the operating
 * system and edge keys (1, 2, 3, n − 1, n − 2, n − 3, (n ± 1)/2, and keys whose every window
 * takes a row at one end of the table or the other) are multiplied by `kernel` on the shared
 * table, once as d·G and once as P + d·G for a fresh random point P, and every point is compared
 * with libsecp256k1's own (secp256k1_ec_pubkey_create, secp256k1_ec_pubkey_tweak_add). A few
 * milliseconds; kernelPassesCheck runs it once a kernel, and the benchmark measures it.
 * False as kernelPassesCheck is, also when the shared table has no correct kernel at all.
 */
[[nodiscard]] bool checkKernelNow(Kernel kernel);

/**
 * The kernel `automatic` stands for in this process: the first of kKernels that this processor
 * supports and that passes its start-up check; the ones after it are not checked. Throws
 * KernelCheckFailed when none passes: then no key is computed by this code at all.
 */
[[nodiscard]] Kernel automaticKernel();

/**
 * Odd multiples of 2^(w·i)·G for every window i of w bits, affine and canonical. Built once per
 * process on first use of shared(), then only read, so every worker can use the same one.
 */
class FixedBaseTable {
public:
    /**
     * Window width in bits, chosen by measurement (bench/fastmul_bench.cpp). A build for
     * measuring other widths defines ORLIM_FASTMUL_WINDOW_BITS (8 to 20) for every file.
     */
#if defined(ORLIM_FASTMUL_WINDOW_BITS)
    static constexpr unsigned kWindowBits = ORLIM_FASTMUL_WINDOW_BITS;
#else
    static constexpr unsigned kWindowBits = 16;
#endif
    /** Windows needed to cover a 256-bit scalar. */
    static constexpr unsigned kWindows = (256 + kWindowBits - 1) / kWindowBits;
    /** Points per window: the odd multiples 1, 3, …, 2^w − 1; negatives come from −Y. */
    static constexpr std::size_t kPointsPerWindow = std::size_t{1} << (kWindowBits - 1);
    /** Bytes the table occupies. */
    static constexpr std::size_t kBytes = std::size_t{kWindows} * kPointsPerWindow * 64;

    /**
     * The process's table, built by the first caller (others wait for it) with the first kernel
     * of kKernels whose table passes matchesLibsecp256k1(); a kernel whose table does not fails
     * its start-up check. Throws KernelCheckFailed when no kernel builds a correct table.
     */
    [[nodiscard]] static const FixedBaseTable& shared();

    /**
     * Builds a table of its own with the given arithmetic, unchecked; shared() is what the
     * workers use. Throws std::invalid_argument for a kernel this processor cannot run.
     */
    explicit FixedBaseTable(Kernel kernel = Kernel::automatic);
    ~FixedBaseTable();
    FixedBaseTable(const FixedBaseTable&) = delete;
    FixedBaseTable& operator=(const FixedBaseTable&) = delete;

    /** (2·index + 1)·2^(w·window)·G, SEC 1 uncompressed; for checks of the table itself. */
    [[nodiscard]] Point65 entry(std::size_t window, std::size_t index) const;

    /**
     * Whether the last point of every run of the build (see the .cpp) lies on the curve and
     * their sum is libsecp256k1's product of the sum of their scalars. Each point of a run is
     * made from the one before, and each run from the start of the run before, so an
     * arithmetic slip anywhere in the build shows in what is checked here. About a millisecond.
     */
    [[nodiscard]] bool matchesLibsecp256k1() const;

private:
    friend class BatchMultiplier;
    // Eight 64-bit limbs per point, X then Y, least significant first: one cache line each.
    std::uint64_t* points_ = nullptr;
};

/** Per-worker scratch and libsecp256k1 context; not shared between threads. */
class BatchMultiplier {
public:
    /**
     * `batch` keys share one field inversion per window (kBatch unless a benchmark compares
     * others). Throws std::invalid_argument for a kernel this processor cannot run or a batch
     * of 0, and KernelCheckFailed for a kernel that fails its start-up check, which runs here
     * if it has not yet in this process, or for `automatic` when every kernel fails it.
     */
    explicit BatchMultiplier(const FixedBaseTable& table = FixedBaseTable::shared(),
                             Kernel kernel = Kernel::automatic, std::size_t batch = kBatch);
    ~BatchMultiplier();
    BatchMultiplier(const BatchMultiplier&) = delete;
    BatchMultiplier& operator=(const BatchMultiplier&) = delete;

    /**
     * Keys that share one field inversion per window; larger spans are cut into such batches.
     * Measured (bench/fastmul_bench.cpp, batchSize): 128 pays visibly more for the inversion,
     * 256 to 2048 lie within 3 % of each other, so the smallest of them keeps the scratch small.
     */
    static constexpr std::size_t kBatch = 256;

    /**
     * out[i] = keys[i]·G, for any number of keys (out must be as long as keys). An addition
     * that would meet the accumulator's own point or its negation, which random keys hit with
     * negligible probability, sends that key to libsecp256k1 instead. Throws
     * std::invalid_argument for a key of 0 or ≥ n, and std::runtime_error if libsecp256k1
     * refuses; out is unspecified then. Scratch is wiped before return.
     *
     * Every batch pays one field inversion per window (about 70 µs in all) besides some 2 µs
     * per key, so a call with a handful of keys is slower than libsecp256k1: pass hundreds.
     */
    void multiply(std::span<const Scalar> keys, std::span<Point65> out);

    /**
     * From now on multiply() returns keys[i]·G + P: a split-key search looks for keys that
     * complete someone else's public point P without ever holding its secret. P must be a
     * point on the curve (SEC 1 uncompressed, as libsecp256k1 parses it); otherwise
     * std::invalid_argument and the multiplier stays as it was. P costs one more batched
     * addition per key; a key whose sum would meet ±P on the way is handed to libsecp256k1.
     */
    void setAddend(const Point65& p);

    /** The arithmetic in use; never `automatic`. */
    [[nodiscard]] Kernel kernel() const noexcept { return kernel_; }

    /** Keys derived through libsecp256k1 so far because of an exceptional addition. */
    [[nodiscard]] std::uint64_t fallbacks() const noexcept { return fallbacks_; }

private:
    friend struct detail::KernelCheck;
    struct Unchecked {};
    /** With `kernel` as it is: the start-up check's own multiplier. */
    BatchMultiplier(const FixedBaseTable& table, Kernel kernel, std::size_t batch, Unchecked);

    void multiplyBatch(std::span<const Scalar> keys, std::span<Point65> out);
    void wipeScratch() noexcept;

    const FixedBaseTable& table_;
    std::size_t batch_;
    std::unique_ptr<detail::Lane[]> lanes_;
    Kernel kernel_;
    secp256k1_context_struct* secp_ = nullptr;
    std::uint64_t fallbacks_ = 0;
    std::unique_ptr<detail::Addend> addend_;
};

}  // namespace orlim::fastmul
