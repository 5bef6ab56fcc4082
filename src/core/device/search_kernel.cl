// SPDX-License-Identifier: MIT
// The device side of a search: d·G for host-drawn keys, the address payload of each point, and
// the prefilter on that payload. OpenCL C 1.2; every work-item takes `lanes` keys whose affine
// additions share one field inversion a window (Montgomery's trick), as the processor's batched
// multiplier does. Nothing random is made here: every key arrives from the host.

typedef uint fe[8];  // a field element, 32-bit limbs, least significant first; kept below 2^256

// 2^256 mod p = 2^32 + 977: a carry out of the top limb is worth this much.
#ifdef ORLIM_TEST_WRONG_FOLD
#define FOLD_LOW 979u  // a test build's wrong constant, which the self-test must refuse
#else
#define FOLD_LOW 977u
#endif

#define WINDOW_BITS 16
#define WINDOWS 16
#define POINTS_PER_WINDOW 32768u

__constant uint kP[8] = {0xFFFFFC2Fu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                         0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
// The group order n.
__constant uint kN[8] = {0xD0364141u, 0xBFD25E8Cu, 0xAF48A03Bu, 0xBAAEDCE6u,
                         0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

inline void fe_copy(uint* r, const uint* a) {
    for (int i = 0; i < 8; ++i) r[i] = a[i];
}

/** Adds c·(2^256 mod p) to r, for c of at most 34 bits; returns the carry out of the top. */
inline uint fe_fold(uint* r, ulong c) {
    ulong acc = (ulong)r[0] + c * FOLD_LOW;
    r[0] = (uint)acc;
    acc = (acc >> 32) + (ulong)r[1] + c;
    r[1] = (uint)acc;
    acc >>= 32;
    for (int i = 2; i < 8; ++i) {
        acc += r[i];
        r[i] = (uint)acc;
        acc >>= 32;
    }
    return (uint)acc;
}

inline void fe_add(uint* r, const uint* a, const uint* b) {
    ulong acc = 0;
    for (int i = 0; i < 8; ++i) {
        acc += (ulong)a[i] + b[i];
        r[i] = (uint)acc;
        acc >>= 32;
    }
    // A wrap past 2^256 is worth the fold; folding wraps again only from a sum left below it.
    const uint again = fe_fold(r, acc);
    fe_fold(r, again);
}

inline void fe_sub(uint* r, const uint* a, const uint* b) {
    long acc = 0;
    for (int i = 0; i < 8; ++i) {
        acc += (long)a[i] - (long)b[i];
        r[i] = (uint)acc;
        acc >>= 32;  // 0 or −1
    }
    // A borrow took 2^256 too many: give back 2^256 − p by subtracting the fold, again if that
    // borrows too.
    for (int round = 0; round < 2; ++round) {
        const ulong fold = acc ? ((1ul << 32) + FOLD_LOW) : 0;
        long t = (long)r[0] - (long)(fold & 0xFFFFFFFFu);
        r[0] = (uint)t;
        t = (t >> 32) + (long)r[1] - (long)(fold >> 32);
        r[1] = (uint)t;
        t >>= 32;
        for (int i = 2; i < 8; ++i) {
            t += r[i];
            r[i] = (uint)t;
            t >>= 32;
        }
        acc = t;
    }
}

/** r = a·b mod p (below 2^256); r may be a or b. */
inline void fe_mul(uint* r, const uint* a, const uint* b) {
    uint t[16];
    for (int i = 0; i < 16; ++i) t[i] = 0;
    for (int i = 0; i < 8; ++i) {
        ulong carry = 0;
        for (int j = 0; j < 8; ++j) {
            carry += (ulong)a[i] * b[j] + t[i + j];
            t[i + j] = (uint)carry;
            carry >>= 32;
        }
        t[i + 8] = (uint)carry;
    }
    // t = L + H·2^256 ≡ L + H·977 + H·2^32.
    ulong acc = 0;
    for (int i = 0; i < 8; ++i) {
        acc += (ulong)t[i] + (ulong)t[i + 8] * FOLD_LOW + (i > 0 ? t[i + 7] : 0u);
        r[i] = (uint)acc;
        acc >>= 32;
    }
    acc += t[15];  // what is left, below 2^35, times the fold once more
    const uint again = fe_fold(r, acc);
    fe_fold(r, again);
}

inline void fe_sqr(uint* r, const uint* a) { fe_mul(r, a, a); }

inline void fe_sqr_n(uint* r, int n) {
    for (int i = 0; i < n; ++i) fe_sqr(r, r);
}

/** The canonical residue: r − p when r ≥ p. */
inline void fe_normalize(uint* r) {
    uint t[8];
    fe_copy(t, r);
    if (fe_fold(t, 1)) fe_copy(r, t);  // r + 2^256 − p carries out exactly when r ≥ p
}

inline int fe_is_zero(const uint* a) {
    uint t[8];
    fe_copy(t, a);
    fe_normalize(t);
    uint any = 0;
    for (int i = 0; i < 8; ++i) any |= t[i];
    return any == 0;
}

/** r = a^(p − 2) = 1/a for a ≠ 0: the top 223 bits of p − 2 are ones, then 0, 22 ones, 0000101101. */
inline void fe_inv(uint* r, const uint* a) {
    uint x2[8], x3[8], x22[8], t[8], u[8];
    fe_sqr(x2, a);
    fe_mul(x2, x2, a);           // a^(2^2 − 1)
    fe_sqr(x3, x2);
    fe_mul(x3, x3, a);           // 2^3 − 1
    fe_copy(t, x3);
    fe_sqr_n(t, 3);
    fe_mul(t, t, x3);            // 2^6 − 1
    fe_sqr_n(t, 3);
    fe_mul(t, t, x3);            // 2^9 − 1
    fe_sqr_n(t, 2);
    fe_mul(t, t, x2);            // 2^11 − 1
    fe_copy(u, t);
    fe_sqr_n(t, 11);
    fe_mul(x22, t, u);           // 2^22 − 1
    fe_copy(t, x22);
    fe_sqr_n(t, 22);
    fe_mul(t, t, x22);           // 2^44 − 1
    fe_copy(u, t);
    fe_sqr_n(t, 44);
    fe_mul(t, t, u);             // 2^88 − 1
    uint x88[8];
    fe_copy(x88, t);
    fe_sqr_n(t, 88);
    fe_mul(t, t, x88);           // 2^176 − 1
    fe_sqr_n(t, 44);
    fe_mul(t, t, u);             // 2^220 − 1
    fe_sqr_n(t, 3);
    fe_mul(t, t, x3);            // 2^223 − 1
    fe_sqr_n(t, 1);              // the zero
    fe_sqr_n(t, 22);
    fe_mul(t, t, x22);           // 22 ones
    fe_sqr_n(t, 4);              // 0000
    fe_sqr(t, t);
    fe_mul(t, t, a);             // 1
    fe_sqr(t, t);                // 0
    fe_sqr_n(t, 2);
    fe_mul(t, t, x2);            // 11
    fe_sqr(t, t);                // 0
    fe_sqr(t, t);
    fe_mul(r, t, a);             // 1
}

// ----- per-lane state in global scratch, laid out so that neighbouring work-items read
// neighbouring words --------------------------------------------------------------------------

#define F_E 0      // (k + 2^256 − 1)/2: its 16-bit chunks are the window digits
#define F_AX 8
#define F_AY 16
#define F_BX 24
#define F_BY 32
#define F_PREFIX 40
#define F_FLAGS 48  // bit 0: n − d was multiplied; bit 1: exceptional addition
#define FIELDS 49

#define AT(lane, field) (((size_t)(lane) * FIELDS + (field)) * stride + gid)

inline void load(uint* r, __global const uint* s, size_t at, size_t stride) {
    for (int i = 0; i < 8; ++i) r[i] = s[at + (size_t)i * stride];
}
inline void store(__global uint* s, size_t at, size_t stride, const uint* a) {
    for (int i = 0; i < 8; ++i) s[at + (size_t)i * stride] = a[i];
}

/** The table point of one window's digit, with −Y for a negative digit. */
inline void table_point(__global const uint* table, uint window, uint chunk, uint* x, uint* y) {
    // Digit 2·chunk − (2^16 − 1): positive from the top bit of the chunk on.
    const uint positive = chunk >> 15;
    const uint index = positive ? (chunk & 0x7FFFu) : ((chunk & 0x7FFFu) ^ 0x7FFFu);
    __global const uint* p = table + ((size_t)window * POINTS_PER_WINDOW + index) * 16;
    for (int i = 0; i < 8; ++i) x[i] = p[i];
    for (int i = 0; i < 8; ++i) y[i] = p[8 + i];
    if (!positive) {
        uint zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        uint py[8];
        fe_copy(py, y);
        fe_sub(y, zero, py);
    }
}

inline uint chunk_of(__global const uint* s, size_t stride, size_t gid, uint lane, uint window) {
    const uint word = s[AT(lane, F_E + window / 2)];
    return (window & 1) ? (word >> 16) : (word & 0xFFFFu);
}

/** Reads key d (big-endian bytes), writes E and the flag for the odd k = d or n − d. */
inline void recode(__global const uchar* key, __global uint* s, size_t stride, size_t gid, uint lane) {
    uint d[8];
    for (int i = 0; i < 8; ++i) {
        __global const uchar* b = key + 4 * (7 - i);
        d[i] = ((uint)b[0] << 24) | ((uint)b[1] << 16) | ((uint)b[2] << 8) | b[3];
    }
    const uint even = 1u ^ (d[0] & 1u);
    uint k[8];
    long borrow = 0;
    for (int i = 0; i < 8; ++i) {
        borrow += (long)kN[i] - (long)d[i];
        const uint nd = (uint)borrow;
        borrow >>= 32;
        k[i] = even ? nd : d[i];
    }
    // E = (k + 2^256 − 1) / 2 = (k − 1)/2 + 2^255, as k is odd.
    for (int i = 0; i < 8; ++i) {
        const uint next = i < 7 ? k[i + 1] : 0u;
        uint e = (k[i] >> 1) | (next << 31);
        if (i == 7) e |= 0x80000000u;
        s[AT(lane, F_E + i)] = e;
    }
    s[AT(lane, F_FLAGS)] = even;
}

// ----- hashes of public data ---------------------------------------------------------------

__constant uint kSha256K[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u};

/** SHA-256 of a message of at most 55 bytes: one block. */
void sha256_short(const uchar* msg, uint len, uchar* out) {
    uint w[64];
    for (int i = 0; i < 16; ++i) w[i] = 0;
    for (uint i = 0; i < len; ++i) w[i / 4] |= (uint)msg[i] << (24 - 8 * (i % 4));
    w[len / 4] |= 0x80u << (24 - 8 * (len % 4));
    w[15] = len * 8;
    for (int i = 16; i < 64; ++i) {
        const uint s0 = rotate(w[i - 15], 25u) ^ rotate(w[i - 15], 14u) ^ (w[i - 15] >> 3);
        const uint s1 = rotate(w[i - 2], 15u) ^ rotate(w[i - 2], 13u) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint h[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                 0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};
    uint a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
        // rotate() turns left: a right turn by r is a left turn by 32 − r.
        const uint S1 = rotate(e, 26u) ^ rotate(e, 21u) ^ rotate(e, 7u);
        const uint ch = (e & f) ^ (~e & g);
        const uint t1 = hh + S1 + ch + kSha256K[i] + w[i];
        const uint S0 = rotate(a, 30u) ^ rotate(a, 19u) ^ rotate(a, 10u);
        const uint maj = (a & b) ^ (a & c) ^ (b & c);
        const uint t2 = S0 + maj;
        hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
    for (int i = 0; i < 32; ++i) out[i] = (uchar)(h[i / 4] >> (24 - 8 * (i % 4)));
}

__constant uchar kRmdR[80] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
    3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
    1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
    4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13};
__constant uchar kRmdRp[80] = {
    5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
    6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
    15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
    8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14,
    12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11};
__constant uchar kRmdS[80] = {
    11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
    7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
    11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
    11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12,
    9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6};
__constant uchar kRmdSp[80] = {
    8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
    9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
    9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
    15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8,
    8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11};
__constant uint kRmdK[5] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xA953FD4Eu};
__constant uint kRmdKp[5] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x7A6D76E9u, 0x00000000u};

inline uint rmd_f(int round, uint x, uint y, uint z) {
    switch (round) {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
    }
}

/** RIPEMD-160 of a message of at most 55 bytes: one block. */
void ripemd160_short(const uchar* msg, uint len, uchar* out) {
    uint x[16];
    for (int i = 0; i < 16; ++i) x[i] = 0;
    for (uint i = 0; i < len; ++i) x[i / 4] |= (uint)msg[i] << (8 * (i % 4));
    x[len / 4] |= 0x80u << (8 * (len % 4));
    x[14] = len * 8;
    const uint h0 = 0x67452301u, h1 = 0xEFCDAB89u, h2 = 0x98BADCFEu, h3 = 0x10325476u, h4 = 0xC3D2E1F0u;
    uint a = h0, b = h1, c = h2, d = h3, e = h4;
    uint ap = h0, bp = h1, cp = h2, dp = h3, ep = h4;
    for (int j = 0; j < 80; ++j) {
        const int round = j / 16;
        uint t = rotate(a + rmd_f(round, b, c, d) + x[kRmdR[j]] + kRmdK[round], (uint)kRmdS[j]) + e;
        a = e; e = d; d = rotate(c, 10u); c = b; b = t;
        t = rotate(ap + rmd_f(4 - round, bp, cp, dp) + x[kRmdRp[j]] + kRmdKp[round], (uint)kRmdSp[j]) + ep;
        ap = ep; ep = dp; dp = rotate(cp, 10u); cp = bp; bp = t;
    }
    const uint r0 = h1 + c + dp, r1 = h2 + d + ep, r2 = h3 + e + ap, r3 = h4 + a + bp, r4 = h0 + b + cp;
    const uint r[5] = {r0, r1, r2, r3, r4};
    for (int i = 0; i < 20; ++i) out[i] = (uchar)(r[i / 4] >> (8 * (i % 4)));
}

__constant ulong kKeccakRc[24] = {
    0x0000000000000001ul, 0x0000000000008082ul, 0x800000000000808Aul, 0x8000000080008000ul,
    0x000000000000808Bul, 0x0000000080000001ul, 0x8000000080008081ul, 0x8000000000008009ul,
    0x000000000000008Aul, 0x0000000000000088ul, 0x0000000080008009ul, 0x000000008000000Aul,
    0x000000008000808Bul, 0x800000000000008Bul, 0x8000000000008089ul, 0x8000000000008003ul,
    0x8000000000008002ul, 0x8000000000000080ul, 0x000000000000800Aul, 0x800000008000000Aul,
    0x8000000080008081ul, 0x8000000000008080ul, 0x0000000080000001ul, 0x8000000080008008ul};
// The rotation of lane x + 5y.
__constant uchar kKeccakRot[25] = {0, 1, 62, 28, 27, 36, 44, 6, 55, 20, 3, 10, 43,
                                   25, 39, 41, 45, 15, 21, 8, 18, 2, 61, 56, 14};

void keccak_f(ulong* a) {
    for (int round = 0; round < 24; ++round) {
        ulong c[5], b[25];
        for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; ++x) {
            const ulong d = c[(x + 4) % 5] ^ rotate(c[(x + 1) % 5], 1ul);
            for (int y = 0; y < 5; ++y) a[x + 5 * y] ^= d;
        }
        // B[y, 2x + 3y] = rot(A[x, y]).
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                b[y + 5 * ((2 * x + 3 * y) % 5)] = rotate(a[x + 5 * y], (ulong)kKeccakRot[x + 5 * y]);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                a[x + 5 * y] = b[x + 5 * y] ^ (~b[(x + 1) % 5 + 5 * y] & b[(x + 2) % 5 + 5 * y]);
        a[0] ^= kKeccakRc[round];
    }
}

/** Ethereum's Keccak-256 (original padding) of a message of at most 135 bytes: one block. */
void keccak256_short(const uchar* msg, uint len, uchar* out) {
    ulong a[25];
    for (int i = 0; i < 25; ++i) a[i] = 0;
    for (uint i = 0; i < len; ++i) a[i / 8] ^= (ulong)msg[i] << (8 * (i % 8));
    a[len / 8] ^= 0x01ul << (8 * (len % 8));
    a[16] ^= 0x8000000000000000ul;
    keccak_f(a);
    for (int i = 0; i < 32; ++i) out[i] = (uchar)(a[i / 8] >> (8 * (i % 8)));
}

// ----- kernels -----------------------------------------------------------------------------

#define HASH160_OF_COMPRESSED 0u
#define KECCAK_OF_UNCOMPRESSED 1u

/**
 * A = A + B for every lane, B already stored: the lanes' differences share one inversion
 * (Montgomery's trick). A lane whose addition is a doubling or meets infinity is flagged for
 * the host and takes a difference of 1, which keeps the other lanes right.
 */
void add_stored(__global uint* s, size_t stride, size_t gid, uint lanes) {
    uint ax[8], ay[8], bx[8], by[8], t[8], u[8], acc[8];
    for (uint j = 0; j < lanes; ++j) {
        load(ax, s, AT(j, F_AX), stride);
        load(bx, s, AT(j, F_BX), stride);
        fe_sub(t, bx, ax);
        if (fe_is_zero(t)) {
            s[AT(j, F_FLAGS)] |= 2u;
            for (int i = 0; i < 8; ++i) t[i] = i == 0;
        }
        if (j == 0) fe_copy(acc, t);
        else fe_mul(acc, acc, t);
        store(s, AT(j, F_PREFIX), stride, acc);
    }
    uint inv[8];
    fe_inv(inv, acc);
    for (uint j = lanes; j-- > 0;) {
        load(ax, s, AT(j, F_AX), stride);
        load(ay, s, AT(j, F_AY), stride);
        load(bx, s, AT(j, F_BX), stride);
        load(by, s, AT(j, F_BY), stride);
        uint dxInv[8];
        if (j > 0) {
            load(u, s, AT(j - 1, F_PREFIX), stride);
            fe_mul(dxInv, inv, u);
            fe_sub(t, bx, ax);
            if (fe_is_zero(t))
                for (int i = 0; i < 8; ++i) t[i] = i == 0;
            fe_mul(inv, inv, t);
        } else {
            fe_copy(dxInv, inv);
        }
        uint lambda[8], x3[8];
        fe_sub(t, by, ay);
        fe_mul(lambda, t, dxInv);
        fe_sqr(x3, lambda);
        fe_sub(x3, x3, ax);
        fe_sub(x3, x3, bx);
        fe_sub(t, ax, x3);
        fe_mul(t, lambda, t);
        fe_sub(ay, t, ay);
        store(s, AT(j, F_AX), stride, x3);
        store(s, AT(j, F_AY), stride, ay);
    }
}

/**
 * For every key of the batch: its point (plus the addend P when `addendGiven`: a split-key
 * search), its address payload, and, when the payload lies in one of the sorted disjoint ranges
 * (every payload when there are none) or the key needs the host's exact arithmetic, a
 * candidate: its index, a flag word (bit 0: exceptional), the payload.
 */
__kernel void search(__global const uint* table, __global const uchar* keys, __global uint* s, uint lanes,
                     uint hash, __global const uchar* ranges, uint rangeCount, __global uint* out,
                     __global uint* outCount, __global const uint* addend, uint addendGiven) {
    const size_t gid = get_global_id(0);
    const size_t stride = get_global_size(0);
    const size_t first = gid * lanes;
    uint ax[8], ay[8], bx[8], by[8], t[8];

    for (uint j = 0; j < lanes; ++j) {
        recode(keys + (first + j) * 32, s, stride, gid, j);
        table_point(table, 0, chunk_of(s, stride, gid, j, 0), ax, ay);
        store(s, AT(j, F_AX), stride, ax);
        store(s, AT(j, F_AY), stride, ay);
    }
    for (uint w = 1; w < WINDOWS; ++w) {
        for (uint j = 0; j < lanes; ++j) {
            table_point(table, w, chunk_of(s, stride, gid, j, w), bx, by);
            store(s, AT(j, F_BX), stride, bx);
            store(s, AT(j, F_BY), stride, by);
        }
        add_stored(s, stride, gid, lanes);
    }
    if (addendGiven) {
        // A lane that multiplied n − d holds −d·G, negated at the end: it adds −P, so that the
        // negation gives d·G + P.
        for (int i = 0; i < 8; ++i) bx[i] = addend[i];
        for (int i = 0; i < 8; ++i) by[i] = addend[8 + i];
        uint zero[8] = {0, 0, 0, 0, 0, 0, 0, 0}, negY[8];
        fe_sub(negY, zero, by);
        for (uint j = 0; j < lanes; ++j) {
            store(s, AT(j, F_BX), stride, bx);
            store(s, AT(j, F_BY), stride, (s[AT(j, F_FLAGS)] & 1u) ? negY : by);
        }
        add_stored(s, stride, gid, lanes);
    }

    for (uint j = 0; j < lanes; ++j) {
        load(ax, s, AT(j, F_AX), stride);
        load(ay, s, AT(j, F_AY), stride);
        const uint flags = s[AT(j, F_FLAGS)];
        if (flags & 1u) {  // k = n − d was multiplied: d·G is the negation
            uint zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            fe_sub(t, zero, ay);
            fe_copy(ay, t);
        }
        fe_normalize(ax);
        fe_normalize(ay);
        uchar point[64];
        for (int i = 0; i < 32; ++i) {
            point[i] = (uchar)(ax[7 - i / 4] >> (24 - 8 * (i % 4)));
            point[32 + i] = (uchar)(ay[7 - i / 4] >> (24 - 8 * (i % 4)));
        }
        uchar payload[20];
        if (hash == HASH160_OF_COMPRESSED) {
            uchar compressed[33];
            compressed[0] = (uchar)(2u | (ay[0] & 1u));
            for (int i = 0; i < 32; ++i) compressed[1 + i] = point[i];
            uchar digest[32];
            sha256_short(compressed, 33, digest);
            ripemd160_short(digest, 32, payload);
        } else {
            uchar digest[32];
            keccak256_short(point, 64, digest);
            for (int i = 0; i < 20; ++i) payload[i] = digest[12 + i];
        }

        int wanted = rangeCount == 0 || (flags & 2u);
        if (!wanted) {
            // The first range whose upper end is not below the payload, then its lower end.
            uint lo = 0, hi = rangeCount;
            while (lo < hi) {
                const uint mid = (lo + hi) / 2;
                __global const uchar* upper = ranges + (size_t)mid * 40 + 20;
                int below = 0;  // upper < payload
                for (int i = 0; i < 20; ++i)
                    if (upper[i] != payload[i]) {
                        below = upper[i] < payload[i];
                        break;
                    }
                if (below) lo = mid + 1;
                else hi = mid;
            }
            if (lo < rangeCount) {
                __global const uchar* lower = ranges + (size_t)lo * 40;
                int above = 0;  // lower > payload
                for (int i = 0; i < 20; ++i)
                    if (lower[i] != payload[i]) {
                        above = lower[i] > payload[i];
                        break;
                    }
                wanted = !above;
            }
        }
        if (wanted) {
            const uint slot = atomic_inc(outCount);
            __global uint* o = out + (size_t)slot * 7;
            o[0] = (uint)(first + j);
            o[1] = flags >> 1;
            for (int i = 0; i < 5; ++i)
                o[2 + i] = (uint)payload[4 * i] | ((uint)payload[4 * i + 1] << 8) |
                           ((uint)payload[4 * i + 2] << 16) | ((uint)payload[4 * i + 3] << 24);
        }
    }
}

/** The hashes alone, for the tests that hold them against the libraries: one message a work-item. */
__kernel void hash_messages(__global const uchar* in, uint len, uint which, __global uchar* out) {
    const size_t gid = get_global_id(0);
    uchar msg[136], digest[32];
    for (uint i = 0; i < len; ++i) msg[i] = in[gid * len + i];
    uint outLen = 32;
    if (which == 0) sha256_short(msg, len, digest);
    else if (which == 1) {
        ripemd160_short(msg, len, digest);
        outLen = 20;
    } else keccak256_short(msg, len, digest);
    for (uint i = 0; i < outLen; ++i) out[gid * 32 + i] = digest[i];
}
