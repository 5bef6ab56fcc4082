// SPDX-License-Identifier: MIT
// d·G alone, per key: libsecp256k1's pubkey_create + serialise beside the batched multiplier,
// on one and two threads; the table build, the start-up check and the field operations
// underneath.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <hwy/targets.h>
#include <secp256k1.h>

#include "core/crypto/generators.h"
#include "core/crypto/secure_random.h"
#include "core/fastmul/field.h"
#include "core/fastmul/fixed_base.h"
#include "core/fastmul/vector_kernel.h"

using namespace orlim;
using namespace orlim::fastmul;

namespace {

std::vector<Scalar> randomKeys(std::size_t count) {
    std::vector<Scalar> keys(count);
    for (auto& k : keys) crypto::drawPrivateKey(k);
    return keys;
}

void libsecp256k1PublicKey(benchmark::State& state) {
    std::unique_ptr<secp256k1_context, void (*)(secp256k1_context*)> ctx(
        secp256k1_context_create(SECP256K1_CONTEXT_NONE), secp256k1_context_destroy);
    std::array<std::uint8_t, 32> seed{};
    crypto::fillRandom(seed);
    if (!secp256k1_context_randomize(ctx.get(), seed.data())) state.SkipWithError("randomize");
    const auto keys = randomKeys(1024);
    std::size_t i = 0;
    Point65 out{};
    for (auto _ : state) {
        secp256k1_pubkey pub;
        std::size_t len = out.size();
        benchmark::DoNotOptimize(secp256k1_ec_pubkey_create(ctx.get(), &pub, keys[i].data()));
        secp256k1_ec_pubkey_serialize(ctx.get(), out.data(), &len, &pub, SECP256K1_EC_UNCOMPRESSED);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(libsecp256k1PublicKey)->Threads(1)->Threads(2)->UseRealTime();

void tableMiB(benchmark::State& state) {
    state.counters["tableMiB"] = benchmark::Counter(static_cast<double>(FixedBaseTable::kBytes) / (1 << 20),
                                                    benchmark::Counter::kAvgThreads);
}

// Multiplies fresh slices of 4096 random keys, `perCall` at a time, for as long as the state
// runs, and counts the keys.
void timeBatches(benchmark::State& state, BatchMultiplier& m, std::size_t perCall) {
    const auto keys = randomKeys(4096);
    std::vector<Point65> out(perCall);
    std::size_t at = 0;
    for (auto _ : state) {
        if (at + perCall > keys.size()) at = 0;
        m.multiply(std::span(keys).subspan(at, perCall), out);
        benchmark::DoNotOptimize(out.data());
        at += perCall;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(perCall));
}

// Arguments: keys per multiply() call, then the kernel.
void batchedPublicKey(benchmark::State& state) {
    const std::size_t perCall = static_cast<std::size_t>(state.range(0));
    const auto kernel = static_cast<Kernel>(state.range(1));
    if (!kernelSupported(kernel)) {
        state.SkipWithError("kernel not supported on this processor");
        return;
    }
    BatchMultiplier m(FixedBaseTable::shared(), kernel);
    timeBatches(state, m, perCall);
    if (m.kernel() == Kernel::vector) state.SetLabel(std::string(vector::targetName()));
    tableMiB(state);
}
constexpr auto kPortable = static_cast<std::int64_t>(Kernel::portable);
constexpr auto kAdx = static_cast<std::int64_t>(Kernel::adx);
constexpr auto kVector = static_cast<std::int64_t>(Kernel::vector);
constexpr auto kBatch = static_cast<std::int64_t>(BatchMultiplier::kBatch);
BENCHMARK(batchedPublicKey)
    ->ArgNames({"keys", "kernel"})
    ->Args({kBatch, kPortable})
    ->Args({kBatch, kAdx})
    ->Args({kBatch, kVector})
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime();
// Small and large calls, with the kernel the processor gets by default.
BENCHMARK(batchedPublicKey)
    ->ArgNames({"keys", "kernel"})
    ->ArgsProduct({{1, 16, 64, 1024}, {static_cast<std::int64_t>(Kernel::automatic)}});

// The vector kernel on each SIMD target this processor has, forced one at a time: the widest
// is what it runs by default, which is not always the fastest.
void vectorTarget(benchmark::State& state) {
    const auto target = static_cast<std::int64_t>(state.range(0));
    if (!(hwy::SupportedTargets() & target)) {
        state.SkipWithError("target not supported on this processor");
        return;
    }
    hwy::SetSupportedTargetsForTest(target);
    BatchMultiplier m(FixedBaseTable::shared(), Kernel::vector);
    timeBatches(state, m, BatchMultiplier::kBatch);
    state.SetLabel(std::string(vector::targetName()));
    hwy::SetSupportedTargetsForTest(0);
}
BENCHMARK(vectorTarget)->ArgName("target")->Arg(HWY_SSE4)->Arg(HWY_AVX2)->Arg(HWY_AVX3)->UseRealTime();

// k·G + P for a split-key search against k·G alone (argument 1 and 0): one more batched
// addition per key, with the default kernel and batch.
void withAddend(benchmark::State& state) {
    BatchMultiplier m;
    if (state.range(0)) {
        Point65 p{};
        const auto addendKey = randomKeys(1);
        m.multiply(addendKey, std::span(&p, 1));
        m.setAddend(p);
    }
    timeBatches(state, m, BatchMultiplier::kBatch);
}
BENCHMARK(withAddend)->ArgName("addend")->Arg(0)->Arg(1);

// Keys sharing one inversion: more of them spread its cost thinner, until their scratch no
// longer fits the cache. One call of 2048 keys each time, cut into batches of the argument.
void batchSize(benchmark::State& state) {
    const auto batch = static_cast<std::size_t>(state.range(0));
    BatchMultiplier m(FixedBaseTable::shared(), Kernel::automatic, batch);
    const auto keys = randomKeys(2048);
    std::vector<Point65> out(keys.size());
    for (auto _ : state) {
        m.multiply(keys, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(batchSize)->ArgName("batch")->Arg(128)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->UseRealTime();

void tableBuild(benchmark::State& state) {
    const auto kernel = static_cast<Kernel>(state.range(0));
    if (!kernelSupported(kernel)) {
        state.SkipWithError("kernel not supported on this processor");
        return;
    }
    for (auto _ : state) {
        FixedBaseTable table(kernel);
        benchmark::DoNotOptimize(&table);
    }
    tableMiB(state);
}
BENCHMARK(tableBuild)->ArgName("kernel")->Arg(kPortable)->Arg(kAdx)->Arg(kVector)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the start-up check adds to a process: once, the shared table's run ends against
// libsecp256k1 (tableCheck); once a kernel, its products and sums with an addend for a few dozen
// keys (kernelCheck).
void tableCheck(benchmark::State& state) {
    const FixedBaseTable& table = FixedBaseTable::shared();
    for (auto _ : state) benchmark::DoNotOptimize(table.matchesLibsecp256k1());
}
BENCHMARK(tableCheck)->Unit(benchmark::kMillisecond);

void kernelCheck(benchmark::State& state) {
    const auto kernel = static_cast<Kernel>(state.range(0));
    if (!kernelSupported(kernel)) {
        state.SkipWithError("kernel not supported on this processor");
        return;
    }
    (void)FixedBaseTable::shared();
    for (auto _ : state) benchmark::DoNotOptimize(checkKernelNow(kernel));
}
BENCHMARK(kernelCheck)->ArgName("kernel")->Arg(kPortable)->Arg(kAdx)->Unit(benchmark::kMillisecond);

field::Fe sampleElement() {
    std::array<std::uint8_t, 32> b{};
    crypto::fillRandom(b);
    return field::fromBytes(b);
}

template <class Ops>
void fieldMul(benchmark::State& state) {
    field::Fe a = sampleElement();
    const field::Fe b = sampleElement();
    for (auto _ : state) {
        a = Ops::mul(a, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(fieldMul<field::Portable>);

template <class Ops>
void fieldSqr(benchmark::State& state) {
    field::Fe a = sampleElement();
    for (auto _ : state) {
        a = Ops::sqr(a);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(fieldSqr<field::Portable>);

// Four independent chains at once: the cost of one operation where, as in the batched
// additions, several are in flight, against the latency that the chains above measure.
template <class Ops>
void fieldMulThroughput(benchmark::State& state) {
    std::array<field::Fe, 4> a{sampleElement(), sampleElement(), sampleElement(), sampleElement()};
    const field::Fe b = sampleElement();
    for (auto _ : state) {
        for (auto& x : a) x = Ops::mul(x, b);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(fieldMulThroughput<field::Portable>);

template <class Ops>
void fieldSqrThroughput(benchmark::State& state) {
    std::array<field::Fe, 4> a{sampleElement(), sampleElement(), sampleElement(), sampleElement()};
    for (auto _ : state) {
        for (auto& x : a) x = Ops::sqr(x);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(fieldSqrThroughput<field::Portable>);

template <class Ops>
void fieldInv(benchmark::State& state) {
    field::Fe a = sampleElement();
    for (auto _ : state) {
        a = field::inv<Ops>(a);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(fieldInv<field::Portable>);

#if defined(__x86_64__)
// Registered only where the processor can run them.
const bool kAdxRegistered = field::adxSupported() &&
                            (benchmark::RegisterBenchmark("fieldMul<field::Adx>", fieldMul<field::Adx>),
                             benchmark::RegisterBenchmark("fieldSqr<field::Adx>", fieldSqr<field::Adx>),
                             benchmark::RegisterBenchmark("fieldMulThroughput<field::Adx>",
                                                          fieldMulThroughput<field::Adx>),
                             benchmark::RegisterBenchmark("fieldSqrThroughput<field::Adx>",
                                                          fieldSqrThroughput<field::Adx>),
                             benchmark::RegisterBenchmark("fieldInv<field::Adx>", fieldInv<field::Adx>), true);
#endif

}  // namespace

BENCHMARK_MAIN();
