// The OpenCL search kernel against the libraries: its hashes against OpenSSL and Crypto++, its
// payloads against libsecp256k1's points, its prefilter against the processor's filter. The
// kernel is compiled once for the whole binary: pocl compiles slowly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "core/crypto/generators.h"
#include "core/crypto/hashes.h"
#include "core/device/opencl_device.h"
#include "core/device/payload_ranges.h"
#include "core/pattern/pattern.h"

namespace orlim::device {
namespace {

/** Device 0, opened once; the tests are skipped where there is no device at all. */
Device* theDevice() {
    static std::unique_ptr<Device> device = [] {
        if (listDevices().empty()) return std::unique_ptr<Device>();
        return std::make_unique<Device>(0);
    }();
    return device.get();
}

#define NEED_DEVICE()                                                  \
    Device* device = theDevice();                                      \
    if (!device) GTEST_SKIP() << "no OpenCL device on this machine"

std::vector<std::uint8_t> randomBytes(std::size_t n, std::mt19937_64& rng) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

TEST(DeviceHashes, AgreeWithTheLibrariesOnEveryLengthOfOneBlock) {
    NEED_DEVICE();
    std::mt19937_64 rng(20261217);
    constexpr std::size_t kMessages = 64;
    crypto::Keccak256 keccak;
    for (const auto hash : {Device::Hash::sha256, Device::Hash::ripemd160, Device::Hash::keccak256}) {
        const std::size_t longest = hash == Device::Hash::keccak256 ? 135 : 55;
        for (std::size_t len = 1; len <= longest; ++len) {
            const auto messages = randomBytes(kMessages * len, rng);
            const auto got = device->hashMessages(hash, messages, len);
            for (std::size_t m = 0; m < kMessages; ++m) {
                const std::uint8_t* msg = messages.data() + m * len;
                // The library wrappers: OpenSSL's SHA-256 and RIPEMD-160, Crypto++'s Keccak-256.
                const std::span<const std::uint8_t> in(msg, len);
                std::array<std::uint8_t, 32> want{};
                std::size_t size = 32;
                switch (hash) {
                case Device::Hash::sha256: want = crypto::sha256(in); break;
                case Device::Hash::ripemd160: {
                    const auto d = crypto::ripemd160(in);
                    std::copy(d.begin(), d.end(), want.begin());
                    size = 20;
                    break;
                }
                case Device::Hash::keccak256: want = keccak(in); break;
                }
                ASSERT_TRUE(std::equal(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(size),
                                       got.begin() + static_cast<std::ptrdiff_t>(m * 32)))
                    << "hash " << static_cast<int>(hash) << ", length " << len << ", message " << m;
            }
        }
    }
}

TEST(DeviceSearch, PassesItsSelfTest) {
    NEED_DEVICE();
    EXPECT_EQ(device->selfTest(), "");
}

}  // namespace
}  // namespace orlim::device
