// SPDX-License-Identifier: MIT
// Long differential run: random keys from the operating system through the batched multiplier,
// every output compared with libsecp256k1. Usage: fastmul_soak [count] [threads] [kernel] [target],
// kernel being automatic (the default; "auto" too) or one of fastmul::kKernels by its name, and
// target a SIMD target of the vector kernel as Highway names it (SSE4, AVX2, AVX3), forced in
// place of the widest the processor has.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <hwy/targets.h>
#include <secp256k1.h>

#include "core/crypto/encoding.h"
#include "core/crypto/secure_random.h"
#include "core/fastmul/fixed_base.h"
#include "core/fastmul/vector_kernel.h"

using namespace orlim;

namespace {

// One instance is shared by every thread. The counters are atomic because the threads add to them
// at the same time, and main reads them only after joining.
struct Totals {
    std::atomic<std::uint64_t> keys{0}, mismatches{0}, fallbacks{0};
};

// Runs one thread's share of the keys. The context, multiplier and buffers are its own, so threads
// meet only in the totals. A count of 0 skips the loop and adds nothing.
void soak(std::uint64_t count, fastmul::Kernel kernel, Totals& totals) {
    std::unique_ptr<secp256k1_context, void (*)(secp256k1_context*)> ctx(
        secp256k1_context_create(SECP256K1_CONTEXT_NONE), secp256k1_context_destroy);
    fastmul::BatchMultiplier multiplier(fastmul::FixedBaseTable::shared(), kernel);
    std::vector<fastmul::Scalar> keys(fastmul::BatchMultiplier::kBatch);
    std::vector<fastmul::Point65> out(keys.size());
    for (std::uint64_t done = 0; done < count;) {
        // The last pass takes just what is left: with a batch of 256, a count of 600 runs as 256,
        // 256 and 88.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(keys.size(), count - done));
        for (std::size_t i = 0; i < n; ++i)
            do {
                // Draws again until the key lies in 1 … n−1. The multiplier throws on any other
                // key, and an exception leaving a thread's function would end the whole program.
                crypto::fillRandom(keys[i]);
            } while (!secp256k1_ec_seckey_verify(ctx.get(), keys[i].data()));
        multiplier.multiply(std::span(keys).first(n), std::span(out).first(n));
        for (std::size_t i = 0; i < n; ++i) {
            secp256k1_pubkey pub;
            fastmul::Point65 want{};
            std::size_t len = want.size();
            // A reference call that fails also counts as a mismatch, so a key that could not be
            // compared never passes as correct.
            if (!secp256k1_ec_pubkey_create(ctx.get(), &pub, keys[i].data()) ||
                !secp256k1_ec_pubkey_serialize(ctx.get(), want.data(), &len, &pub,
                                               SECP256K1_EC_UNCOMPRESSED) ||
                want != out[i]) {
                ++totals.mismatches;
                std::fprintf(stderr, "mismatch: key %s\n", crypto::hexEncode(keys[i]).c_str());
            }
        }
        done += n;
        totals.keys += n;
    }
    // Added once at the end because the multiplier keeps its own running count over all its calls.
    totals.fallbacks += multiplier.fallbacks();
    crypto::secureWipe(std::span(reinterpret_cast<std::uint8_t*>(keys.data()), keys.size() * 32));
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of one thread.
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                      : std::max(1u, std::thread::hardware_concurrency());
    std::string kernelName = argc > 3 ? argv[3] : "automatic";
    if (kernelName == "auto") kernelName = "automatic";
    const std::optional<fastmul::Kernel> named = fastmul::kernelNamed(kernelName);
    // strtoull and strtoul give 0 for text that is not a number, so such arguments end here too.
    if (count == 0 || threads == 0 || !named) {
        std::string names = "automatic";
        for (fastmul::Kernel k : fastmul::kKernels) names += "|" + std::string(fastmul::kernelName(k));
        std::fprintf(stderr, "usage: fastmul_soak [count] [threads] [%s]\n", names.c_str());
        return 2;
    }
    const fastmul::Kernel kernel = *named;
    if (argc > 4) {
        std::int64_t target = 0;
        // Turns the name into its target bit by trying the targets compiled into this build.
        // Stopping at bit 62 keeps the shift clear of the sign bit.
        for (int b = 0; b < 63; ++b) {
            const std::int64_t bit = std::int64_t{1} << b;
            if ((HWY_TARGETS & bit) && std::string(hwy::TargetName(bit)) == argv[4]) target = bit;
        }
        if (target == 0 || !(hwy::SupportedTargets() & target)) {
            std::fprintf(stderr, "fastmul soak: this build or processor has no vector target %s\n", argv[4]);
            return 2;
        }
        // Has to come before the first multiplier, so that the start-up check and the threads all
        // run on the forced target.
        hwy::SetSupportedTargetsForTest(target);
    }
    if (!fastmul::kernelSupported(kernel)) {
        std::fprintf(stderr, "fastmul soak: this processor cannot run the %s kernel\n", kernelName.c_str());
        return 2;
    }
    // Started before the table is built, so the printed seconds include that and the kernel check.
    const auto start = std::chrono::steady_clock::now();
    // A failed check is caught here, on the main thread; thrown first inside a pool thread it
    // would terminate the process.
    try {
        // Builds the shared table and runs the kernel's start-up check before the threads.
        (void)fastmul::BatchMultiplier(fastmul::FixedBaseTable::shared(), kernel);
    } catch (const fastmul::KernelCheckFailed& e) {
        std::fprintf(stderr, "fastmul soak: %s\n", e.what());
        return 1;
    }
    Totals totals;
    std::vector<std::thread> pool;
    // The first count % threads threads take one key more: 10 keys on 4 threads are split 3, 3, 2,
    // 2.
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(soak, count / threads + (t < count % threads ? 1 : 0), kernel, std::ref(totals));
    for (auto& th : pool) th.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // With the automatic choice, the kernel that ran is known only by asking a multiplier made the
    // same way.
    const fastmul::Kernel ran = fastmul::BatchMultiplier(fastmul::FixedBaseTable::shared(), kernel).kernel();
    std::string ranName(fastmul::kernelName(ran));
    if (ran == fastmul::Kernel::vector) ranName += " (" + std::string(fastmul::vector::targetName()) + ")";
    std::printf("fastmul soak: %llu random keys, %s kernel, %u threads, %llu mismatches, %llu fallbacks, %.1f s\n",
                static_cast<unsigned long long>(totals.keys.load()), ranName.c_str(), threads,
                static_cast<unsigned long long>(totals.mismatches.load()),
                static_cast<unsigned long long>(totals.fallbacks.load()), seconds);
    // Exit status 0 needs every requested key compared and none wrong; 1 is a failed run or kernel
    // check, 2 an unusable argument.
    return totals.mismatches == 0 && totals.keys == count ? 0 : 1;
}
