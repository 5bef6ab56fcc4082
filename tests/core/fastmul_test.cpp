// SPDX-License-Identifier: MIT
// The batched fixed-base multiplier against libsecp256k1 and the key vectors, its field
// arithmetic against OpenSSL's big numbers, and the start-up check that keeps a wrong kernel out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>

#include <hwy/targets.h>
#include <openssl/bn.h>
#include <secp256k1.h>

#include "core/crypto/encoding.h"
#include "core/crypto/secure_random.h"
#include "core/fastmul/field.h"
#include "core/fastmul/fixed_base.h"
#include "fresh_process.h"
#include "kernel_faults.h"
#include "core/fastmul/vector_kernel.h"
#include "test_support.h"

using namespace orlim;
using namespace orlim::fastmul;

namespace {

using field::Fe;
using field::u64;

// ----- big numbers (OpenSSL) ------------------------------------------------------------------

struct BnDeleter {
    void operator()(BIGNUM* b) const noexcept { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

struct CtxDeleter {
    void operator()(BN_CTX* c) const noexcept { BN_CTX_free(c); }
};

Bn bnHex(const char* hex) {
    BIGNUM* b = nullptr;
    if (!BN_hex2bn(&b, hex)) throw std::runtime_error("BN_hex2bn");
    return Bn(b);
}

const char* const kPHex = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F";
const char* const kNHex = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141";
const char* const kAllOnesHex = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";

Bn bnOf(const Fe& a) {
    std::array<std::uint8_t, 32> b{};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k)
            b[static_cast<std::size_t>(8 * (3 - i) + k)] =
                static_cast<std::uint8_t>(a.n[static_cast<std::size_t>(i)] >> (56 - 8 * k));
    return Bn(BN_bin2bn(b.data(), 32, nullptr));
}

/** The 32-byte big-endian form of a non-negative number below 2^256. */
Scalar bytesOf(const BIGNUM* b) {
    Scalar s{};
    if (BN_bn2binpad(b, s.data(), 32) != 32) throw std::runtime_error("BN_bn2binpad");
    return s;
}

/** v mod n as a key; v may be negative or large. */
Scalar modN(const BIGNUM* v) {
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    Bn n = bnHex(kNHex), r(BN_new());
    BN_nnmod(r.get(), v, n.get(), ctx.get());
    return bytesOf(r.get());
}

Scalar keyOfHex(const char* hex) { return bytesOf(bnHex(hex).get()); }

// ----- reference -------------------------------------------------------------------------------

struct SecpDeleter {
    void operator()(secp256k1_context* c) const noexcept { secp256k1_context_destroy(c); }
};

/** libsecp256k1's d·G, the reference every output is held to. */
class Reference {
public:
    Reference() : ctx_(secp256k1_context_create(SECP256K1_CONTEXT_NONE)) {}

    [[nodiscard]] bool valid(const Scalar& key) const {
        return secp256k1_ec_seckey_verify(ctx_.get(), key.data()) == 1;
    }

    [[nodiscard]] Point65 publicKey(const Scalar& key) const {
        secp256k1_pubkey pub;
        if (!secp256k1_ec_pubkey_create(ctx_.get(), &pub, key.data()))
            throw std::runtime_error("reference refused the key");
        Point65 out{};
        std::size_t len = out.size();
        secp256k1_ec_pubkey_serialize(ctx_.get(), out.data(), &len, &pub, SECP256K1_EC_UNCOMPRESSED);
        return out;
    }

    /** k·G + P, through libsecp256k1's own tweak of a public key. */
    [[nodiscard]] Point65 tweaked(const Point65& p, const Scalar& key) const {
        secp256k1_pubkey pub;
        if (!secp256k1_ec_pubkey_parse(ctx_.get(), &pub, p.data(), p.size()) ||
            !secp256k1_ec_pubkey_tweak_add(ctx_.get(), &pub, key.data()))
            throw std::runtime_error("reference refused the tweak");
        Point65 out{};
        std::size_t len = out.size();
        secp256k1_ec_pubkey_serialize(ctx_.get(), out.data(), &len, &pub, SECP256K1_EC_UNCOMPRESSED);
        return out;
    }

private:
    std::unique_ptr<secp256k1_context, SecpDeleter> ctx_;
};

std::string hexOf(std::span<const std::uint8_t> bytes) { return crypto::hexEncode(bytes); }

/**
 * Multiplies `keys` with the fast path, cut into calls of the given sizes in turn so that
 * batch boundaries fall everywhere, and returns how many outputs differ from the reference.
 * Each mismatch is reported with its key.
 */
std::size_t countMismatches(BatchMultiplier& m, const Reference& ref, const std::vector<Scalar>& keys,
                            std::initializer_list<std::size_t> callSizes = {BatchMultiplier::kBatch}) {
    std::vector<Point65> out(keys.size());
    std::size_t done = 0;
    for (auto size = callSizes.begin(); done < keys.size();) {
        const std::size_t count = std::min(*size, keys.size() - done);
        m.multiply(std::span(keys).subspan(done, count), std::span(out).subspan(done, count));
        done += count;
        if (++size == callSizes.end()) size = callSizes.begin();
    }
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Point65 want = ref.publicKey(keys[i]);
        if (out[i] != want && ++mismatches <= 10)
            ADD_FAILURE() << "key " << hexOf(keys[i]) << "\n  fast " << hexOf(out[i])
                          << "\n  want " << hexOf(want);
    }
    return mismatches;
}

// ----- field ----------------------------------------------------------------------------------

/**
 * Values that stress carries and the folds of 2^256 into the low limbs: the edges around 0, p
 * and 2^256 (values in p … 2^256−1 are legal non-canonical inputs), single-limb extremes,
 * and random mixes of all-zero, all-one and p-shaped limbs.
 */
std::vector<Fe> fieldSamples() {
    constexpr u64 kOnes = ~u64{0};
    std::vector<Fe> v = {
        Fe{{0, 0, 0, 0}}, Fe{{1, 0, 0, 0}}, Fe{{2, 0, 0, 0}},
        field::kP,  // p itself, ≡ 0
        Fe{{field::kP.n[0] - 1, kOnes, kOnes, kOnes}}, Fe{{field::kP.n[0] + 1, kOnes, kOnes, kOnes}},
        Fe{{kOnes, kOnes, kOnes, kOnes}}, Fe{{kOnes - 1, kOnes, kOnes, kOnes}},
        Fe{{field::kFold - 1, 0, 0, 0}}, Fe{{field::kFold, 0, 0, 0}},
        Fe{{kOnes, 0, 0, 0}}, Fe{{0, 0, 0, u64{1} << 63}}, Fe{{0, 0, 0, kOnes}},
        Fe{{kOnes, kOnes, kOnes, 0}}, Fe{{0, 1, 0, 0}}, Fe{{0, 0, 1, 0}}, Fe{{0, 0, 0, 1}},
        Fe{{0x59F2815B16F81798ULL, 0x029BFCDB2DCE28D9ULL, 0x55A06295CE870B07ULL, 0x79BE667EF9DCBBACULL}},
    };
    std::mt19937_64 rng(20240611);
    const u64 shapes[] = {0, 1, kOnes, kOnes - 1, field::kP.n[0], field::kFold, u64{1} << 63};
    for (int i = 0; i < 400; ++i) {
        Fe f;
        for (auto& limb : f.n) limb = (rng() & 1) ? rng() : shapes[rng() % std::size(shapes)];
        v.push_back(f);
    }
    return v;
}

template <class Ops>
class FieldTest : public ::testing::Test {};
using FieldKernels = ::testing::Types<field::Portable, field::Adx>;
TYPED_TEST_SUITE(FieldTest, FieldKernels);

// Every operation on every pair of samples, compared modulo p with OpenSSL.
TYPED_TEST(FieldTest, AgreesWithBigNumbersOnCarryEdges) {
    using Ops = TypeParam;
    if (std::is_same_v<Ops, field::Adx> && !field::adxSupported())
        GTEST_SKIP() << "no BMI2/ADX on this processor";
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    const Bn p = bnHex(kPHex);
    const auto samples = fieldSamples();
    std::vector<Bn> big;
    for (const Fe& s : samples) big.push_back(bnOf(s));

    Bn want(BN_new());
    auto expectEq = [&](const Fe& got, const BIGNUM* expected, const char* op, std::size_t i, std::size_t j) {
        // Results may be non-canonical but must stay below 2^256 and be ≡ the expected value.
        Bn g = bnOf(got), reduced(BN_new());
        BN_nnmod(reduced.get(), g.get(), p.get(), ctx.get());
        const Bn canonical = bnOf(field::normalize(got));
        if (BN_cmp(reduced.get(), expected) != 0 || BN_cmp(canonical.get(), expected) != 0)
            ADD_FAILURE() << op << " of samples " << i << ", " << j;
    };
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Fe& a = samples[i];
        BN_mod_sqr(want.get(), big[i].get(), p.get(), ctx.get());
        expectEq(Ops::sqr(a), want.get(), "sqr", i, i);
        BN_nnmod(want.get(), big[i].get(), p.get(), ctx.get());
        expectEq(a, want.get(), "normalize", i, i);
        EXPECT_EQ(field::isZeroMask(a) != 0, BN_is_zero(want.get()) == 1) << "sample " << i;
        if (!BN_is_zero(want.get())) {
            BN_mod_inverse(want.get(), big[i].get(), p.get(), ctx.get());
            expectEq(field::inv<Ops>(a), want.get(), "inv", i, i);
        }
        BN_mod_sub(want.get(), p.get(), big[i].get(), p.get(), ctx.get());
        expectEq(field::neg(a), want.get(), "neg", i, i);
        for (std::size_t j = 0; j < samples.size(); j += (j < 24 ? 1 : 7)) {
            const Fe& b = samples[j];
            BN_mod_mul(want.get(), big[i].get(), big[j].get(), p.get(), ctx.get());
            expectEq(Ops::mul(a, b), want.get(), "mul", i, j);
            BN_mod_add(want.get(), big[i].get(), big[j].get(), p.get(), ctx.get());
            expectEq(field::add(a, b), want.get(), "add", i, j);
            BN_mod_sub(want.get(), big[i].get(), big[j].get(), p.get(), ctx.get());
            expectEq(field::sub(a, b), want.get(), "sub", i, j);
        }
    }
}

/**
 * The path a product takes through the reduction both kernels share: t = L + H·2^256 becomes
 * V = L + H·kFold, whose part above 2^256 (`top`, below 2^35) is folded once more; top·kFold
 * may spill out of the lowest limb (`topCarries`: top within 977 of a multiple of 2^32), that
 * fold may carry past 2^256 (`wraps`), and the wrap's own kFold may then carry out of the
 * lowest limb (`wrapCarries`). Random operands almost never reach these carries.
 */
struct FoldPath {
    u64 top = 0;
    bool topCarries = false;
    bool wraps = false;
    bool wrapCarries = false;
};

FoldPath foldPath(const BIGNUM* product, BN_CTX* ctx) {
    Bn low(BN_dup(product)), high(BN_new()), v(BN_new()), fold(BN_new()), t(BN_new());
    BN_mask_bits(low.get(), 256);
    BN_rshift(high.get(), product, 256);
    BN_set_word(fold.get(), field::kFold);
    BN_mul(v.get(), high.get(), fold.get(), ctx);
    BN_add(v.get(), v.get(), low.get());
    FoldPath path;
    BN_rshift(t.get(), v.get(), 256);
    path.top = BN_get_word(t.get());
    const field::u128 topFold = (field::u128{path.top} << 32 & ~u64{0}) + field::u128{path.top} * 977;
    path.topCarries = (topFold >> 64) != 0;
    BN_mask_bits(v.get(), 256);
    BN_set_word(t.get(), path.top);
    BN_mul(t.get(), t.get(), fold.get(), ctx);
    BN_add(v.get(), v.get(), t.get());
    path.wraps = BN_num_bits(v.get()) > 256;
    if (path.wraps) {
        BN_mask_bits(v.get(), 64);
        path.wrapCarries = field::u128{BN_get_word(v.get())} + field::kFold > ~u64{0};
    }
    return path;
}

// Operands built so that the reduction's rare carries happen: the second fold carrying out of
// its limb, and the last wrap carrying out of the lowest limb, for products and squares.
TYPED_TEST(FieldTest, ReductionCarriesThatRandomOperandsMiss) {
    using Ops = TypeParam;
    if (std::is_same_v<Ops, field::Adx> && !field::adxSupported())
        GTEST_SKIP() << "no BMI2/ADX on this processor";
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    const Bn p = bnHex(kPHex), allOnes = bnHex(kAllOnesHex);
    Bn fold(BN_new()), two256(BN_new());
    BN_set_word(fold.get(), field::kFold);
    BN_one(two256.get());
    BN_lshift(two256.get(), two256.get(), 256);
    auto feOf = [](const BIGNUM* b) { return field::fromBytes(std::span<const std::uint8_t, 32>(bytesOf(b))); };

    std::vector<std::pair<Bn, Bn>> pairs;  // b empty for a square
    // (2^256 − 1)·b = (b − 1)·2^256 + (2^256 − b): top is T for the least b with
    // b·(kFold − 1) − kFold ≥ (T − 1)·2^256. T within 977 of 2^32 makes top·2^32 + top·977
    // carry.
    for (const u64 t : {0xFFFFFFFFULL, 0xFFFFFFFEULL, 0xFFFFFF00ULL, 0xFFFFFC40ULL}) {
        Bn b(BN_new()), rem(BN_new()), divisor(BN_new());
        BN_set_word(b.get(), t - 1);
        BN_lshift(b.get(), b.get(), 256);
        BN_add(b.get(), b.get(), fold.get());
        BN_set_word(divisor.get(), field::kFold - 1);
        BN_div(b.get(), rem.get(), b.get(), divisor.get(), ctx.get());
        if (!BN_is_zero(rem.get())) BN_add_word(b.get(), 1);
        pairs.emplace_back(Bn(BN_dup(allOnes.get())), std::move(b));
    }
    // The square of 2^256 − x, its top falling as x grows: the least x whose top is at most T.
    for (const u64 t : {0xFFFFFFFFULL, 0xFFFFFE00ULL}) {
        Bn lo(BN_new()), hi(BN_new()), mid(BN_new()), a(BN_new()), sq(BN_new());
        BN_one(lo.get());
        BN_one(hi.get());
        BN_lshift(hi.get(), hi.get(), 255);
        while (BN_cmp(lo.get(), hi.get()) < 0) {
            BN_add(mid.get(), lo.get(), hi.get());
            BN_rshift1(mid.get(), mid.get());
            BN_sub(a.get(), two256.get(), mid.get());
            BN_sqr(sq.get(), a.get(), ctx.get());
            if (foldPath(sq.get(), ctx.get()).top <= t)
                BN_copy(hi.get(), mid.get());
            else
                BN_add(lo.get(), mid.get(), BN_value_one());
        }
        BN_sub(a.get(), two256.get(), lo.get());
        pairs.emplace_back(std::move(a), Bn());
    }
    // Operands ≡ ±u and ±v with u·v = 2^64 + 2^32 − k(k+1), u = 2^32 + k + 1, v = 2^32 − k:
    // as p ± u and p ± v their product lies just below 2^512, so its reduction passes p once,
    // and the wrap leaves u·v − kFold, whose lowest limb carries when kFold is added back.
    for (const u64 k : {0ULL, 1ULL, 500ULL, 975ULL}) {
        for (const bool above : {true, false}) {
            Bn a(BN_dup(p.get())), b(BN_dup(p.get()));
            const u64 u = (u64{1} << 32) + k + 1, v = (u64{1} << 32) - k;
            if (above) {
                BN_add_word(a.get(), u);
                BN_add_word(b.get(), v);
            } else {
                BN_sub_word(a.get(), u);
                BN_sub_word(b.get(), v);
            }
            if (k == 0) {  // and squares of p ± 2^32, ≡ 2^64
                Bn c(BN_dup(p.get()));
                if (above)
                    BN_add_word(c.get(), u64{1} << 32);
                else
                    BN_sub_word(c.get(), u64{1} << 32);
                pairs.emplace_back(std::move(c), Bn());
            }
            pairs.emplace_back(std::move(a), std::move(b));
        }
    }

    std::size_t topCarries = 0, wrapCarries = 0;
    Bn want(BN_new()), prod(BN_new()), got(BN_new());
    for (const auto& [a, b] : pairs) {
        const BIGNUM* second = b ? b.get() : a.get();
        BN_mul(prod.get(), a.get(), second, ctx.get());
        const FoldPath path = foldPath(prod.get(), ctx.get());
        topCarries += path.topCarries;
        wrapCarries += path.wraps && path.wrapCarries;
        BN_mod_mul(want.get(), a.get(), second, p.get(), ctx.get());
        const Fe result = b ? Ops::mul(feOf(a.get()), feOf(b.get())) : Ops::sqr(feOf(a.get()));
        got.reset(bnOf(field::normalize(result)).release());
        EXPECT_EQ(BN_cmp(got.get(), want.get()), 0) << (b ? "mul " : "sqr ") << BN_bn2hex(a.get());
        if (b) {  // and the other way round
            got.reset(bnOf(field::normalize(Ops::mul(feOf(b.get()), feOf(a.get())))).release());
            EXPECT_EQ(BN_cmp(got.get(), want.get()), 0) << "mul " << BN_bn2hex(b.get());
        }
    }
    // The operands are only worth their place while they reach the carries they are built for.
    EXPECT_EQ(topCarries, 6u);
    EXPECT_EQ(wrapCarries, 10u);
}

// ----- the table --------------------------------------------------------------------------------

// Entries are (2·index + 1)·2^(w·window)·G; a sample of every window, first and last included,
// against libsecp256k1. The table is built in sequential runs, so a wrong step would also show
// in every later sampled entry.
class FixedBaseTableTest : public ::testing::TestWithParam<Kernel> {};

TEST_P(FixedBaseTableTest, EntriesAreOddMultiplesOfWindowBases) {
    if (!kernelSupported(GetParam()))
        GTEST_SKIP() << "this processor cannot run the " << fastmul::kernelName(GetParam()) << " kernel";
    const FixedBaseTable table(GetParam());
    const Reference ref;
    std::size_t wrong = 0;
    for (std::size_t window = 0; window < FixedBaseTable::kWindows; ++window) {
        for (std::size_t index = 0; index < FixedBaseTable::kPointsPerWindow;
             index += (index < 4 ? 1 : 61)) {
            for (const std::size_t at : {index, FixedBaseTable::kPointsPerWindow - 1 - index}) {
                Bn v(BN_new());
                BN_set_word(v.get(), 2 * at + 1);
                BN_lshift(v.get(), v.get(), static_cast<int>(FixedBaseTable::kWindowBits * window));
                if (table.entry(window, at) != ref.publicKey(modN(v.get())) && ++wrong <= 10)
                    ADD_FAILURE() << "window " << window << " index " << at;
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_THROW((void)table.entry(FixedBaseTable::kWindows, 0), std::out_of_range);
    EXPECT_TRUE(table.matchesLibsecp256k1());
}

std::string testName(const ::testing::TestParamInfo<Kernel>& info) {
    return std::string(fastmul::kernelName(info.param));
}
INSTANTIATE_TEST_SUITE_P(Kernels, FixedBaseTableTest, ::testing::ValuesIn(fastmul::kKernels), testName);

// ----- the multiplier ---------------------------------------------------------------------------

/** Every multiplier test runs once per kernel; one this processor lacks is skipped. */
class BatchMultiplierTest : public ::testing::TestWithParam<Kernel> {
protected:
    void SetUp() override {
        if (!kernelSupported(GetParam()))
            GTEST_SKIP() << "this processor cannot run the " << fastmul::kernelName(GetParam()) << " kernel";
        mulPtr_ = std::make_unique<BatchMultiplier>(FixedBaseTable::shared(), GetParam());
        ASSERT_EQ(mulPtr_->kernel(), GetParam());
    }

    Reference ref_;
    std::unique_ptr<BatchMultiplier> mulPtr_;
    BatchMultiplier& mul() { return *mulPtr_; }
};
INSTANTIATE_TEST_SUITE_P(Kernels, BatchMultiplierTest, ::testing::ValuesIn(fastmul::kKernels), testName);

// The compressed keys of tests/data/keys.tsv were computed outside this code base.
TEST_P(BatchMultiplierTest, KeyVectors) {
    const auto rows = test::loadKeyVectors();
    ASSERT_EQ(rows.size(), 60u);
    std::vector<Scalar> keys;
    for (const auto& v : rows) keys.push_back(keyOfHex(v.keyHex.c_str()));
    std::vector<Point65> out(keys.size());
    mul().multiply(keys, out);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::array<std::uint8_t, 33> compressed{};
        compressed[0] = static_cast<std::uint8_t>(0x02 | (out[i][64] & 1));
        std::memcpy(compressed.data() + 1, out[i].data() + 1, 32);
        EXPECT_EQ(hexOf(compressed), rows[i].compressedPubkeyHex) << rows[i].keyHex;
        EXPECT_EQ(out[i], ref_.publicKey(keys[i])) << rows[i].keyHex;
    }
}

/** Scalars at the edges of the range, of the binary form and of the window layout. */
std::vector<Scalar> edgeScalars(const Reference& ref) {
    constexpr unsigned kW = FixedBaseTable::kWindowBits;
    constexpr unsigned kM = FixedBaseTable::kWindows;
    std::vector<Bn> values;
    auto word = [](long long v) {
        Bn b(BN_new());
        BN_set_word(b.get(), static_cast<BN_ULONG>(v < 0 ? -v : v));
        BN_set_negative(b.get(), v < 0);
        return b;
    };
    const Bn n = bnHex(kNHex);
    for (int i = 1; i <= 1000; ++i) {
        values.push_back(word(i));
        values.push_back(word(-i));  // n − i
    }
    for (int k = 1; k < 256; ++k)
        for (int delta : {-1, 1}) {
            Bn b(BN_new());
            BN_one(b.get());
            BN_lshift(b.get(), b.get(), k);
            BN_add(b.get(), b.get(), word(delta).get());
            values.push_back(std::move(b));
        }
    // Keys whose raw bits have one window of all zeros or all ones, on zero, one and random
    // backgrounds.
    std::mt19937_64 rng(7);
    for (unsigned i = 0; i < kM; ++i) {
        for (int background = 0; background < 3; ++background) {
            for (bool ones : {false, true}) {
                Bn b(BN_new());
                if (background == 0) BN_zero(b.get());
                if (background == 1) BN_copy(b.get(), bnHex(kAllOnesHex).get());
                if (background == 2) BN_rand_range(b.get(), n.get());
                for (unsigned bit = kW * i; bit < std::min(kW * (i + 1), 256u); ++bit)
                    if (ones)
                        BN_set_bit(b.get(), static_cast<int>(bit));
                    else
                        BN_clear_bit(b.get(), static_cast<int>(bit));
                values.push_back(std::move(b));
            }
        }
    }
    // Scalars built from odd signed digits at their extremes, ±1 and ±(2^w − 1): the boundaries
    // of the recoding that the table lookup uses, whatever the key's parity.
    const long long big = (1LL << kW) - 1;
    const std::vector<std::function<long long(unsigned)>> patterns = {
        [](unsigned) { return 1LL; }, [](unsigned) { return -1LL; },
        [big](unsigned) { return big; }, [big](unsigned) { return -big; },
        [](unsigned i) { return i % 2 ? 1LL : -1LL; }, [big](unsigned i) { return i % 2 ? big : -big; },
        [big](unsigned i) { return i % 2 ? 1LL : -big; }, [big](unsigned i) { return i % 3 ? -1LL : big; },
    };
    for (const auto& digit : patterns) {
        Bn sum(BN_new());
        BN_zero(sum.get());
        for (unsigned i = kM; i-- > 0;) {
            BN_lshift(sum.get(), sum.get(), static_cast<int>(kW));
            BN_add(sum.get(), sum.get(), word(digit(i)).get());
        }
        values.push_back(std::move(sum));
    }
    for (const char* hex : {"7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF5D576E7357A4501DDFE92F46681B20A0",  // (n−1)/2
                            "7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF5D576E7357A4501DDFE92F46681B20A1",
                            "5555555555555555555555555555555555555555555555555555555555555555",
                            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                            "0101010101010101010101010101010101010101010101010101010101010101"})
        values.push_back(bnHex(hex));

    std::vector<Scalar> keys;
    for (const Bn& v : values) {
        const Scalar k = modN(v.get());
        if (ref.valid(k)) keys.push_back(k);
    }
    return keys;
}

TEST_P(BatchMultiplierTest, EdgeScalars) {
    const auto keys = edgeScalars(ref_);
    ASSERT_GT(keys.size(), 2500u);
    EXPECT_EQ(countMismatches(mul(), ref_, keys, {BatchMultiplier::kBatch, 1, 7}), 0u);
}

// The only valid scalars for which an addition meets the accumulator's own point: with odd
// digits, the sum of the lower windows is T − n just where the top window's point T is
// 2^256 − 2^s (s = w·(windows − 1)), i.e. d = 2T − n, and its even partner n − d. Placed among
// random keys they must take the fallback and leave every other key of the batch correct.
TEST_P(BatchMultiplierTest, ExceptionalAdditionsFallBackAndSpareTheBatch) {
    const int s = static_cast<int>(FixedBaseTable::kWindowBits * (FixedBaseTable::kWindows - 1));
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    const Bn n = bnHex(kNHex);
    Bn t(BN_new()), low(BN_new());
    BN_one(t.get());
    BN_lshift(t.get(), t.get(), 256);
    BN_one(low.get());
    BN_lshift(low.get(), low.get(), s);
    BN_sub(t.get(), t.get(), low.get());
    Bn d(BN_new());
    BN_lshift1(d.get(), t.get());
    BN_sub(d.get(), d.get(), n.get());
    Bn partner(BN_new());
    BN_sub(partner.get(), n.get(), d.get());
    const Scalar odd = bytesOf(d.get());
    const Scalar even = bytesOf(partner.get());
    ASSERT_TRUE(ref_.valid(odd));
    ASSERT_TRUE(ref_.valid(even));

    std::vector<Scalar> keys(300);
    for (auto& k : keys) crypto::fillRandom(k);  // invalid with probability ~2^-128
    keys[0] = odd;
    keys[100] = even;
    keys[255] = odd;  // last lane of the first batch
    EXPECT_EQ(countMismatches(mul(), ref_, keys), 0u);
    EXPECT_EQ(mul().fallbacks(), 3u);

    for (const Scalar& k : {odd, even}) {
        Point65 one{};
        mul().multiply(std::span(&k, 1), std::span(&one, 1));
        EXPECT_EQ(one, ref_.publicKey(k));
    }
    EXPECT_EQ(mul().fallbacks(), 5u);
}

// Keys outside 1 … n−1 are refused; the multiplier stays usable afterwards.
TEST_P(BatchMultiplierTest, RefusesInvalidKeysAndMismatchedSpans) {
    const Scalar good = keyOfHex("2");
    for (const char* hex : {"0", kNHex, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364142",
                            kAllOnesHex}) {
        const std::vector<Scalar> keys = {good, keyOfHex(hex), good};
        std::vector<Point65> out(keys.size());
        EXPECT_THROW(mul().multiply(keys, out), std::invalid_argument) << hex;
    }
    std::vector<Point65> tooShort(1);
    const std::vector<Scalar> two = {good, good};
    EXPECT_THROW(mul().multiply(two, tooShort), std::invalid_argument);
    EXPECT_EQ(countMismatches(mul(), ref_, {good}), 0u);
}

// Random keys from the operating system, and from a seeded generator whose seed is printed so
// a failure can be replayed (ORLIM_FASTMUL_SEED=…), in calls of many sizes.
TEST_P(BatchMultiplierTest, RandomKeys) {
    constexpr std::size_t kCount = 10000;
    std::vector<Scalar> keys(kCount);
    for (auto& k : keys) crypto::fillRandom(k);
    std::erase_if(keys, [&](const Scalar& k) { return !ref_.valid(k); });
    EXPECT_EQ(countMismatches(mul(), ref_, keys, {BatchMultiplier::kBatch, 1, 2, 255, 257, 1000}), 0u);

    std::uint64_t seed = std::random_device{}();
    if (const char* env = std::getenv("ORLIM_FASTMUL_SEED")) seed = std::strtoull(env, nullptr, 10);
    std::printf("fastmul seeded keys: ORLIM_FASTMUL_SEED=%llu\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 rng(seed);
    for (auto& k : keys)
        do {
            for (auto& byte : k) byte = static_cast<std::uint8_t>(rng());
        } while (!ref_.valid(k));
    EXPECT_EQ(countMismatches(mul(), ref_, keys), 0u) << "ORLIM_FASTMUL_SEED=" << seed;
    EXPECT_EQ(mul().fallbacks(), 0u);
}

// With an addend P every output is k·G + P, for keys of either parity (the accumulator is
// negated for even ones) and at the edges. A key whose product is P itself makes the last
// addition a doubling and must fall back; the one whose product is −P has no point at all.
TEST_P(BatchMultiplierTest, AddendGivesTheTweakedPoint) {
    std::vector<Scalar> keys = edgeScalars(ref_);
    keys.resize(1000);
    for (std::size_t i = 0; i < 1000; ++i) {
        Scalar k;
        do crypto::fillRandom(k);
        while (!ref_.valid(k));
        keys.push_back(k);
    }
    const Scalar secret = keys[1500];
    const Point65 p = ref_.publicKey(secret);
    keys[700] = secret;  // k·G = P here and at 1500: the addition is a doubling
    // A few edge scalars meet the accumulator within the windows already, without an addend.
    std::vector<Point65> out(keys.size());
    mul().multiply(keys, out);
    const std::uint64_t withoutAddend = mul().fallbacks();
    mul().setAddend(p);
    mul().multiply(keys, out);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (out[i] != ref_.tweaked(p, keys[i]) && ++mismatches <= 5) ADD_FAILURE() << "key " << hexOf(keys[i]);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(mul().fallbacks(), 2 * withoutAddend + 2);

    Bn negated(BN_new());
    BN_sub(negated.get(), bnHex(kNHex).get(), bnHex(hexOf(secret).c_str()).get());
    const std::vector<Scalar> cancelling = {keys[0], bytesOf(negated.get())};
    std::vector<Point65> two(2);
    EXPECT_THROW(mul().multiply(cancelling, two), std::runtime_error);
    // and the multiplier goes on afterwards
    mul().multiply(std::span(keys).first(2), two);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(two[i], ref_.tweaked(p, keys[i]));
}

// Only a point on the curve, in the uncompressed encoding, is taken as an addend.
TEST_P(BatchMultiplierTest, AddendMustBeAPointOnTheCurve) {
    Point65 g = ref_.publicKey(keyOfHex("1"));
    const Point65 good = g;
    Point65 offCurve = g;
    offCurve[64] ^= 1;
    Point65 compressedTag = g;
    compressedTag[0] = 0x02;
    Point65 xAboveP = g;
    std::fill(xAboveP.begin() + 1, xAboveP.begin() + 33, 0xFF);
    for (const Point65& bad : {offCurve, compressedTag, xAboveP, Point65{}})
        EXPECT_THROW(mul().setAddend(bad), std::invalid_argument) << hexOf(bad);
    // A refused addend leaves the multiplier as it was: plain products.
    EXPECT_EQ(countMismatches(mul(), ref_, {keyOfHex("3")}), 0u);
    mul().setAddend(good);
    Point65 out{};
    const Scalar two = keyOfHex("2");
    mul().multiply(std::span(&two, 1), std::span(&out, 1));
    EXPECT_EQ(out, ref_.publicKey(keyOfHex("3")));
}

// The vector kernel on each SIMD target in turn, not only the widest this processor has: a
// target is forced through Highway's mock of the processor's abilities, and one the processor
// lacks is skipped.
class VectorTargetTest : public ::testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override {
        if (!(HWY_TARGETS & GetParam())) GTEST_SKIP() << hwy::TargetName(GetParam()) << " is not built";
        if (!(hwy::SupportedTargets() & GetParam()))
            GTEST_SKIP() << "this processor cannot run " << hwy::TargetName(GetParam());
        hwy::SetSupportedTargetsForTest(GetParam());
    }
    void TearDown() override { hwy::SetSupportedTargetsForTest(0); }
    Reference ref_;
};

TEST_P(VectorTargetTest, AgreesWithLibsecp256k1) {
    ASSERT_EQ(fastmul::vector::targetName(), hwy::TargetName(GetParam()));
    BatchMultiplier m(FixedBaseTable::shared(), Kernel::vector);
    std::vector<Scalar> keys = edgeScalars(ref_);
    for (std::size_t i = 0; i < 2000; ++i) {
        Scalar k;
        do crypto::fillRandom(k);
        while (!ref_.valid(k));
        keys.push_back(k);
    }
    // Calls whose sizes leave every number of keys in the last register.
    EXPECT_EQ(countMismatches(m, ref_, keys, {BatchMultiplier::kBatch, 1, 2, 3, 5, 7, 9, 15, 17, 255}), 0u);
}

std::string targetTestName(const ::testing::TestParamInfo<std::int64_t>& info) {
    return hwy::TargetName(info.param);
}
INSTANTIATE_TEST_SUITE_P(Targets, VectorTargetTest,
                         ::testing::Values(HWY_SSE4, HWY_AVX2, HWY_AVX3, HWY_AVX3_DL), targetTestName);

// Workers share the one table; the first of them builds it while the others wait.
TEST(SharedTableTest, ServesConcurrentMultipliers) {
    std::array<std::size_t, 2> mismatches{};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&mismatches, t] {
            BatchMultiplier m;
            const Reference ref;
            std::vector<Scalar> keys(600);
            for (auto& k : keys) crypto::fillRandom(k);
            std::erase_if(keys, [&](const Scalar& k) { return !ref.valid(k); });
            mismatches[t] = countMismatches(m, ref, keys);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches[0] + mismatches[1], 0u);
}

// ----- the start-up check -----------------------------------------------------------------------

std::string kernelText(Kernel k) { return std::string(fastmul::kernelName(k)); }

/** Every kernel of the list that this processor runs passes; one it lacks is skipped. */
class KernelCheckTest : public ::testing::TestWithParam<Kernel> {
protected:
    void SetUp() override {
        if (!kernelSupported(GetParam()))
            GTEST_SKIP() << "this processor cannot run the " << kernelText(GetParam()) << " kernel, so it is not checked";
    }
};
INSTANTIATE_TEST_SUITE_P(Kernels, KernelCheckTest, ::testing::ValuesIn(fastmul::kKernels), testName);

TEST_P(KernelCheckTest, ACorrectKernelPasses) {
    EXPECT_TRUE(kernelPassesCheck(GetParam()));
    EXPECT_TRUE(checkKernelNow(GetParam()));  // fresh random keys again
    EXPECT_TRUE(FixedBaseTable::shared().matchesLibsecp256k1());
}

// One wrong bit in one point of each batch, in d·G or only in P + d·G, or a table whose points
// go wrong a third of the way through one window: each fails the kernel's check, and the
// kernel passes again once it is right.
TEST_P(KernelCheckTest, EachWrongPartOfAKernelFailsItsCheck) {
    const Kernel k = GetParam();
    for (const test::KernelFault fault : {test::KernelFault::product, test::KernelFault::addend}) {
        SCOPED_TRACE(static_cast<int>(fault));
        const test::ScopedKernelFault wrong(k, fault);
        EXPECT_FALSE(checkKernelNow(k));
        for (Kernel other : test::supportedKernels()) {
            if (other != k) {
                EXPECT_TRUE(checkKernelNow(other)) << kernelText(other);
            }
        }
    }
    EXPECT_TRUE(checkKernelNow(k));
    {
        const test::ScopedKernelFault wrong(k, test::KernelFault::table);
        EXPECT_FALSE(FixedBaseTable(k).matchesLibsecp256k1());
    }
}

/** What differs between `m`'s products, plain and with an addend, and libsecp256k1's. */
std::string wrongProducts(BatchMultiplier& m) {
    const Reference ref;
    std::vector<Scalar> keys(600);
    for (auto& k : keys)
        do crypto::fillRandom(k);
        while (!ref.valid(k));
    std::vector<Point65> out(keys.size());
    m.multiply(keys, out);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) wrong += out[i] != ref.publicKey(keys[i]);
    const Point65 p = ref.publicKey(keys[0]);
    m.setAddend(p);
    m.multiply(std::span(keys).subspan(1), std::span(out).subspan(1));
    for (std::size_t i = 1; i < keys.size(); ++i) wrong += out[i] != ref.tweaked(p, keys[i]);
    return wrong ? std::to_string(wrong) + " wrong products\n" : "";
}

// In a new process, the first multiplier of a kernel checks it, and nothing after that does:
// not another multiplier, not another thread, not a second question.
TEST(KernelCheckDeathTest, RunsOncePerKernelAndProcess) {
    for (const Kernel k : test::supportedKernels()) {
        SCOPED_TRACE(kernelText(k));
        test::expectInFreshProcess([k] {
            std::string failures;
            (void)FixedBaseTable::shared();
            if (test::batchesBy(k) != 0) failures += "batches before the check\n";
            { BatchMultiplier first(FixedBaseTable::shared(), k); }
            const std::uint64_t checkBatches = test::batchesBy(k);
            if (checkBatches != 2) failures += "the check took " + std::to_string(checkBatches) + " batches, not 2\n";
            std::vector<std::thread> threads;
            for (int t = 0; t < 2; ++t)
                threads.emplace_back([k] {
                    BatchMultiplier m(FixedBaseTable::shared(), k);
                    (void)kernelPassesCheck(k);
                });
            for (auto& th : threads) th.join();
            if (!kernelPassesCheck(k)) failures += "the kernel failed\n";
            if (test::batchesBy(k) != checkBatches) failures += "checked again\n";
            return failures;
        });
    }
}

// A kernel made wrong in its table, its d·G or its P + d·G, in a new process: it fails its
// check, is never used after it (no batch of its own), and asking for it by name is an error;
// `automatic` takes the next kernel that passes, whose products are right, or refuses when
// there is none. Only the fastest kernel's table is built unless it is wrong, so only its table
// is made wrong.
TEST(KernelCheckDeathTest, AWrongKernelIsNeverUsed) {
    for (const Kernel k : test::supportedKernels())
        for (const test::KernelFault fault : {test::KernelFault::table, test::KernelFault::product, test::KernelFault::addend}) {
            if (fault == test::KernelFault::table && k != test::supportedKernels().front()) continue;
            SCOPED_TRACE(kernelText(k) + " fault " + std::to_string(static_cast<int>(fault)));
            test::expectInFreshProcess([k, fault] {
                test::makeKernelWrong(k, fault);
                std::string failures;
                if (kernelPassesCheck(k)) failures += "the wrong kernel passed\n";
                std::optional<Kernel> next;
                for (const Kernel other : test::supportedKernels()) {
                    if (other == k) continue;
                    if (!kernelPassesCheck(other)) failures += kernelText(other) + " failed\n";
                    if (!next) next = other;
                }
                const std::uint64_t wrongBatches = test::batchesBy(k);
                try {
                    BatchMultiplier named(FixedBaseTable::shared(), k);
                    failures += "the wrong kernel was given by name\n";
                } catch (const KernelCheckFailed&) {
                }
                try {
                    BatchMultiplier m;
                    if (!next) failures += "automatic found a kernel where none passes\n";
                    if (m.kernel() != next) failures += "automatic took " + kernelText(m.kernel()) + "\n";
                    failures += wrongProducts(m);
                } catch (const KernelCheckFailed&) {
                    if (next) failures += "automatic refused\n";
                }
                if (test::batchesBy(k) != wrongBatches) failures += "the wrong kernel computed keys\n";
                return failures;
            });
        }
}

// With every kernel wrong, no key comes from this code: the shared table, `automatic` and every
// kernel by name refuse.
TEST(KernelCheckDeathTest, NoKernelWhenEveryOneIsWrong) {
    for (const test::KernelFault fault : {test::KernelFault::table, test::KernelFault::product}) {
        SCOPED_TRACE(static_cast<int>(fault));
        test::expectInFreshProcess([fault] {
            for (const Kernel k : test::supportedKernels()) test::makeKernelWrong(k, fault);
            std::string failures;
            try {
                (void)automaticKernel();
                failures += "automatic found a kernel\n";
            } catch (const KernelCheckFailed&) {
            }
            try {
                BatchMultiplier m;
                failures += "a multiplier was made\n";
            } catch (const KernelCheckFailed&) {
            }
            for (const Kernel k : test::supportedKernels())
                if (kernelPassesCheck(k)) failures += kernelText(k) + " passed\n";
            const bool tableRefused = fault == test::KernelFault::table;
            try {
                (void)FixedBaseTable::shared();
                if (tableRefused) failures += "a wrong table was shared\n";
            } catch (const KernelCheckFailed&) {
                if (!tableRefused) failures += "a right table was refused\n";
            }
            return failures;
        });
    }
}

}  // namespace
