// SPDX-License-Identifier: MIT
// Cost of one key on one thread, whole and by step: draw, d·G, hashes, encodings; and of
// encrypting one key under a passphrase, as an export does.
#include <benchmark/benchmark.h>

#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"
#include "core/crypto/hashes.h"
#include "core/crypto/key_encryption.h"
#include "core/crypto/secure_random.h"

using namespace orlim;
using namespace orlim::crypto;

namespace {

// Called before the timed loop, so the benchmarks that need a valid key do not count the cost of
// drawing it.
PrivateKey sampleKey() {
    PrivateKey k{};
    drawPrivateKey(k);
    return k;
}

// One key per iteration, so the iteration count is also the item count and the report shows keys
// per second. DoNotOptimize keeps the compiler from dropping a result that nobody reads.
void keysPerSecond(benchmark::State& state, Network n) {
    for (auto _ : state) benchmark::DoNotOptimize(generate(n));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(keysPerSecond, btc, Network::btc);
BENCHMARK_CAPTURE(keysPerSecond, eth, Network::eth);
BENCHMARK_CAPTURE(keysPerSecond, tron, Network::tron);

void randomDraw32(benchmark::State& state) {
    PrivateKey k{};
    for (auto _ : state) {
        fillRandom(k);
        benchmark::DoNotOptimize(k);
    }
}
BENCHMARK(randomDraw32);

// Fills the same buffer as randomDraw32 with one call per byte, so the gap between the two figures
// is the overhead of the extra calls.
void randomDraw32OneBytePerCall(benchmark::State& state) {
    PrivateKey k{};
    for (auto _ : state) {
        for (auto& b : k) fillRandom(std::span(&b, 1));
        benchmark::DoNotOptimize(k);
    }
}
BENCHMARK(randomDraw32OneBytePerCall);

void pointMultiplyAndSerialise(benchmark::State& state) {
    const PrivateKey k = sampleKey();
    for (auto _ : state) benchmark::DoNotOptimize(publicKey(k));
}
BENCHMARK(pointMultiplyAndSerialise);

void hash160Of33Bytes(benchmark::State& state) {
    // Zeros do here, since the work of the hash depends on the input's length and not on its
    // content.
    std::array<std::uint8_t, 33> in{};
    for (auto _ : state) benchmark::DoNotOptimize(hash160(in));
}
BENCHMARK(hash160Of33Bytes);

void sha256dOf21Bytes(benchmark::State& state) {
    std::array<std::uint8_t, 21> in{};
    for (auto _ : state) benchmark::DoNotOptimize(sha256d(in));
}
BENCHMARK(sha256dOf21Bytes);

void keccakOf64Bytes(benchmark::State& state) {
    // Built once outside the loop and reused, so only the hashing is timed.
    Keccak256 k;
    std::array<std::uint8_t, 64> in{};
    for (auto _ : state) benchmark::DoNotOptimize(k(in));
}
BENCHMARK(keccakOf64Bytes);

void base58Of25Bytes(benchmark::State& state) {
    std::array<std::uint8_t, 25> in{};
    // Base58 writes each leading zero byte as a plain '1', so an all-zero input would skip the
    // base conversion that this is meant to time.
    in.fill(0xa5);
    char out[64];
    for (auto _ : state) benchmark::DoNotOptimize(base58Encode(in, out));
}
BENCHMARK(base58Of25Bytes);

void eip55Of20Bytes(benchmark::State& state) {
    Keccak256 k;
    std::array<std::uint8_t, 20> in{};
    // Every byte gives the digits 5 and a, so 20 of the 40 characters are letters whose case has
    // to be taken from the hash.
    in.fill(0x5a);
    char out[40];
    for (auto _ : state) {
        eip55Encode(k, in, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(eip55Of20Bytes);

void textsFromPoint(benchmark::State& state, Network n) {
    const PrivateKey k = sampleKey();
    // The multiplication is done beforehand, which leaves only the work from point to texts in the
    // loop.
    const UncompressedPoint p = publicKey(k);
    for (auto _ : state) benchmark::DoNotOptimize(fromPoint(n, k, p));
}
BENCHMARK_CAPTURE(textsFromPoint, btc, Network::btc);
BENCHMARK_CAPTURE(textsFromPoint, eth, Network::eth);
BENCHMARK_CAPTURE(textsFromPoint, tron, Network::tron);

// At full cost each of these takes around a second, so an export of many keys is paced by
// them; the figures are per key.
void bip38EncryptOneKey(benchmark::State& state) {
    const PrivateKey k = sampleKey();
    for (auto _ : state) benchmark::DoNotOptimize(encryptBip38(Network::btc, k, "correct horse battery staple"));
}
// With iterations of around a second, three seconds give an average over a few runs instead of a
// single one.
BENCHMARK(bip38EncryptOneKey)->Unit(benchmark::kMillisecond)->MinTime(3);

void keystoreEncryptOneKey(benchmark::State& state) {
    const PrivateKey k = sampleKey();
    for (auto _ : state) benchmark::DoNotOptimize(encryptKeystore(k, "correct horse battery staple"));
}
BENCHMARK(keystoreEncryptOneKey)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
