// SPDX-License-Identifier: MIT
// The vector kernel's arithmetic, compiled once per Highway target by foreach_target.h, which
// includes this file again for each.
//
// A field element is ten limbs of 26 bits, value Σ l_i·2^(26·i), one key per vector lane. Why 26
// bits: a product of two limbs below 2^28 is below 2^56, so the ten that meet in a coefficient
// sum to less than 2^60 in a 64-bit lane, and a difference a + 2p − b (or 4p) of reduced values
// can go into a multiplication without being carried first. Limbs of 29 bits would need nine
// limbs and so 81 products instead of 100, but leave no such room.
//
// "Reduced" below means what reduce() leaves: limbs 0…8 below 2^26 except that limb 0 may
// exceed it by 977 and limb 1 by 64, limb 9 below 2^22; the value is then below 2^256 + 2^74,
// so it is ≡ 0 only as 0 or p, each in exactly one form.
//
// No branch and no memory address depends on the values: every lane does the same work.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/fastmul/vector_kernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "core/fastmul/vector_kernel.h"

#ifndef ORLIM_FASTMUL_VECTOR_ONCE
#define ORLIM_FASTMUL_VECTOR_ONCE
#include <cstring>
#include <new>

#include <hwy/aligned_allocator.h>
#include <hwy/targets.h>

#include "core/fastmul/field.h"

namespace orlim::fastmul::vector::detail {

using Layout = Adder::Layout;
constexpr std::size_t kLimbs = 10;
constexpr std::uint64_t kMask26 = (std::uint64_t{1} << 26) - 1;

// Six elements per group of keys, each ten limb vectors.
enum Slot : std::size_t { kAx, kAy, kBx, kBy, kDx, kPrefix, kSlots };

inline std::uint64_t* slot(const Layout& l, std::size_t group, Slot s) noexcept {
    return l.limbs + (group * kSlots + s) * kLimbs * l.lanes;
}

/** Four 64-bit limbs into ten of 26 bits, one lane of a slot. */
inline void unpack(const std::uint64_t* in, std::uint64_t* out, std::size_t lanes) noexcept {
    for (std::size_t i = 0; i < kLimbs; ++i) {
        const unsigned bit = static_cast<unsigned>(26 * i);
        const unsigned word = bit / 64, shift = bit % 64;
        std::uint64_t v = in[word] >> shift;
        if (shift > 38 && word < 3) v |= in[word + 1] << (64 - shift);
        out[i * lanes] = v & kMask26;
    }
}

/** Ten exact 26-bit limbs (a canonical value) into four 64-bit ones. */
inline void pack(const std::uint64_t* in, std::uint64_t* out, std::size_t lanes) noexcept {
    std::uint64_t r[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < kLimbs; ++i) {
        const unsigned bit = static_cast<unsigned>(26 * i);
        const unsigned word = bit / 64, shift = bit % 64;
        const std::uint64_t v = in[i * lanes];
        r[word] |= v << shift;
        if (shift > 38 && word < 3) r[word + 1] |= v >> (64 - shift);
    }
    std::memcpy(out, r, sizeof r);
}

/**
 * Replaces each lane's value f_i by its inverse, with one inversion for all lanes: the lanes'
 * products are inverted once and unwound (Montgomery's trick again, across the lanes).
 */
template <class Ops>
void invertLanes(std::uint64_t* element, std::size_t lanes) noexcept {
    using field::Fe;
    Fe f[16], prefix[16];
    for (std::size_t k = 0; k < lanes; ++k) {
        pack(element + k, f[k].n.data(), lanes);
        prefix[k] = k == 0 ? f[0] : Ops::mul(prefix[k - 1], f[k]);
    }
    Fe inv = field::inv<Ops>(prefix[lanes - 1]);
    for (std::size_t k = lanes; k-- > 0;) {
        Fe mine = inv;
        if (k > 0) {
            mine = Ops::mul(inv, prefix[k - 1]);
            inv = Ops::mul(inv, f[k]);
        }
        unpack(field::normalize(mine).n.data(), element + k, lanes);
    }
    explicit_bzero(f, sizeof f);
    explicit_bzero(prefix, sizeof prefix);
    explicit_bzero(&inv, sizeof inv);
}

inline void invertLanes(std::uint64_t* element, std::size_t lanes) noexcept {
#if defined(__x86_64__)
    if (field::adxSupported()) return invertLanes<field::Adx>(element, lanes);
#endif
    invertLanes<field::Portable>(element, lanes);
}

}  // namespace orlim::fastmul::vector::detail
#endif  // ORLIM_FASTMUL_VECTOR_ONCE

HWY_BEFORE_NAMESPACE();
namespace orlim::fastmul::vector::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using detail::kLimbs;
using detail::Layout;
using detail::Slot;

using D = hn::ScalableTag<std::uint64_t>;
using D32 = hn::Repartition<std::uint32_t, D>;
using V = hn::Vec<D>;

struct F {
    V l[kLimbs];
};

/** The 64-bit product of the low 32 bits of each lane; both factors must be below 2^32. */
HWY_INLINE V mul32(V a, V b) {
#if HWY_TARGET == HWY_SCALAR
    // The one-lane fallback that GCC 12 builds in place of EMU128 cannot split a lane in two.
    const V low = hn::Set(D(), 0xFFFFFFFFULL);
    return hn::And(a, low) * hn::And(b, low);
#else
    const D32 d32;
    return hn::MulEven(hn::BitCast(d32, a), hn::BitCast(d32, b));
#endif
}

HWY_INLINE F load(const Layout& l, std::size_t group, Slot s) {
    const D d;
    const std::uint64_t* p = detail::slot(l, group, s);
    F f;
    for (std::size_t i = 0; i < kLimbs; ++i) f.l[i] = hn::Load(d, p + i * hn::Lanes(d));
    return f;
}

HWY_INLINE void store(const F& f, const Layout& l, std::size_t group, Slot s) {
    const D d;
    std::uint64_t* p = detail::slot(l, group, s);
    for (std::size_t i = 0; i < kLimbs; ++i) hn::Store(f.l[i], d, p + i * hn::Lanes(d));
}

/** Carries limbs 0…8 into the next, leaving them below 2^26. */
HWY_INLINE void carry(F& f) {
    const D d;
    const V mask = hn::Set(d, detail::kMask26);
#pragma GCC unroll 10
    for (std::size_t i = 0; i + 1 < kLimbs; ++i) {
        f.l[i + 1] = hn::Add(f.l[i + 1], hn::ShiftRight<26>(f.l[i]));
        f.l[i] = hn::And(f.l[i], mask);
    }
}

/** Folds what limb 9 holds above 2^256 back in: e·2^256 ≡ e·977 + e·2^32. */
HWY_INLINE void foldTop(F& f) {
    const D d;
    const V e = hn::ShiftRight<22>(f.l[9]);
    f.l[9] = hn::And(f.l[9], hn::Set(d, (std::uint64_t{1} << 22) - 1));
    // e·977 = e·1024 + e − e·32 − e·16, without a multiplication: e may exceed 32 bits.
    const V e977 = hn::Sub(hn::Sub(hn::Add(hn::ShiftLeft<10>(e), e), hn::ShiftLeft<5>(e)), hn::ShiftLeft<4>(e));
    f.l[0] = hn::Add(f.l[0], e977);
    f.l[1] = hn::Add(f.l[1], hn::ShiftLeft<6>(e));
}

/**
 * Any limbs below 2^62 to the reduced form. After the first fold the value is below
 * 2^256 + 2^73, so the second fold moves e ≤ 1 and leaves limb 0 and 1 at most 977 and 64 over.
 */
HWY_INLINE F reduce(F f) {
    carry(f);
    foldTop(f);
    carry(f);
    foldTop(f);
    return f;
}

/** The nineteen coefficients of a product (each below 2^60) reduced modulo p. */
HWY_INLINE F reduceProduct(V (&c)[2 * kLimbs - 1]) {
    const D d;
    const V mask = hn::Set(d, detail::kMask26);
    // 2^260 ≡ 2^36 + 15632: coefficient 10 + j goes to j times 15632 and to j + 1 times 2^10.
    // Carried first, so that the factors fit 32 bits: c19 = product / 2^494 < 2^30.
    V c19 = hn::Zero(d);
#pragma GCC unroll 10
    for (std::size_t k = kLimbs - 1; k < 2 * kLimbs - 1; ++k) {
        const V up = hn::ShiftRight<26>(c[k]);
        c[k] = hn::And(c[k], mask);
        if (k + 1 < 2 * kLimbs - 1)
            c[k + 1] = hn::Add(c[k + 1], up);
        else
            c19 = up;
    }
    const V r = hn::Set(d, 15632);
    F f;
    f.l[0] = hn::Add(c[0], mul32(c[10], r));
#pragma GCC unroll 10
    for (std::size_t j = 1; j < kLimbs - 1; ++j)
        f.l[j] = hn::Add(hn::Add(c[j], mul32(c[10 + j], r)), hn::ShiftLeft<10>(c[9 + j]));
    f.l[9] = hn::Add(hn::Add(c[9], mul32(c19, r)), hn::ShiftLeft<10>(c[18]));
    // c19 · 2^10 lands on 2^260 and is folded once more.
    f.l[0] = hn::Add(f.l[0], mul32(c19, hn::Set(d, 15632 * 1024)));
    f.l[1] = hn::Add(f.l[1], hn::ShiftLeft<20>(c19));
    return reduce(f);
}

/**
 * a·b; limbs of both below 2^28. Column by column, each coefficient summed in a register: row
 * by row the coefficients would go through memory a hundred times. Not inlined: a hundred
 * products a call are enough.
 */
HWY_NOINLINE F mul(const F& a, const F& b) {
    V c[2 * kLimbs - 1];
#pragma GCC unroll 19
    for (std::size_t k = 0; k < 2 * kLimbs - 1; ++k) {
        const std::size_t lo = k < kLimbs ? 0 : k - (kLimbs - 1), hi = k < kLimbs ? k : kLimbs - 1;
        V sum = mul32(a.l[lo], b.l[k - lo]);
#pragma GCC unroll 10
        for (std::size_t i = lo + 1; i <= hi; ++i) sum = hn::Add(sum, mul32(a.l[i], b.l[k - i]));
        c[k] = sum;
    }
    return reduceProduct(c);
}

/** a²; limbs below 2^28: each column's cross products once, doubled, and its square added. */
HWY_NOINLINE F sqr(const F& a) {
    const D d;
    V c[2 * kLimbs - 1];
#pragma GCC unroll 19
    for (std::size_t k = 0; k < 2 * kLimbs - 1; ++k) {
        const std::size_t lo = k < kLimbs ? 0 : k - (kLimbs - 1);
        V sum = hn::Zero(d);
#pragma GCC unroll 10
        for (std::size_t i = lo; 2 * i < k; ++i) sum = hn::Add(sum, mul32(a.l[i], a.l[k - i]));
        sum = hn::ShiftLeft<1>(sum);
        if (k % 2 == 0) sum = hn::Add(sum, mul32(a.l[k / 2], a.l[k / 2]));
        c[k] = sum;
    }
    return reduceProduct(c);
}

HWY_INLINE F add(const F& a, const F& b) {
    F f;
    for (std::size_t i = 0; i < kLimbs; ++i) f.l[i] = hn::Add(a.l[i], b.l[i]);
    return f;
}

/**
 * a − b + k·p, k = 2 or 4, with k·p written so that each limb is at least the largest limb b
 * may have: reduced for k = 2, a sum of two reduced values for k = 4. Limbs stay non-negative.
 */
template <int k>
HWY_INLINE F subMultipleOfP(const F& a, const F& b) {
    const D d;
    constexpr std::uint64_t p0 = (std::uint64_t{1} << 26) - 977, p1 = (std::uint64_t{1} << 26) - 65,
                            pMid = detail::kMask26, p9 = (std::uint64_t{1} << 22) - 1;
    F f;
    for (std::size_t i = 0; i < kLimbs; ++i) {
        const std::uint64_t pi = i == 0 ? p0 : i == 1 ? p1 : i == 9 ? p9 : pMid;
        f.l[i] = hn::Sub(hn::Add(a.l[i], hn::Set(d, k * pi)), b.l[i]);
    }
    return f;
}

/** All-ones lanes where a reduced value is ≡ 0: exactly 0 or exactly p. */
HWY_INLINE hn::Mask<D> isZero(const F& a) {
    const D d;
    V zero = a.l[0], isP = hn::Xor(a.l[0], hn::Set(d, (std::uint64_t{1} << 26) - 977));
    isP = hn::Or(isP, hn::Xor(a.l[1], hn::Set(d, (std::uint64_t{1} << 26) - 65)));
    zero = hn::Or(zero, a.l[1]);
    for (std::size_t i = 2; i < kLimbs; ++i) {
        zero = hn::Or(zero, a.l[i]);
        const std::uint64_t pi = i == 9 ? (std::uint64_t{1} << 22) - 1 : detail::kMask26;
        isP = hn::Or(isP, hn::Xor(a.l[i], hn::Set(d, pi)));
    }
    return hn::Or(hn::Eq(zero, hn::Zero(d)), hn::Eq(isP, hn::Zero(d)));
}

/** The canonical residue of a reduced value, in exact 26-bit limbs. */
HWY_INLINE F canonical(F f) {
    const D d;
    carry(f);  // exact limbs now: the value was below 2^256 + 2^74 with limb 9 below 2^22
    // f ≥ p exactly when f + 2^256 − p carries past 2^256; it is below 2p, so once at most.
    F t = f;
    t.l[0] = hn::Add(t.l[0], hn::Set(d, 977));
    t.l[1] = hn::Add(t.l[1], hn::Set(d, 64));
    carry(t);
    const auto over = hn::Ne(hn::ShiftRight<22>(t.l[9]), hn::Zero(d));
    t.l[9] = hn::And(t.l[9], hn::Set(d, (std::uint64_t{1} << 22) - 1));
    for (std::size_t i = 0; i < kLimbs; ++i) f.l[i] = hn::IfThenElse(over, t.l[i], f.l[i]);
    return f;
}

std::size_t LanesImpl() { return hn::Lanes(D()); }

std::int64_t TargetImpl() { return HWY_TARGET; }

/** The accumulators become the loaded points (canonical, so already reduced). */
void StartImpl(const Layout& l) {
    const D d;
    for (std::size_t g = 0; g < l.groups; ++g) {
        store(load(l, g, detail::kBx), l, g, detail::kAx);
        store(load(l, g, detail::kBy), l, g, detail::kAy);
        hn::Store(hn::Zero(d), d, l.exceptional + g * hn::Lanes(d));
    }
}

/** a += b in every lane of every group, the inversions shared as in the scalar kernels. */
void AddImpl(const Layout& l) {
    const D d;
    const std::size_t n = hn::Lanes(d);
    F one;
    one.l[0] = hn::Set(d, 1);
    for (std::size_t i = 1; i < kLimbs; ++i) one.l[i] = hn::Zero(d);

    F acc = one;
    for (std::size_t g = 0; g < l.groups; ++g) {
        F dx = reduce(subMultipleOfP<2>(load(l, g, detail::kBx), load(l, g, detail::kAx)));
        const auto zero = isZero(dx);
        std::uint64_t* exc = l.exceptional + g * n;
        hn::Store(hn::Or(hn::Load(d, exc), hn::VecFromMask(d, zero)), d, exc);
        for (std::size_t i = 0; i < kLimbs; ++i) dx.l[i] = hn::IfThenElse(zero, one.l[i], dx.l[i]);
        store(dx, l, g, detail::kDx);
        acc = g == 0 ? dx : mul(acc, dx);
        store(acc, l, g, detail::kPrefix);
    }
    // Every lane's product, inverted in scalar code, comes back through the last prefix slot.
    std::uint64_t* last = detail::slot(l, l.groups - 1, detail::kPrefix);
    store(canonical(acc), l, l.groups - 1, detail::kPrefix);
    detail::invertLanes(last, n);
    F inv = load(l, l.groups - 1, detail::kPrefix);

    for (std::size_t g = l.groups; g-- > 0;) {
        F dxInv = inv;
        if (g > 0) {
            dxInv = mul(inv, load(l, g - 1, detail::kPrefix));
            inv = mul(inv, load(l, g, detail::kDx));
        }
        const F ax = load(l, g, detail::kAx), ay = load(l, g, detail::kAy);
        const F bx = load(l, g, detail::kBx);
        const F lambda = mul(subMultipleOfP<2>(load(l, g, detail::kBy), ay), dxInv);
        const F x3 = reduce(subMultipleOfP<4>(sqr(lambda), add(ax, bx)));
        const F y3 = reduce(subMultipleOfP<2>(mul(lambda, subMultipleOfP<2>(ax, x3)), ay));
        store(x3, l, g, detail::kAx);
        store(y3, l, g, detail::kAy);
    }
}

/** The accumulators in canonical form, in place. */
void FinishImpl(const Layout& l) {
    for (std::size_t g = 0; g < l.groups; ++g) {
        store(canonical(load(l, g, detail::kAx)), l, g, detail::kAx);
        store(canonical(load(l, g, detail::kAy)), l, g, detail::kAy);
    }
}

}  // namespace orlim::fastmul::vector::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlim::fastmul::vector {

HWY_EXPORT(LanesImpl);
HWY_EXPORT(TargetImpl);
HWY_EXPORT(StartImpl);
HWY_EXPORT(AddImpl);
HWY_EXPORT(FinishImpl);

namespace {
constexpr std::int64_t kVectorTargets = HWY_SSE4 | HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL;
}

bool supported() noexcept { return (hwy::SupportedTargets() & kVectorTargets) != 0; }

std::string_view targetName() noexcept { return hwy::TargetName(HWY_DYNAMIC_DISPATCH(TargetImpl)()); }

Adder::Adder(std::size_t count) : count_(count) {
    layout_.lanes = HWY_DYNAMIC_DISPATCH(LanesImpl)();
    layout_.groups = (count + layout_.lanes - 1) / layout_.lanes;
    const std::size_t keys = layout_.groups * layout_.lanes;
    const std::size_t words = keys * (detail::kSlots * detail::kLimbs + 1);
    layout_.bytes = words * sizeof(std::uint64_t);
    void* p = hwy::AllocateAlignedBytes(layout_.bytes, nullptr, nullptr);
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, layout_.bytes);
    layout_.limbs = static_cast<std::uint64_t*>(p);
    layout_.exceptional = layout_.limbs + keys * detail::kSlots * detail::kLimbs;
}

Adder::~Adder() {
    explicit_bzero(layout_.limbs, layout_.bytes);
    hwy::FreeAlignedBytes(layout_.limbs, nullptr, nullptr);
}

void Adder::load(std::size_t key, const std::uint64_t* x, const std::uint64_t* y) noexcept {
    const std::size_t n = layout_.lanes;
    auto put = [&](std::size_t k) {
        detail::unpack(x, detail::slot(layout_, k / n, detail::kBx) + k % n, n);
        detail::unpack(y, detail::slot(layout_, k / n, detail::kBy) + k % n, n);
    };
    put(key);
    // Lanes past the last key repeat key 0, so that they compute something valid and harmless.
    if (key == 0)
        for (std::size_t k = count_; k < layout_.groups * n; ++k) put(k);
}

void Adder::start() noexcept { HWY_DYNAMIC_DISPATCH(StartImpl)(layout_); }

void Adder::add() noexcept { HWY_DYNAMIC_DISPATCH(AddImpl)(layout_); }

void Adder::finish() noexcept { HWY_DYNAMIC_DISPATCH(FinishImpl)(layout_); }

void Adder::result(std::size_t key, std::uint64_t* x, std::uint64_t* y) const noexcept {
    const std::size_t n = layout_.lanes;
    detail::pack(detail::slot(layout_, key / n, detail::kAx) + key % n, x, n);
    detail::pack(detail::slot(layout_, key / n, detail::kAy) + key % n, y, n);
}

std::uint64_t Adder::exceptional(std::size_t key) const noexcept { return layout_.exceptional[key]; }

}  // namespace orlim::fastmul::vector
#endif  // HWY_ONCE
