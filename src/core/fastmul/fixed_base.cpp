// SPDX-License-Identifier: MIT
// The window table of G and the batched multiplication; see fixed_base.h for the side-channel
// reasoning that this code relies on.
#include "core/fastmul/fixed_base.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <secp256k1.h>
#include <sys/mman.h>

#include "core/crypto/secure_random.h"
#include "core/fastmul/fault_seams.h"
#include "core/fastmul/field.h"
#include "core/fastmul/vector_kernel.h"

namespace orlim::fastmul {

using field::Fe;
using field::u64;

namespace {

constexpr unsigned kW = FixedBaseTable::kWindowBits;
constexpr unsigned kM = FixedBaseTable::kWindows;
constexpr std::size_t kH = FixedBaseTable::kPointsPerWindow;
static_assert(kW >= 8 && kW <= 20, "window width outside what the table build is laid out for");
static_assert(kW * kM < 319, "the recoded scalar must fit in five limbs");

// The table is built in kChains runs a window, of kRun points each: run s starts at
// (2·s·kRun + 1)·B and goes on in steps of 2·B.
constexpr std::size_t kChains = 64;
constexpr std::size_t kRun = kH / kChains;
static_assert(kRun * kChains == kH);

// The curve's generator and group order, least significant limb first (SEC 2).
constexpr Fe kGx{{0x59F2815B16F81798ULL, 0x029BFCDB2DCE28D9ULL, 0x55A06295CE870B07ULL,
                  0x79BE667EF9DCBBACULL}};
constexpr Fe kGy{{0x9C47D08FFB10D4B8ULL, 0xFD17B448A6855419ULL, 0x5DA4FBFC0E1108A8ULL,
                  0x483ADA7726A3C465ULL}};
constexpr std::array<u64, 4> kN{0xBFD25E8CD0364141ULL, 0xBAAEDCE6AF48A03BULL,
                                0xFFFFFFFFFFFFFFFEULL, 0xFFFFFFFFFFFFFFFFULL};

constexpr std::uint32_t kNegative = 0x80000000U;

struct Affine {
    Fe x, y;
};

/** 2P for a public point P ≠ O with Y ≠ 0, with an inversion of its own: table building only. */
template <class Ops>
Affine doubled(const Affine& p) {
    const Fe xx = Ops::sqr(p.x);
    const Fe lambda =
        Ops::mul(field::add(field::add(xx, xx), xx), field::inv<Ops>(field::add(p.y, p.y)));
    const Fe x3 = field::sub(Ops::sqr(lambda), field::add(p.x, p.x));
    return {x3, field::sub(Ops::mul(lambda, field::sub(p.x, x3)), p.y)};
}

/** `kernel`, or for `automatic` the first of kKernels this processor supports; unchecked. */
Kernel supportedKernel(Kernel kernel) {
    if (kernel == Kernel::automatic) {
        for (Kernel k : kKernels)
            if (kernelSupported(k)) return k;
    }
    if (!kernelSupported(kernel))
        throw std::invalid_argument("fastmul: this processor cannot run the " + std::string(kernelName(kernel)) +
                                    " kernel");
    return kernel;
}

/**
 * The vector kernel: the windows' additions run in vector::Adder (see addWindows below); the
 * table build and the addend's one addition use the portable arithmetic.
 */
struct VectorKernel : field::Portable {};

/**
 * Runs `f` with the field operations of `kernel` as its template argument. Each kernel names
 * its own arithmetic here, so a new one cannot fall through to another's unnoticed.
 */
template <class F>
void withKernel(Kernel kernel, F&& f) {
    switch (kernel) {
    case Kernel::portable: f(field::Portable{}); return;
    case Kernel::adx:
#if defined(__x86_64__)
        f(field::Adx{});
        return;
#else
        break;
#endif
    case Kernel::vector: f(VectorKernel{}); return;
    case Kernel::automatic: break;
    }
    throw std::logic_error("fastmul: the " + std::string(kernelName(kernel)) + " kernel has no arithmetic here");
}

}  // namespace

namespace detail {

/** One key's state in a batch: accumulator, the point being added, and inversion scratch. */
struct Lane {
    Fe ax, ay;   // accumulator
    Fe bx, by;   // point to add
    Fe dx;       // bx − ax, or 1 when exceptional
    Fe prefix;   // product of dx over this lane and all before it
    u64 exceptional;
    u64 negateResult;  // all ones when the key was even and n − d was multiplied instead
    std::array<std::uint32_t, kM> digits;  // table index, kNegative for −Y
};

/** P of setAddend: its coordinates for the batched addition, its parsed form for fallbacks. */
struct Addend {
    Fe x, y;
    secp256k1_pubkey parsed;
};

}  // namespace detail

namespace {

using detail::Lane;

/**
 * Lanes whose dx products run as separate chains in addBatch. One chain waits a whole
 * multiplication's latency per lane; independent ones keep the multiplier busy instead, for
 * a few more multiplications a batch.
 */
constexpr std::size_t kProductChains = 4;

/**
 * a[j] += b[j] for all lanes in affine coordinates, with a single field inversion for the batch
 * (Montgomery's trick). A lane where bx = ax (a doubling or a sum at infinity) is marked
 * exceptional and computes garbage with dx = 1, so the other lanes stay correct. Lane j's dx
 * joins the running product of chain j mod kProductChains.
 */
template <class Ops>
void addBatch(Lane* lanes, std::size_t count) noexcept {
    constexpr std::size_t kC = kProductChains;
    std::array<Fe, kC> chain;
    chain.fill(field::kOne);
    for (std::size_t j = 0; j < count; ++j) {
        Lane& l = lanes[j];
        const Fe dx = field::sub(l.bx, l.ax);
        const u64 zero = field::isZeroMask(dx);
        l.exceptional |= zero;
        l.dx = field::select(zero, dx, field::kOne);
        Fe& acc = chain[j % kC];
        acc = j < kC ? l.dx : Ops::mul(acc, l.dx);
        l.prefix = acc;
    }
    // One inversion of the four chains' product, then each chain's inverse from it: the
    // inverse of c0 is inv(c0·c1·c2·c3)·c1·(c2·c3), and so on.
    static_assert(kC == 4);
    const Fe p01 = Ops::mul(chain[0], chain[1]);
    const Fe p23 = Ops::mul(chain[2], chain[3]);
    const Fe all = field::inv<Ops>(Ops::mul(p01, p23));
    const Fe inv01 = Ops::mul(all, p23);
    const Fe inv23 = Ops::mul(all, p01);
    std::array<Fe, kC> inv{Ops::mul(inv01, chain[1]), Ops::mul(inv01, chain[0]), Ops::mul(inv23, chain[3]),
                           Ops::mul(inv23, chain[2])};
    for (std::size_t j = count; j-- > 0;) {
        Lane& l = lanes[j];
        Fe& chainInv = inv[j % kC];
        Fe dxInv = chainInv;
        if (j >= kC) {
            dxInv = Ops::mul(chainInv, lanes[j - kC].prefix);
            chainInv = Ops::mul(chainInv, l.dx);
        }
        const Fe lambda = Ops::mul(field::sub(l.by, l.ay), dxInv);
        const Fe x3 = field::sub(field::sub(Ops::sqr(lambda), l.ax), l.bx);
        l.ay = field::sub(Ops::mul(lambda, field::sub(l.ax, x3)), l.ay);
        l.ax = x3;
    }
}

void storePoint(u64* dst, const Fe& x, const Fe& y) noexcept {
    const Fe cx = field::normalize(x);
    const Fe cy = field::normalize(y);
    std::memcpy(dst, cx.n.data(), 32);
    std::memcpy(dst + 4, cy.n.data(), 32);
}

const u64* tablePoint(const u64* table, unsigned window, std::uint32_t digit) noexcept {
    return table + (std::size_t{window} * kH + (digit & ~kNegative)) * 8;
}

/** Loads the table point of `digit`, negated when the digit is negative. */
void loadPoint(const u64* table, unsigned window, std::uint32_t digit, Fe& x, Fe& y) noexcept {
    const u64* p = tablePoint(table, window, digit);
    std::memcpy(x.n.data(), p, 32);
    Fe py;
    std::memcpy(py.n.data(), p + 4, 32);
    y = field::select(field::maskOf(digit >> 31), py, field::neg(py));
}

/**
 * Writes the digits of d into the lane; returns 1 when d is a valid key (1 … n−1).
 *
 * The multiplier wants an odd scalar k, so an even d is replaced by n − d and the result is
 * negated at the end. An odd k < 2^(w·m) is then written with m digits that are all odd,
 * ±1 … ±(2^w − 1): with E = (k + 2^(w·m) − 1) / 2 and e_i its i-th w-bit chunk, the digits are
 * 2·e_i − (2^w − 1). No digit is zero, so every window adds a point and no branch depends on a
 * digit; the table holds the 2^(w−1) odd multiples and a negative digit uses −Y.
 */
u64 recode(const Scalar& key, Lane& lane) noexcept {
    u64 d[4];
    for (int i = 0; i < 4; ++i) {
        u64 v = 0;
        for (int b = 0; b < 8; ++b) v = (v << 8) | key[static_cast<std::size_t>(8 * (3 - i) + b)];
        d[i] = v;
    }
    // n − d, whose final borrow tells whether d < n.
    u64 nd[4];
    u64 borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const field::u128 t = field::u128{kN[static_cast<std::size_t>(i)]} - d[i] - borrow;
        nd[i] = static_cast<u64>(t);
        borrow = static_cast<u64>(t >> 64) & 1;
    }
    // Valid when d ≠ 0 and n − d neither borrowed nor came out zero.
    auto nonZeroBit = [](u64 v) { return (v | (u64{0} - v)) >> 63; };
    const u64 valid = nonZeroBit(d[0] | d[1] | d[2] | d[3]) & (1 ^ borrow) &
                      nonZeroBit(nd[0] | nd[1] | nd[2] | nd[3]);

    const u64 evenMask = field::maskOf(1 ^ (d[0] & 1));
    lane.negateResult = evenMask;
    u64 e[5];
    // k + 2^(w·m) − 1: the constant has w·m one bits, spread over five limbs.
    field::u128 carry = 0;
    for (unsigned i = 0; i < 5; ++i) {
        const unsigned lo = 64 * i;
        u64 ones = 0;
        if (kW * kM >= lo + 64)
            ones = ~u64{0};
        else if (kW * kM > lo)
            ones = (u64{1} << (kW * kM - lo)) - 1;
        const u64 k = i < 4 ? d[i] ^ (evenMask & (d[i] ^ nd[i])) : 0;
        carry = field::u128{k} + ones + static_cast<u64>(carry >> 64);
        e[i] = static_cast<u64>(carry);
    }
    for (int i = 0; i < 4; ++i) e[i] = (e[i] >> 1) | (e[i + 1] << 63);
    e[4] >>= 1;

    for (unsigned i = 0; i < kM; ++i) {
        const unsigned bit = kW * i;
        const unsigned limb = bit / 64;
        const unsigned shift = bit % 64;
        u64 chunk = e[limb] >> shift;
        if (shift + kW > 64) chunk |= e[limb + 1] << (64 - shift);
        chunk &= (u64{1} << kW) - 1;
        const u64 positive = chunk >> (kW - 1);
        const u64 low = chunk & (kH - 1);
        const u64 index = low ^ ((1 ^ positive) * (kH - 1));
        lane.digits[i] =
            static_cast<std::uint32_t>(index) | (static_cast<std::uint32_t>(1 ^ positive) << 31);
    }
    explicit_bzero(d, sizeof d);
    explicit_bzero(nd, sizeof nd);
    explicit_bzero(e, sizeof e);
    return valid;
}

/** Sums the table points of every window's digit into each lane's accumulator. */
template <class Ops>
void addWindows(const u64* table, Lane* lanes, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
        Lane& l = lanes[j];
        l.exceptional = 0;
        loadPoint(table, 0, l.digits[0], l.ax, l.ay);
        if constexpr (kM > 1) __builtin_prefetch(tablePoint(table, 1, l.digits[1]));
    }
    for (unsigned i = 1; i < kM; ++i) {
        // The rows of the next window are requested now and arrive while this one is added.
        for (std::size_t j = 0; j < count; ++j) {
            Lane& l = lanes[j];
            loadPoint(table, i, l.digits[i], l.bx, l.by);
            if (i + 1 < kM) __builtin_prefetch(tablePoint(table, i + 1, l.digits[i + 1]));
        }
        addBatch<Ops>(lanes, count);
    }
}

/** The same sums with the vector kernel, which keeps its accumulators in a layout of its own. */
template <>
void addWindows<VectorKernel>(const u64* table, Lane* lanes, std::size_t count) {
    vector::Adder adder(count);
    for (unsigned i = 0; i < kM; ++i) {
        for (std::size_t j = 0; j < count; ++j) {
            Lane& l = lanes[j];
            loadPoint(table, i, l.digits[i], l.bx, l.by);
            if (i + 1 < kM) __builtin_prefetch(tablePoint(table, i + 1, l.digits[i + 1]));
            adder.load(j, l.bx.n.data(), l.by.n.data());
        }
        if (i == 0)
            adder.start();
        else
            adder.add();
    }
    adder.finish();
    for (std::size_t j = 0; j < count; ++j) {
        Lane& l = lanes[j];
        adder.result(j, l.ax.n.data(), l.ay.n.data());
        l.exceptional = adder.exceptional(j);
    }
}

/** Fills `points` with the odd multiples of every window's base, normalised. */
template <class Ops>
void buildTable(u64* points) {
    // All runs of all windows are built side by side, so that one inversion serves kM·kChains
    // additions.
    constexpr unsigned kRunStepDoublings = kW - 6;  // 2·kRun = 2^(w−6)
    static_assert((std::size_t{1} << kRunStepDoublings) == 2 * kRun);

    std::vector<Affine> twice(kM), runStep(kM);
    std::vector<Lane> lanes(std::size_t{kM} * kChains);
    Affine base{kGx, kGy};  // 2^(w·i)·G
    for (unsigned i = 0; i < kM; ++i) {
        lanes[i * kChains].ax = base.x;
        lanes[i * kChains].ay = base.y;
        Affine p = base;
        for (unsigned k = 1; k <= kW; ++k) {
            p = doubled<Ops>(p);
            if (k == 1) twice[i] = p;
            if (k == kRunStepDoublings) runStep[i] = p;
        }
        base = p;
    }

    auto addChecked = [](Lane* l, std::size_t count) {
        for (std::size_t j = 0; j < count; ++j) l[j].exceptional = 0;
        addBatch<Ops>(l, count);
        for (std::size_t j = 0; j < count; ++j)
            // Sums of distinct small odd and even multiples of one base are never doublings.
            if (l[j].exceptional) throw std::logic_error("exceptional addition in table build");
    };

    // Run starts: run s = run s−1 + 2·kRun·B, all windows at once.
    std::vector<Lane> starts(kM);
    for (std::size_t s = 1; s < kChains; ++s) {
        for (unsigned i = 0; i < kM; ++i) {
            const Lane& prev = lanes[i * kChains + s - 1];
            starts[i].ax = prev.ax;
            starts[i].ay = prev.ay;
            starts[i].bx = runStep[i].x;
            starts[i].by = runStep[i].y;
        }
        addChecked(starts.data(), kM);
        for (unsigned i = 0; i < kM; ++i) {
            lanes[i * kChains + s].ax = starts[i].ax;
            lanes[i * kChains + s].ay = starts[i].ay;
        }
    }

    // The runs themselves: each point is the one before plus 2·B.
    for (std::size_t j = 0; j < lanes.size(); ++j) {
        lanes[j].bx = twice[j / kChains].x;
        lanes[j].by = twice[j / kChains].y;
    }
    for (std::size_t t = 0; t < kRun; ++t) {
        for (std::size_t j = 0; j < lanes.size(); ++j) {
            const std::size_t window = j / kChains;
            const std::size_t index = (j % kChains) * kRun + t;
            storePoint(points + (window * kH + index) * 8, lanes[j].ax, lanes[j].ay);
        }
        if (t + 1 < kRun) addChecked(lanes.data(), lanes.size());
    }
}

// ----- the start-up check ------------------------------------------------------------------------

struct SecpDeleter {
    void operator()(secp256k1_context* c) const noexcept { secp256k1_context_destroy(c); }
};
using SecpContext = std::unique_ptr<secp256k1_context, SecpDeleter>;

SecpContext newSecpContext() {
    SecpContext ctx(secp256k1_context_create(SECP256K1_CONTEXT_NONE));
    if (!ctx) throw std::runtime_error("secp256k1_context_create failed");
    return ctx;
}

Point65 serialized(const secp256k1_context* ctx, const secp256k1_pubkey& pub) {
    Point65 out{};
    std::size_t len = out.size();
    if (!secp256k1_ec_pubkey_serialize(ctx, out.data(), &len, &pub, SECP256K1_EC_UNCOMPRESSED) ||
        len != out.size())
        throw std::runtime_error("secp256k1_ec_pubkey_serialize failed");
    return out;
}

using Limbs = std::array<u64, 4>;  // a number below 2^256, least significant limb first

Scalar bigEndian(const Limbs& v) {
    Scalar s{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t b = 0; b < 8; ++b) s[8 * (3 - i) + b] = static_cast<std::uint8_t>(v[i] >> (56 - 8 * b));
    return s;
}

/** n − v for 0 < v < n. */
Limbs minusFromN(const Limbs& v) {
    Limbs r{};
    u64 borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const field::u128 t = field::u128{kN[i]} - v[i] - borrow;
        r[i] = static_cast<u64>(t);
        borrow = static_cast<u64>(t >> 64) & 1;
    }
    return r;
}

bool belowN(const Limbs& v) {
    for (std::size_t i = 4; i-- > 0;)
        if (v[i] != kN[i]) return v[i] < kN[i];
    return false;
}

/**
 * The odd k below n whose recoded digits (see recode) are digit(i) for every window i, each
 * odd and within ±(2^w − 1); nullopt when no such k exists, that is when the top digit is
 * negative or k would not be below n. Inverts the recoding: each digit is 2·e_i − (2^w − 1)
 * for the w-bit chunk e_i of a number e, and k = 2e + 1 − 2^(w·m).
 */
template <class Digit>
std::optional<Limbs> keyOfDigits(Digit digit) {
    u64 e[5] = {};
    for (unsigned i = 0; i < kM; ++i) {
        const auto chunk = static_cast<u64>((digit(i) + (std::int64_t{1} << kW) - 1) / 2);
        const unsigned bit = kW * i;
        e[bit / 64] |= chunk << (bit % 64);
        if (bit % 64 + kW > 64) e[bit / 64 + 1] |= chunk >> (64 - bit % 64);
    }
    u64 k[5];
    for (std::size_t i = 4; i > 0; --i) k[i] = (e[i] << 1) | (e[i - 1] >> 63);
    k[0] = (e[0] << 1) | 1;
    // 2e + 1 < 2^(w·m + 1): taking 2^(w·m) away clears that bit, which must be set.
    constexpr unsigned kTop = kW * kM;
    const u64 topBit = u64{1} << (kTop % 64);
    if (!(k[kTop / 64] & topBit)) return std::nullopt;
    k[kTop / 64] &= ~topBit;
    const Limbs r{k[0], k[1], k[2], k[3]};
    if (k[4] != 0 || !belowN(r)) return std::nullopt;
    return r;
}

/**
 * The keys of the start-up check: fresh random ones from the operating system, and edge keys.
 * Each odd edge key comes with its even partner n − k, for which the multiplier takes k and
 * negates the product: 1, 2, 3 and n − 1, n − 2, n − 3, (n ± 1)/2, and keys whose every digit
 * is ±1 or ±(2^w − 1), the rows at the two ends of the table, in either sign.
 */
std::vector<Scalar> checkKeys(const secp256k1_context* ctx) {
    constexpr std::size_t kRandomKeys = 48;
    std::vector<Scalar> keys(kRandomKeys);
    crypto::fillRandom(std::span(keys.front().data(), keys.size() * sizeof(Scalar)));
    for (Scalar& k : keys)
        while (!secp256k1_ec_seckey_verify(ctx, k.data())) crypto::fillRandom(k);

    auto withPartner = [&keys](const Limbs& odd) {
        keys.push_back(bigEndian(odd));
        keys.push_back(bigEndian(minusFromN(odd)));
    };
    withPartner({3, 0, 0, 0});
    withPartner(minusFromN({2, 0, 0, 0}));
    withPartner({(kN[0] >> 1 | kN[1] << 63) + 1, kN[1] >> 1 | kN[2] << 63, kN[2] >> 1 | kN[3] << 63,
                 kN[3] >> 1});  // (n + 1)/2 = (n − 1)/2 + 1, and (n − 1)/2 is even
    constexpr std::int64_t kMax = (std::int64_t{1} << kW) - 1;
    // The digits of the even and the odd windows below the top one (all −(2^w − 1) with a top
    // digit of 1 is the key 1).
    constexpr std::array<std::array<std::int64_t, 2>, 8> kPatterns{{
        {-kMax, -kMax}, {kMax, kMax}, {1, 1}, {-1, -1}, {-1, 1}, {-kMax, kMax}, {-kMax, 1}, {kMax, -1}}};
    for (const auto& pattern : kPatterns)
        for (const std::int64_t top : {std::int64_t{1}, kMax})
            if (const auto k = keyOfDigits([&](unsigned i) { return i + 1 == kM ? top : pattern[i % 2]; }))
                withPartner(*k);
    return keys;
}

}  // namespace

namespace detail {

struct KernelCheck {
    static bool run(Kernel kernel);
};

}  // namespace detail

namespace {

constexpr std::size_t kKernelSlots = kKernels.size() + 1;  // every kernel, and automatic
constexpr std::size_t slotOf(Kernel kernel) { return static_cast<std::size_t>(kernel); }
static_assert(std::ranges::all_of(kKernels, [](Kernel k) { return slotOf(k) < kKernelSlots; }));

/** Kernels whose table came out wrong when the shared one was built. */
std::array<std::atomic<bool>, kKernelSlots> tableRefused{};

struct CheckOutcome {
    std::once_flag once;
    bool passed = false;
};
/** Each kernel's start-up check, run once a process. */
std::array<CheckOutcome, kKernelSlots> checkOutcomes;

/** The shared table: built by the first kernel whose table is correct; null when none is. */
const FixedBaseTable* sharedTable() {
    // Never destroyed: workers that are still running while the process exits keep reading it.
    static const FixedBaseTable* const table = []() -> const FixedBaseTable* {
        for (Kernel k : kKernels) {
            if (!kernelSupported(k)) continue;
            auto built = std::make_unique<FixedBaseTable>(k);
            if (built->matchesLibsecp256k1()) return built.release();
            tableRefused[slotOf(k)] = true;
        }
        return nullptr;
    }();
    return table;
}

}  // namespace

bool detail::KernelCheck::run(Kernel kernel) {
    if (kernel == Kernel::automatic)
        throw std::invalid_argument("fastmul: automatic is no kernel of its own to check");
    if (!kernelSupported(kernel)) return false;
    const FixedBaseTable* table = sharedTable();
    if (!table || tableRefused[slotOf(kernel)]) return false;

    const SecpContext ctx = newSecpContext();
    std::vector<Scalar> keys = checkKeys(ctx.get());
    Scalar secret;
    do crypto::fillRandom(secret);
    while (!secp256k1_ec_seckey_verify(ctx.get(), secret.data()));
    struct WipeOnExit {
        std::vector<Scalar>& keys;
        Scalar& secret;
        ~WipeOnExit() {
            crypto::secureWipe(std::span(keys.front().data(), keys.size() * sizeof(Scalar)));
            crypto::secureWipe(secret);
        }
    } wipe{keys, secret};

    BatchMultiplier multiplier(*table, kernel, BatchMultiplier::kBatch, BatchMultiplier::Unchecked{});
    std::vector<Point65> got(keys.size());
    bool agrees = true;
    multiplier.multiply(keys, got);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        secp256k1_pubkey want;
        if (!secp256k1_ec_pubkey_create(ctx.get(), &want, keys[i].data()))
            throw std::runtime_error("secp256k1_ec_pubkey_create refused a key");
        agrees &= got[i] == serialized(ctx.get(), want);
    }

    secp256k1_pubkey p;
    if (!secp256k1_ec_pubkey_create(ctx.get(), &p, secret.data()))
        throw std::runtime_error("secp256k1_ec_pubkey_create refused a key");
    multiplier.setAddend(serialized(ctx.get(), p));
    multiplier.multiply(keys, got);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        secp256k1_pubkey want = p;
        if (!secp256k1_ec_pubkey_tweak_add(ctx.get(), &want, keys[i].data()))
            throw std::runtime_error("secp256k1_ec_pubkey_tweak_add refused a key");
        agrees &= got[i] == serialized(ctx.get(), want);
    }
    return agrees;
}

// ---------------------------------------------------------------------------------------------

bool kernelSupported(Kernel kernel) noexcept {
    switch (kernel) {
    case Kernel::automatic:
    case Kernel::portable: return true;
    case Kernel::adx: return field::adxSupported();
    case Kernel::vector: return vector::supported();
    }
    return false;
}

std::string_view kernelName(Kernel kernel) noexcept {
    switch (kernel) {
    case Kernel::automatic: return "automatic";
    case Kernel::portable: return "portable";
    case Kernel::adx: return "adx";
    case Kernel::vector: return "vector";
    }
    return "unknown";
}

std::optional<Kernel> kernelNamed(std::string_view name) noexcept {
    if (name == kernelName(Kernel::automatic)) return Kernel::automatic;
    for (Kernel k : kKernels)
        if (kernelName(k) == name) return k;
    return std::nullopt;
}

bool kernelPassesCheck(Kernel kernel) {
    if (kernel == Kernel::automatic)
        throw std::invalid_argument("fastmul: automatic is no kernel of its own to check");
    CheckOutcome& outcome = checkOutcomes[slotOf(kernel)];
    std::call_once(outcome.once, [&] { outcome.passed = detail::KernelCheck::run(kernel); });
    return outcome.passed;
}

bool checkKernelNow(Kernel kernel) { return detail::KernelCheck::run(kernel); }

Kernel automaticKernel() {
    for (Kernel k : kKernels)
        if (kernelSupported(k) && kernelPassesCheck(k)) return k;
    throw KernelCheckFailed("fastmul: every kernel this processor supports gave wrong public keys in its "
                            "start-up check");
}

FixedBaseTable::FixedBaseTable(Kernel kernel) {
    kernel = supportedKernel(kernel);
    // Aligned to 2 MiB so that transparent huge pages can back it: random rows of a table this
    // size would otherwise miss the TLB on most lookups.
    constexpr std::size_t kAlign = std::size_t{2} << 20;
    constexpr std::size_t kAllocated = (kBytes + kAlign - 1) / kAlign * kAlign;
    points_ = static_cast<u64*>(std::aligned_alloc(kAlign, kAllocated));
    if (!points_) throw std::bad_alloc();
    ::madvise(points_, kAllocated, MADV_HUGEPAGE);  // only a hint; failure costs speed only

    try {
        withKernel(kernel, [this](auto ops) { buildTable<decltype(ops)>(points_); });
    } catch (...) {
        std::free(points_);
        throw;
    }
    if (seam::afterTableBuild) seam::afterTableBuild(kernel, std::span(points_, kBytes / sizeof(u64)));
}

FixedBaseTable::~FixedBaseTable() { std::free(points_); }

const FixedBaseTable& FixedBaseTable::shared() {
    const FixedBaseTable* table = sharedTable();
    if (!table)
        throw KernelCheckFailed("fastmul: every kernel this processor supports built a wrong table of "
                                "multiples of G");
    return *table;
}

Point65 FixedBaseTable::entry(std::size_t window, std::size_t index) const {
    if (window >= kWindows || index >= kPointsPerWindow)
        throw std::out_of_range("no such table entry");
    Fe x, y;
    const u64* p = points_ + (window * kH + index) * 8;
    std::memcpy(x.n.data(), p, 32);
    std::memcpy(y.n.data(), p + 4, 32);
    Point65 out{};
    out[0] = 0x04;
    field::toBytes(x, std::span(out).subspan<1, 32>());
    field::toBytes(y, std::span(out).subspan<33, 32>());
    return out;
}

bool FixedBaseTable::matchesLibsecp256k1() const {
    const SecpContext ctx = newSecpContext();
    std::vector<secp256k1_pubkey> ends(std::size_t{kM} * kChains);
    std::vector<const secp256k1_pubkey*> endPointers;
    for (std::size_t window = 0; window < kM; ++window)
        for (std::size_t run = 0; run < kChains; ++run) {
            const Point65 p = entry(window, (run + 1) * kRun - 1);
            secp256k1_pubkey& parsed = ends[window * kChains + run];
            if (!secp256k1_ec_pubkey_parse(ctx.get(), &parsed, p.data(), p.size())) return false;
            endPointers.push_back(&parsed);
        }
    secp256k1_pubkey sum;
    if (!secp256k1_ec_pubkey_combine(ctx.get(), &sum, endPointers.data(), endPointers.size())) return false;

    // The run ends of each window are the same odd multiples of its base 2^(w·window)·G, and
    // their factors sum to kRun·kChains·(kChains + 1) − kChains; the bases sum to
    // Σ 2^(w·window) < 2^249 < n.
    Scalar factor{};
    std::uint64_t runFactors = kRun * kChains * (kChains + 1) - kChains;
    for (std::size_t b = factor.size(); b-- > 0 && runFactors; runFactors >>= 8)
        factor[b] = static_cast<std::uint8_t>(runFactors);
    Scalar scalar{};
    for (unsigned window = 0; window < kM; ++window) {
        const unsigned bit = kW * window;
        scalar[31 - bit / 8] |= static_cast<std::uint8_t>(1U << (bit % 8));
    }
    secp256k1_pubkey want;
    if (!secp256k1_ec_seckey_tweak_mul(ctx.get(), scalar.data(), factor.data()) ||
        !secp256k1_ec_pubkey_create(ctx.get(), &want, scalar.data()))
        throw std::runtime_error("libsecp256k1 refused the table's check scalar");
    return serialized(ctx.get(), sum) == serialized(ctx.get(), want);
}

// ---------------------------------------------------------------------------------------------

namespace {

/** The kernel a multiplier may compute with for `kernel`: one that passes its start-up check. */
Kernel usableKernel(Kernel kernel) {
    if (kernel == Kernel::automatic) return automaticKernel();
    kernel = supportedKernel(kernel);
    if (!kernelPassesCheck(kernel))
        throw KernelCheckFailed("fastmul: the " + std::string(kernelName(kernel)) +
                                " kernel gave wrong public keys in its start-up check");
    return kernel;
}

}  // namespace

BatchMultiplier::BatchMultiplier(const FixedBaseTable& table, Kernel kernel, std::size_t batch)
    : BatchMultiplier(table, usableKernel(kernel), batch, Unchecked{}) {}

BatchMultiplier::BatchMultiplier(const FixedBaseTable& table, Kernel kernel, std::size_t batch, Unchecked)
    : table_(table), batch_(batch), kernel_(kernel) {
    if (batch_ == 0) throw std::invalid_argument("BatchMultiplier: a batch of no keys");
    lanes_.reset(new Lane[batch_]);
    std::memset(static_cast<void*>(lanes_.get()), 0, sizeof(Lane) * batch_);
    secp_ = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    if (!secp_) throw std::runtime_error("secp256k1_context_create failed");
    // The fallback multiplies with libsecp256k1's blinding, seeded from the system as usual.
    std::array<std::uint8_t, 32> seed{};
    try {
        crypto::fillRandom(seed);
    } catch (...) {
        secp256k1_context_destroy(secp_);
        throw;
    }
    const int ok = secp256k1_context_randomize(secp_, seed.data());
    explicit_bzero(seed.data(), seed.size());
    if (!ok) {
        secp256k1_context_destroy(secp_);
        throw std::runtime_error("secp256k1_context_randomize failed");
    }
}

void BatchMultiplier::setAddend(const Point65& p) {
    auto addend = std::make_unique<detail::Addend>();
    if (p[0] != 0x04 || !secp256k1_ec_pubkey_parse(secp_, &addend->parsed, p.data(), p.size()))
        throw std::invalid_argument("BatchMultiplier::setAddend: not a point on the curve");
    // libsecp256k1 has checked that both coordinates are below p and on the curve.
    addend->x = field::fromBytes(std::span(p).subspan<1, 32>());
    addend->y = field::fromBytes(std::span(p).subspan<33, 32>());
    addend_ = std::move(addend);
}

BatchMultiplier::~BatchMultiplier() {
    wipeScratch();
    secp256k1_context_destroy(secp_);
}

void BatchMultiplier::wipeScratch() noexcept {
    explicit_bzero(static_cast<void*>(lanes_.get()), sizeof(Lane) * batch_);
}

void BatchMultiplier::multiply(std::span<const Scalar> keys, std::span<Point65> out) {
    if (out.size() != keys.size())
        throw std::invalid_argument("BatchMultiplier::multiply: one output per key");
    for (std::size_t done = 0; done < keys.size(); done += batch_) {
        const std::size_t count = std::min(batch_, keys.size() - done);
        multiplyBatch(keys.subspan(done, count), out.subspan(done, count));
    }
}

void BatchMultiplier::multiplyBatch(std::span<const Scalar> keys, std::span<Point65> out) {
    struct WipeOnExit {
        BatchMultiplier& m;
        ~WipeOnExit() { m.wipeScratch(); }
    } wipe{*this};

    const std::size_t count = keys.size();
    Lane* lanes = lanes_.get();
    const u64* table = table_.points_;

    u64 valid = 1;
    for (std::size_t j = 0; j < count; ++j) valid &= recode(keys[j], lanes[j]);
    if (!valid) throw std::invalid_argument("BatchMultiplier::multiply: key is 0 or not below n");

    withKernel(kernel_, [&](auto ops) {
        addWindows<decltype(ops)>(table, lanes, count);
        if (!addend_) return;
        // The accumulator holds ±k·G, negated where the key was even; adding P with the same
        // sign makes the final negation give k·G + P.
        const Fe negY = field::neg(addend_->y);
        for (std::size_t j = 0; j < count; ++j) {
            lanes[j].bx = addend_->x;
            lanes[j].by = field::select(lanes[j].negateResult, addend_->y, negY);
        }
        addBatch<decltype(ops)>(lanes, count);
    });

    for (std::size_t j = 0; j < count; ++j) {
        const Lane& l = lanes[j];
        const Fe y = field::select(l.negateResult, l.ay, field::neg(l.ay));
        Point65& o = out[j];
        o[0] = 0x04;
        field::toBytes(l.ax, std::span(o).subspan<1, 32>());
        field::toBytes(y, std::span(o).subspan<33, 32>());
    }

    for (std::size_t j = 0; j < count; ++j) {
        if (!lanes[j].exceptional) continue;
        secp256k1_pubkey pub;
        if (addend_) {
            // Fails only when k·G = −P, that is when k is the negation of P's secret.
            pub = addend_->parsed;
            if (!secp256k1_ec_pubkey_tweak_add(secp_, &pub, keys[j].data()))
                throw std::runtime_error("secp256k1_ec_pubkey_tweak_add refused the key");
        } else if (!secp256k1_ec_pubkey_create(secp_, &pub, keys[j].data())) {
            throw std::runtime_error("secp256k1_ec_pubkey_create refused the key");
        }
        std::size_t len = out[j].size();
        if (!secp256k1_ec_pubkey_serialize(secp_, out[j].data(), &len, &pub,
                                           SECP256K1_EC_UNCOMPRESSED) ||
            len != out[j].size())
            throw std::runtime_error("secp256k1_ec_pubkey_serialize failed");
        ++fallbacks_;
    }
    if (seam::afterBatch) seam::afterBatch(kernel_, addend_ != nullptr, out);
}

}  // namespace orlim::fastmul
