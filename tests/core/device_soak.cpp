// SPDX-License-Identifier: MIT
// Long differential run on an OpenCL device: random keys from the operating system through the
// device's batches, two under way at a time as a search keeps them, every payload compared
// with libsecp256k1's point hashed by the libraries. The batches take HASH160 and Keccak, each
// with and without a point P added, in turn. Usage: device_soak [count] [device]
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"
#include "core/crypto/secure_memory.h"
#include "core/crypto/split_key.h"
#include "core/device/device_producer.h"

using namespace orlim;

namespace {

struct Pass {
    Network network;
    bool addend;
};
constexpr Pass kPasses[] = {{Network::btc, false}, {Network::eth, false}, {Network::btc, true}, {Network::eth, true}};

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    const std::size_t index = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (count == 0 || index >= device::listDevices().size()) {
        std::fprintf(stderr, "usage: device_soak [count] [device], the device as 'orlim-cli devices' numbers it\n");
        return 2;
    }
    const device::CheckedDevice checked = device::openChecked(index);
    if (!checked.device) {
        std::fprintf(stderr, "device soak: device %zu failed its self-test: %s\n", index, checked.failure.c_str());
        return 1;
    }
    device::Device& d = *checked.device;
    fastmul::Scalar pKey{};
    device::drawKeys(std::span(&pKey, 1));
    const crypto::UncompressedPoint p = crypto::publicKey(pKey);
    crypto::secureWipe(pKey);

    using Keys = std::vector<fastmul::Scalar, crypto::SecureAllocator<fastmul::Scalar>>;
    std::array<Keys, device::Device::kSlots> keys;
    std::array<std::size_t, device::Device::kSlots> passOf{};
    std::vector<device::Candidate> got;
    std::uint64_t checkedKeys = 0, mismatches = 0, exceptional = 0, submitted = 0, batches = 0;
    const auto start = std::chrono::steady_clock::now();
    // Submits batch `b` into its slot, with its pass's hash and P set first (the queue runs in
    // order, so a batch already queued keeps what it was given).
    const auto submit = [&](std::size_t b) {
        const std::size_t slot = b % device::Device::kSlots;
        passOf[slot] = b % std::size(kPasses);
        const Pass& pass = kPasses[passOf[slot]];
        d.setAddend(pass.addend ? &p : nullptr);
        d.setFilter(networkInfo(pass.network).addressHash, {});
        keys[slot].resize(d.batchKeys());
        device::drawKeys(keys[slot]);
        d.submit(slot, keys[slot]);
        submitted += d.batchKeys();
    };
    submit(batches);
    while (checkedKeys < count) {
        if (submitted < count) submit(batches + 1);
        const std::size_t slot = batches % device::Device::kSlots;
        d.collect(slot, got);
        const Pass& pass = kPasses[passOf[slot]];
        if (got.size() != keys[slot].size()) {
            std::fprintf(stderr, "device soak: %zu of %zu keys came back\n", got.size(), keys[slot].size());
            return 1;
        }
        for (const device::Candidate& c : got) {
            if (c.exceptional) {
                ++exceptional;  // the host derives it in a search
                continue;
            }
            const fastmul::Scalar& key = keys[slot][c.index];
            const auto point = pass.addend ? crypto::tweakedPublicKey(p, key) : crypto::publicKey(key);
            if (!point || crypto::addressPayload(pass.network, *point) != c.payload) {
                ++mismatches;
                std::fprintf(stderr, "mismatch (%s%s): key %s\n", networkInfo(pass.network).code.data(),
                             pass.addend ? " + P" : "", crypto::hexEncode(key).c_str());
            }
        }
        device::wipeKeys(keys[slot]);
        checkedKeys += got.size();
        ++batches;
    }
    d.drain();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("device soak: %llu random keys on %s in batches of %zu, HASH160 and Keccak with and without P, "
                "%llu mismatches, %llu exceptional, %.1f s\n",
                static_cast<unsigned long long>(checkedKeys), d.info().name.c_str(), d.batchKeys(),
                static_cast<unsigned long long>(mismatches), static_cast<unsigned long long>(exceptional), seconds);
    return mismatches == 0 ? 0 : 1;
}
