// Arithmetic modulo the secp256k1 field prime p = 2^256 − 2^32 − 977, for the fixed-base multiplier.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace orlim::fastmul::field {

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

/** r += v with the carry running through all limbs; returns the carry out of the top. */
[[nodiscard]] inline u64 addSmall(Fe& r, u64 v) noexcept {
    u128 acc = u128{r.n[0]} + v;
    r.n[0] = static_cast<u64>(acc);
    for (int i = 1; i < 4; ++i) {
        acc = u128{r.n[i]} + static_cast<u64>(acc >> 64);
        r.n[i] = static_cast<u64>(acc);
    }
    return static_cast<u64>(acc >> 64);
}

/** r −= v with the borrow running through all limbs; returns 1 when it wrapped. */
[[nodiscard]] inline u64 subSmall(Fe& r, u64 v) noexcept {
    u128 acc = u128{r.n[0]} - v;
    r.n[0] = static_cast<u64>(acc);
    for (int i = 1; i < 4; ++i) {
        acc = u128{r.n[i]} - (static_cast<u64>(acc >> 64) & 1);
        r.n[i] = static_cast<u64>(acc);
    }
    return static_cast<u64>(acc >> 64) & 1;
}

/** Folds a 512-bit product t (limbs t[0..7]) into four limbs below 2^256. */
inline void reduce(Fe& r, const u64 (&t)[8]) noexcept {
    // t = L + H·2^256 ≡ L + H·kFold; kFold has 33 bits, so the sum has at most 290.
    u128 acc = 0;
    for (int i = 0; i < 4; ++i) {
        acc = u128{t[i + 4]} * kFold + t[i] + static_cast<u64>(acc >> 64);
        r.n[i] = static_cast<u64>(acc);
    }
    const u64 top = static_cast<u64>(acc >> 64);  // < 2^34
    // top·kFold < 2^67 may carry out of the top limb once; what is left is then far below
    // 2^256 − kFold, so the second fold cannot carry again.
    u128 low = u128{top} * kFold + r.n[0];
    r.n[0] = static_cast<u64>(low);
    u64 carry = 0;
    {
        acc = u128{r.n[1]} + static_cast<u64>(low >> 64);
        r.n[1] = static_cast<u64>(acc);
        for (int i = 2; i < 4; ++i) {
            acc = u128{r.n[i]} + static_cast<u64>(acc >> 64);
            r.n[i] = static_cast<u64>(acc);
        }
        carry = static_cast<u64>(acc >> 64);
    }
    (void)addSmall(r, carry * kFold);
}

}  // namespace detail

/** a + b. */
[[nodiscard]] inline Fe add(const Fe& a, const Fe& b) noexcept {
    Fe r;
    u128 acc = 0;
    for (int i = 0; i < 4; ++i) {
        acc = u128{a.n[i]} + b.n[i] + static_cast<u64>(acc >> 64);
        r.n[i] = static_cast<u64>(acc);
    }
    // A wrap past 2^256 is worth kFold; adding it can wrap once more only from a value that is
    // then tiny, so two folds always suffice.
    const u64 c1 = detail::addSmall(r, static_cast<u64>(acc >> 64) * kFold);
    (void)detail::addSmall(r, c1 * kFold);
    return r;
}

/** a − b. */
[[nodiscard]] inline Fe sub(const Fe& a, const Fe& b) noexcept {
    Fe r;
    u64 borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 acc = u128{a.n[i]} - b.n[i] - borrow;
        r.n[i] = static_cast<u64>(acc);
        borrow = static_cast<u64>(acc >> 64) & 1;
    }
    // A borrow past zero took 2^256 ≡ kFold too many; giving it back can borrow once more,
    // after which the value is close to 2^256 and the last fold cannot.
    const u64 b1 = detail::subSmall(r, borrow * kFold);
    (void)detail::subSmall(r, b1 * kFold);
    return r;
}

/** a·b. */
[[nodiscard]] inline Fe mul(const Fe& a, const Fe& b) noexcept {
    u64 t[8] = {};
    for (int i = 0; i < 4; ++i) {
        u64 carry = 0;
        for (int j = 0; j < 4; ++j) {
            // (2^64−1)² + 2·(2^64−1) = 2^128 − 1: the sum never overflows 128 bits.
            const u128 acc = u128{a.n[i]} * b.n[j] + t[i + j] + carry;
            t[i + j] = static_cast<u64>(acc);
            carry = static_cast<u64>(acc >> 64);
        }
        t[i + 4] = carry;
    }
    Fe r;
    detail::reduce(r, t);
    return r;
}

/** a², with each cross product computed once. */
[[nodiscard]] inline Fe sqr(const Fe& a) noexcept {
    u64 t[8] = {};
    // Cross products a_i·a_j, i < j.
    for (int i = 0; i < 3; ++i) {
        u64 carry = 0;
        for (int j = i + 1; j < 4; ++j) {
            const u128 acc = u128{a.n[i]} * a.n[j] + t[i + j] + carry;
            t[i + j] = static_cast<u64>(acc);
            carry = static_cast<u64>(acc >> 64);
        }
        t[i + 4] = carry;
    }
    // Doubled, then the squares on the diagonal added.
    t[7] = t[6] >> 63;
    for (int k = 6; k > 0; --k) t[k] = (t[k] << 1) | (t[k - 1] >> 63);
    t[0] = 0;  // t[0] held no cross product
    u64 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 sq = u128{a.n[i]} * a.n[i];
        u128 acc = u128{t[2 * i]} + static_cast<u64>(sq) + carry;
        t[2 * i] = static_cast<u64>(acc);
        acc = u128{t[2 * i + 1]} + static_cast<u64>(sq >> 64) + static_cast<u64>(acc >> 64);
        t[2 * i + 1] = static_cast<u64>(acc);
        carry = static_cast<u64>(acc >> 64);
    }
    Fe r;
    detail::reduce(r, t);
    return r;
}

/** a^(2^k): k squarings. */
[[nodiscard]] inline Fe sqrN(Fe a, int k) noexcept {
    for (int i = 0; i < k; ++i) a = sqr(a);
    return a;
}

/** The canonical residue of a, in 0 … p−1. */
[[nodiscard]] inline Fe normalize(const Fe& a) noexcept {
    // a < 2^256 exceeds p by less than 2^256 − p = kFold, so one subtraction of p at most:
    // a ≥ p exactly when a + kFold carries out of 2^256, and the wrapped sum is then a − p.
    Fe t = a;
    const u64 carry = detail::addSmall(t, kFold);
    return select(maskOf(carry), a, t);
}

/** All ones when the canonical residue of a is zero, else zero. */
[[nodiscard]] inline u64 isZeroMask(const Fe& a) noexcept {
    const Fe c = normalize(a);
    const u64 any = c.n[0] | c.n[1] | c.n[2] | c.n[3];
    // (any | −any) has its top bit set exactly when any ≠ 0.
    return maskOf(1 ^ ((any | (u64{0} - any)) >> 63));
}

/** −a. */
[[nodiscard]] inline Fe neg(const Fe& a) noexcept { return sub(Fe{}, a); }

/**
 * a^(p−2) = a^−1 for a ≠ 0 (and 0 for 0), by Fermat. The exponent has 223 ones, a zero, 22 ones
 * and then the bits 0000101101; blocks of ones are built once and reused: 255 squarings and
 * 15 multiplications, the same for every input.
 */
[[nodiscard]] inline Fe inv(const Fe& a) noexcept {
    const Fe x2 = mul(sqr(a), a);
    const Fe x3 = mul(sqr(x2), a);
    const Fe x6 = mul(sqrN(x3, 3), x3);
    const Fe x9 = mul(sqrN(x6, 3), x3);
    const Fe x11 = mul(sqrN(x9, 2), x2);
    const Fe x22 = mul(sqrN(x11, 11), x11);
    const Fe x44 = mul(sqrN(x22, 22), x22);
    const Fe x88 = mul(sqrN(x44, 44), x44);
    const Fe x176 = mul(sqrN(x88, 88), x88);
    const Fe x220 = mul(sqrN(x176, 44), x44);
    const Fe x223 = mul(sqrN(x220, 3), x3);
    Fe t = mul(sqrN(x223, 23), x22);
    t = mul(sqrN(t, 5), a);
    t = mul(sqrN(t, 3), x2);
    return mul(sqrN(t, 2), a);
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

}  // namespace orlim::fastmul::field
