// SPDX-License-Identifier: MIT
// Arithmetic modulo the secp256k1 field prime p = 2^256 − 2^32 − 977, for the fixed-base multiplier.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace orlim::fastmul::field {

// Internal linkage on purpose: every file that includes this header compiles its own copies.
// Shared inline copies would let the linker give the multiplier the copy that some other
// file (a test, a benchmark) compiled, so the multiplier's own code could go untested.
namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

/**
 * A field element in four 64-bit limbs, least significant first. Between operations a value
 * is only kept below 2^256, so it may still be ≥ p; normalize() gives the canonical residue.
 * Every operation is branch-free: the limbs may hold secrets.
 */
struct Fe {
    std::array<u64, 4> n{};
};

/** 2^256 mod p: a carry out of the top limb is worth this much. */
inline constexpr u64 kFold = 0x1000003D1ULL;
inline constexpr Fe kP{{0xFFFFFFFEFFFFFC2FULL, 0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL,
                        0xFFFFFFFFFFFFFFFFULL}};
inline constexpr Fe kOne{{1, 0, 0, 0}};

/** All ones when `bit` is 1, zero when it is 0. */
[[nodiscard]] inline u64 maskOf(u64 bit) noexcept { return u64{0} - bit; }

/** `mask` all ones picks `b`, zero picks `a`. */
[[nodiscard]] inline Fe select(u64 mask, const Fe& a, const Fe& b) noexcept {
    Fe r;
    for (int i = 0; i < 4; ++i) r.n[i] = a.n[i] ^ (mask & (a.n[i] ^ b.n[i]));
    return r;
}

namespace detail {

#if defined(__x86_64__)
/** a + b + carry; carry becomes the carry out. Compiles to one ADC in a chain. */
[[nodiscard]] inline u64 adc(u64 a, u64 b, unsigned char& carry) noexcept {
    unsigned long long r;
    carry = _addcarry_u64(carry, a, b, &r);
    return r;
}
/** a − b − borrow; borrow becomes the borrow out. Compiles to one SBB in a chain. */
[[nodiscard]] inline u64 sbb(u64 a, u64 b, unsigned char& borrow) noexcept {
    unsigned long long r;
    borrow = _subborrow_u64(borrow, a, b, &r);
    return r;
}
#else
[[nodiscard]] inline u64 adc(u64 a, u64 b, unsigned char& carry) noexcept {
    const u128 s = u128{a} + b + carry;
    carry = static_cast<unsigned char>(s >> 64);
    return static_cast<u64>(s);
}
[[nodiscard]] inline u64 sbb(u64 a, u64 b, unsigned char& borrow) noexcept {
    const u128 d = u128{a} - b - borrow;
    borrow = static_cast<unsigned char>((d >> 64) & 1);
    return static_cast<u64>(d);
}
#endif

/** The 128-bit product a·b: low half returned, high half in `hi`. */
[[nodiscard]] inline u64 mulWide(u64 a, u64 b, u64& hi) noexcept {
    const u128 p = u128{a} * b;
    hi = static_cast<u64>(p >> 64);
    return static_cast<u64>(p);
}

/** Folds a 512-bit product t (limbs t[0..7]) into four limbs below 2^256. */
inline void reduce(Fe& r, const u64 (&t)[8]) noexcept {
    // t = L + H·2^256 ≡ L + H·kFold. kFold has 33 bits, so the sum has at most 290 bits: the
    // low halves of H·kFold go in one carry chain, the high halves one limb up in another.
    u64 h[4], l[4];
    for (int i = 0; i < 4; ++i) l[i] = mulWide(t[i + 4], kFold, h[i]);
    unsigned char c = 0;
    u64 r0 = adc(t[0], l[0], c);
    u64 r1 = adc(t[1], l[1], c);
    u64 r2 = adc(t[2], l[2], c);
    u64 r3 = adc(t[3], l[3], c);
    u64 top = c;
    c = 0;
    r1 = adc(r1, h[0], c);
    r2 = adc(r2, h[1], c);
    r3 = adc(r3, h[2], c);
    top = top + h[3] + c;  // < 2^34
    // top·kFold < 2^67 may carry out of the top limb once. The value left then is below
    // 2^67, so the last fold of kFold reaches the second limb at most.
    u64 th;
    const u64 tl = mulWide(top, kFold, th);
    c = 0;
    r0 = adc(r0, tl, c);
    r1 = adc(r1, th, c);
    r2 = adc(r2, 0, c);
    r3 = adc(r3, 0, c);
    const u64 wrap = kFold & maskOf(c);
    c = 0;
    r0 = adc(r0, wrap, c);
    r1 = adc(r1, 0, c);
    r.n = {r0, r1, r2, r3};
}

}  // namespace detail

/** a + b. */
[[nodiscard]] inline Fe add(const Fe& a, const Fe& b) noexcept {
    using detail::adc;
    unsigned char c = 0;
    Fe r;
    r.n[0] = adc(a.n[0], b.n[0], c);
    r.n[1] = adc(a.n[1], b.n[1], c);
    r.n[2] = adc(a.n[2], b.n[2], c);
    r.n[3] = adc(a.n[3], b.n[3], c);
    // A wrap past 2^256 is worth kFold. Adding it wraps again only from a sum that is then
    // below kFold, whose second fold fits in the lowest limb.
    const u64 fold = kFold & maskOf(c);
    c = 0;
    r.n[0] = adc(r.n[0], fold, c);
    r.n[1] = adc(r.n[1], 0, c);
    r.n[2] = adc(r.n[2], 0, c);
    r.n[3] = adc(r.n[3], 0, c);
    r.n[0] += kFold & maskOf(c);
    return r;
}

/** a − b. */
[[nodiscard]] inline Fe sub(const Fe& a, const Fe& b) noexcept {
    using detail::sbb;
    unsigned char c = 0;
    Fe r;
    r.n[0] = sbb(a.n[0], b.n[0], c);
    r.n[1] = sbb(a.n[1], b.n[1], c);
    r.n[2] = sbb(a.n[2], b.n[2], c);
    r.n[3] = sbb(a.n[3], b.n[3], c);
    // A borrow past zero took 2^256 ≡ kFold too many; giving it back borrows again only from a
    // difference that is then at least 2^256 − kFold, whose lowest limb absorbs the second fold.
    const u64 fold = kFold & maskOf(c);
    c = 0;
    r.n[0] = sbb(r.n[0], fold, c);
    r.n[1] = sbb(r.n[1], 0, c);
    r.n[2] = sbb(r.n[2], 0, c);
    r.n[3] = sbb(r.n[3], 0, c);
    r.n[0] -= kFold & maskOf(c);
    return r;
}

#if defined(__x86_64__)
// Folds t0 … t7 into t0 … t3 below 2^256, as detail::reduce does: t4…t7 times 2^256 mod p
// added in two carry chains, the overflow limb folded again, and a last wrap folded into the
// two low limbs, which are all it reaches (what is left after a wrap is below 2^67). Leaves
// rdx = 2^256 mod p.
#define ORLIM_FASTMUL_ADX_REDUCE \
    "xorl %k[lo], %k[lo]\n\t"                                                        \
    "movq $0x1000003D1, %%rdx\n\t"                                                   \
    "mulxq %[t4], %[lo], %[hi]\n\t"                                                  \
    "adcxq %[lo], %[t0]\n\t"                                                         \
    "adoxq %[hi], %[t1]\n\t"                                                         \
    "mulxq %[t5], %[lo], %[hi]\n\t"                                                  \
    "adcxq %[lo], %[t1]\n\t"                                                         \
    "adoxq %[hi], %[t2]\n\t"                                                         \
    "mulxq %[t6], %[lo], %[hi]\n\t"                                                  \
    "adcxq %[lo], %[t2]\n\t"                                                         \
    "adoxq %[hi], %[t3]\n\t"                                                         \
    "mulxq %[t7], %[lo], %[t4]\n\t"                                                  \
    "adcxq %[lo], %[t3]\n\t"                                                         \
    "movl $0, %k[lo]\n\t"                                                            \
    "adoxq %[lo], %[t4]\n\t"                                                         \
    "adcxq %[lo], %[t4]\n\t"                                                         \
    "mulxq %[t4], %[lo], %[hi]\n\t"                                                  \
    "addq %[lo], %[t0]\n\t"                                                          \
    "adcq %[hi], %[t1]\n\t"                                                          \
    "adcq $0, %[t2]\n\t"                                                             \
    "adcq $0, %[t3]\n\t"                                                             \
    "sbbq %[lo], %[lo]\n\t"                                                          \
    "andq %%rdx, %[lo]\n\t"                                                          \
    "addq %[lo], %[t0]\n\t"                                                          \
    "adcq $0, %[t1]\n\t"
#endif

/** Multiplication and squaring in portable C++: 64×64→128-bit products and carry chains. */
struct Portable {
    /** a·b. */
    [[nodiscard]] static Fe mul(const Fe& a, const Fe& b) noexcept {
        using detail::adc;
        using detail::mulWide;
        u64 t[8];
        u64 h0, h1, h2, h3;
        // Row 0 starts the product; each later row adds its low halves in one carry chain and its
        // high halves one limb further up in a second.
        t[0] = mulWide(a.n[0], b.n[0], h0);
        u64 l1 = mulWide(a.n[0], b.n[1], h1);
        u64 l2 = mulWide(a.n[0], b.n[2], h2);
        u64 l3 = mulWide(a.n[0], b.n[3], h3);
        unsigned char c = 0;
        t[1] = adc(h0, l1, c);
        t[2] = adc(h1, l2, c);
        t[3] = adc(h2, l3, c);
        t[4] = h3 + c;  // a high half is at most 2^64 − 2
        for (int i = 1; i < 4; ++i) {
            const u64 l0 = mulWide(a.n[i], b.n[0], h0);
            l1 = mulWide(a.n[i], b.n[1], h1);
            l2 = mulWide(a.n[i], b.n[2], h2);
            l3 = mulWide(a.n[i], b.n[3], h3);
            c = 0;
            t[i] = adc(t[i], l0, c);
            t[i + 1] = adc(t[i + 1], l1, c);
            t[i + 2] = adc(t[i + 2], l2, c);
            t[i + 3] = adc(t[i + 3], l3, c);
            t[i + 4] = c;
            c = 0;
            t[i + 1] = adc(t[i + 1], h0, c);
            t[i + 2] = adc(t[i + 2], h1, c);
            t[i + 3] = adc(t[i + 3], h2, c);
            t[i + 4] = adc(t[i + 4], h3, c);  // the running product fits: no carry out
        }
        Fe r;
        detail::reduce(r, t);
        return r;
    }

    /** a², with each cross product computed once. */
    [[nodiscard]] static Fe sqr(const Fe& a) noexcept {
        using detail::adc;
        using detail::mulWide;
        const u64 a0 = a.n[0], a1 = a.n[1], a2 = a.n[2], a3 = a.n[3];
        u64 h01, h02, h03, h12, h13, h23;
        const u64 l01 = mulWide(a0, a1, h01);
        const u64 l02 = mulWide(a0, a2, h02);
        const u64 l03 = mulWide(a0, a3, h03);
        const u64 l12 = mulWide(a1, a2, h12);
        const u64 l13 = mulWide(a1, a3, h13);
        const u64 l23 = mulWide(a2, a3, h23);
        // Cross products Σ a_i·a_j·2^(64(i+j)), i < j, in limbs 1 … 6.
        u64 t[8];
        unsigned char c = 0;
        t[1] = l01;
        t[2] = adc(h01, l02, c);
        t[3] = adc(h02, l03, c);
        t[4] = adc(h03, l13, c);
        t[5] = adc(h13, l23, c);
        t[6] = h23 + c;
        c = 0;
        t[3] = adc(t[3], l12, c);
        t[4] = adc(t[4], h12, c);
        t[5] = adc(t[5], 0, c);
        t[6] = t[6] + c;
        // Doubled, then the squares on the diagonal added.
        t[7] = t[6] >> 63;
        t[6] = (t[6] << 1) | (t[5] >> 63);
        t[5] = (t[5] << 1) | (t[4] >> 63);
        t[4] = (t[4] << 1) | (t[3] >> 63);
        t[3] = (t[3] << 1) | (t[2] >> 63);
        t[2] = (t[2] << 1) | (t[1] >> 63);
        t[1] = t[1] << 1;
        u64 h0, h1, h2, h3;
        t[0] = mulWide(a0, a0, h0);
        const u64 l1 = mulWide(a1, a1, h1);
        const u64 l2 = mulWide(a2, a2, h2);
        const u64 l3 = mulWide(a3, a3, h3);
        c = 0;
        t[1] = adc(t[1], h0, c);
        t[2] = adc(t[2], l1, c);
        t[3] = adc(t[3], h1, c);
        t[4] = adc(t[4], l2, c);
        t[5] = adc(t[5], h2, c);
        t[6] = adc(t[6], l3, c);
        t[7] = adc(t[7], h3, c);
        Fe r;
        detail::reduce(r, t);
        return r;
    }
};

#if defined(__x86_64__)
/**
 * The same operations with MULX, ADCX and ADOX (BMI2 and ADX, x86-64 processors since about
 * 2014), which keep two carry chains in flight. Only to be called where the processor has
 * both extensions: see adxSupported().
 */
struct Adx {
    [[nodiscard]] static Fe mul(const Fe& a, const Fe& b) noexcept {
#if defined(__OPTIMIZE__)
        const u64* x = a.n.data();
        const u64* y = b.n.data();
#else
        // Unoptimised builds give every memory operand a register of its own unless it lies in
        // the stack frame, and only 14 are free for this: plain local copies do.
        const u64 x[4] = {a.n[0], a.n[1], a.n[2], a.n[3]};
        const u64 y[4] = {b.n[0], b.n[1], b.n[2], b.n[3]};
#endif
        u64 t0, t1, t2, t3, t4, t5, t6, t7, lo, hi, rdx;
        __asm__(
            // Row 0: a0·b.
            "movq %[a0], %%rdx\n\t"
            "mulxq %[b0], %[t0], %[t1]\n\t"
            "mulxq %[b1], %[lo], %[t2]\n\t"
            "addq %[lo], %[t1]\n\t"
            "mulxq %[b2], %[lo], %[t3]\n\t"
            "adcq %[lo], %[t2]\n\t"
            "mulxq %[b3], %[lo], %[t4]\n\t"
            "adcq %[lo], %[t3]\n\t"
            "adcq $0, %[t4]\n\t"
            // Rows 1 to 3: low halves in the CF chain, high halves one limb up in the OF chain.
            "movq %[a1], %%rdx\n\t"
            "xorl %k[t5], %k[t5]\n\t"
            "mulxq %[b0], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t1]\n\t"
            "adoxq %[hi], %[t2]\n\t"
            "mulxq %[b1], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t2]\n\t"
            "adoxq %[hi], %[t3]\n\t"
            "mulxq %[b2], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t3]\n\t"
            "adoxq %[hi], %[t4]\n\t"
            "mulxq %[b3], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t4]\n\t"
            "adoxq %[hi], %[t5]\n\t"
            "adcq $0, %[t5]\n\t"
            "movq %[a2], %%rdx\n\t"
            "xorl %k[t6], %k[t6]\n\t"
            "mulxq %[b0], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t2]\n\t"
            "adoxq %[hi], %[t3]\n\t"
            "mulxq %[b1], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t3]\n\t"
            "adoxq %[hi], %[t4]\n\t"
            "mulxq %[b2], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t4]\n\t"
            "adoxq %[hi], %[t5]\n\t"
            "mulxq %[b3], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t5]\n\t"
            "adoxq %[hi], %[t6]\n\t"
            "adcq $0, %[t6]\n\t"
            "movq %[a3], %%rdx\n\t"
            "xorl %k[t7], %k[t7]\n\t"
            "mulxq %[b0], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t3]\n\t"
            "adoxq %[hi], %[t4]\n\t"
            "mulxq %[b1], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t4]\n\t"
            "adoxq %[hi], %[t5]\n\t"
            "mulxq %[b2], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t5]\n\t"
            "adoxq %[hi], %[t6]\n\t"
            "mulxq %[b3], %[lo], %[hi]\n\t"
            "adcxq %[lo], %[t6]\n\t"
            "adoxq %[hi], %[t7]\n\t"
            "adcq $0, %[t7]\n\t"
            ORLIM_FASTMUL_ADX_REDUCE
            : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
              [t5] "=&r"(t5), [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi),
              "=&d"(rdx)
            : [a0] "m"(x[0]), [a1] "m"(x[1]), [a2] "m"(x[2]), [a3] "m"(x[3]),
              [b0] "m"(y[0]), [b1] "m"(y[1]), [b2] "m"(y[2]), [b3] "m"(y[3])
            : "cc");
        return Fe{{t0, t1, t2, t3}};
    }

    [[nodiscard]] static Fe sqr(const Fe& a) noexcept {
#if defined(__OPTIMIZE__)
        const u64* x = a.n.data();
#else
        const u64 x[4] = {a.n[0], a.n[1], a.n[2], a.n[3]};
#endif
        u64 t0, t1, t2, t3, t4, t5, t6, t7, lo, hi, rdx;
        __asm__(
            // Cross products a_i·a_j (i < j) in limbs 1 to 6: a1·a2 in the OF chain beside the
            // others in the CF chain.
            "xorl %k[t7], %k[t7]\n\t"
            "movq %[a0], %%rdx\n\t"
            "mulxq %[a1], %[t1], %[t2]\n\t"
            "mulxq %[a2], %[lo], %[t3]\n\t"
            "adcxq %[lo], %[t2]\n\t"
            "mulxq %[a3], %[lo], %[t4]\n\t"
            "adcxq %[lo], %[t3]\n\t"
            "movq %[a1], %%rdx\n\t"
            "mulxq %[a3], %[lo], %[t5]\n\t"
            "adcxq %[lo], %[t4]\n\t"
            "mulxq %[a2], %[lo], %[hi]\n\t"
            "adoxq %[lo], %[t3]\n\t"
            "adoxq %[hi], %[t4]\n\t"
            "movq %[a2], %%rdx\n\t"
            "mulxq %[a3], %[lo], %[t6]\n\t"
            "adcxq %[lo], %[t5]\n\t"
            "adoxq %[t7], %[t5]\n\t"
            "adcxq %[t7], %[t6]\n\t"
            "adoxq %[t7], %[t6]\n\t"
            // Doubled in the CF chain while the squares on the diagonal go in through the OF
            // chain; neither carries out of t7, as the square is below 2^512.
            "xorl %k[t7], %k[t7]\n\t"
            "movq %[a0], %%rdx\n\t"
            "mulxq %%rdx, %[t0], %[hi]\n\t"
            "adcxq %[t1], %[t1]\n\t"
            "adoxq %[hi], %[t1]\n\t"
            "movq %[a1], %%rdx\n\t"
            "mulxq %%rdx, %[lo], %[hi]\n\t"
            "adcxq %[t2], %[t2]\n\t"
            "adoxq %[lo], %[t2]\n\t"
            "adcxq %[t3], %[t3]\n\t"
            "adoxq %[hi], %[t3]\n\t"
            "movq %[a2], %%rdx\n\t"
            "mulxq %%rdx, %[lo], %[hi]\n\t"
            "adcxq %[t4], %[t4]\n\t"
            "adoxq %[lo], %[t4]\n\t"
            "adcxq %[t5], %[t5]\n\t"
            "adoxq %[hi], %[t5]\n\t"
            "movq %[a3], %%rdx\n\t"
            "mulxq %%rdx, %[lo], %[hi]\n\t"
            "adcxq %[t6], %[t6]\n\t"
            "adoxq %[lo], %[t6]\n\t"
            "adcxq %[t7], %[t7]\n\t"
            "adoxq %[hi], %[t7]\n\t"
            ORLIM_FASTMUL_ADX_REDUCE
            : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
              [t5] "=&r"(t5), [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi),
              "=&d"(rdx)
            : [a0] "m"(x[0]), [a1] "m"(x[1]), [a2] "m"(x[2]), [a3] "m"(x[3])
            : "cc");
        return Fe{{t0, t1, t2, t3}};
    }
};
#endif

/** True when this processor can run Adx; decided once. */
[[nodiscard]] inline bool adxSupported() noexcept {
#if defined(__x86_64__)
    static const bool supported = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("adx");
    return supported;
#else
    return false;
#endif
}

/** a^(2^k): k squarings. */
template <class Ops>
[[nodiscard]] inline Fe sqrN(Fe a, int k) noexcept {
    for (int i = 0; i < k; ++i) a = Ops::sqr(a);
    return a;
}

/** The canonical residue of a, in 0 … p−1. */
[[nodiscard]] inline Fe normalize(const Fe& a) noexcept {
    // a < 2^256 exceeds p by less than 2^256 − p = kFold, so one subtraction of p at most:
    // a ≥ p exactly when a + kFold carries out of 2^256, and the wrapped sum is then a − p.
    unsigned char c = 0;
    Fe t;
    t.n[0] = detail::adc(a.n[0], kFold, c);
    t.n[1] = detail::adc(a.n[1], 0, c);
    t.n[2] = detail::adc(a.n[2], 0, c);
    t.n[3] = detail::adc(a.n[3], 0, c);
    return select(maskOf(c), a, t);
}

/** All ones when the canonical residue of a is zero, else zero. */
[[nodiscard]] inline u64 isZeroMask(const Fe& a) noexcept {
    // Below 2^256 the multiples of p are 0 and p itself.
    const u64 zero = a.n[0] | a.n[1] | a.n[2] | a.n[3];
    const u64 isP = (a.n[0] ^ kP.n[0]) | (a.n[1] ^ kP.n[1]) | (a.n[2] ^ kP.n[2]) | (a.n[3] ^ kP.n[3]);
    // (v | −v) has its top bit set exactly when v ≠ 0.
    const u64 bothNonZero = ((zero | (u64{0} - zero)) >> 63) & ((isP | (u64{0} - isP)) >> 63);
    return maskOf(1 ^ bothNonZero);
}

/** −a. */
[[nodiscard]] inline Fe neg(const Fe& a) noexcept { return sub(Fe{}, a); }

/**
 * a^(p−2) = a^−1 for a ≠ 0 (and 0 for 0), by Fermat. The exponent has 223 ones, a zero, 22 ones
 * and then the bits 0000101101; blocks of ones are built once and reused: 255 squarings and
 * 15 multiplications, the same for every input.
 */
template <class Ops>
[[nodiscard]] inline Fe inv(const Fe& a) noexcept {
    const Fe x2 = Ops::mul(Ops::sqr(a), a);
    const Fe x3 = Ops::mul(Ops::sqr(x2), a);
    const Fe x6 = Ops::mul(sqrN<Ops>(x3, 3), x3);
    const Fe x9 = Ops::mul(sqrN<Ops>(x6, 3), x3);
    const Fe x11 = Ops::mul(sqrN<Ops>(x9, 2), x2);
    const Fe x22 = Ops::mul(sqrN<Ops>(x11, 11), x11);
    const Fe x44 = Ops::mul(sqrN<Ops>(x22, 22), x22);
    const Fe x88 = Ops::mul(sqrN<Ops>(x44, 44), x44);
    const Fe x176 = Ops::mul(sqrN<Ops>(x88, 88), x88);
    const Fe x220 = Ops::mul(sqrN<Ops>(x176, 44), x44);
    const Fe x223 = Ops::mul(sqrN<Ops>(x220, 3), x3);
    Fe t = Ops::mul(sqrN<Ops>(x223, 23), x22);
    t = Ops::mul(sqrN<Ops>(t, 5), a);
    t = Ops::mul(sqrN<Ops>(t, 3), x2);
    return Ops::mul(sqrN<Ops>(t, 2), a);
}

/** 32 bytes, most significant first; any value below 2^256 is taken as it is. */
[[nodiscard]] inline Fe fromBytes(std::span<const std::uint8_t, 32> b) noexcept {
    Fe r;
    for (int i = 0; i < 4; ++i) {
        u64 v = 0;
        for (int k = 0; k < 8; ++k) v = (v << 8) | b[static_cast<std::size_t>(8 * (3 - i) + k)];
        r.n[i] = v;
    }
    return r;
}

/** The canonical residue as 32 bytes, most significant first. */
inline void toBytes(const Fe& a, std::span<std::uint8_t, 32> out) noexcept {
    const Fe c = normalize(a);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k)
            out[static_cast<std::size_t>(8 * (3 - i) + k)] =
                static_cast<std::uint8_t>(c.n[i] >> (56 - 8 * k));
}

}  // namespace
}  // namespace orlim::fastmul::field
