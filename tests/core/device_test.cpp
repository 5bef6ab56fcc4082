// SPDX-License-Identifier: MIT
// The OpenCL search kernel against the libraries: its hashes against OpenSSL and Crypto++, its
// payloads against libsecp256k1's points, its prefilter against the processor's filter. The
// kernel is compiled once for the whole binary: pocl compiles slowly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "core/crypto/generators.h"
#include "core/crypto/hashes.h"
#include "core/crypto/split_key.h"
#include "core/device/opencl_device.h"
#include "core/device/payload_ranges.h"
#include "core/pattern/pattern.h"
#include "core/state/match_filter.h"
#include "test_support.h"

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

/** Fixed keys: SHA-256 of "orlim device test " and the key's number. */
std::vector<fastmul::Scalar> fixedKeys(std::size_t n) {
    std::vector<fastmul::Scalar> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string seed = "orlim device test " + std::to_string(i);
        keys[i] = crypto::sha256({reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()});
        EXPECT_TRUE(crypto::isValidPrivateKey(keys[i]));
    }
    return keys;
}

bool inRanges(const Payload& p, const std::vector<PayloadRange>& ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const PayloadRange& r) { return r.lo <= p && p <= r.hi; });
}

// For each network, with every payload returned and with a prefix's ranges: the device returns
// exactly the keys whose payload (libsecp256k1's point, the libraries' hashes) lies in the
// ranges, with that payload, and among them every key whose address has the prefix. With a
// point P added, as a split-key search adds it, the points are libsecp256k1's key·G + P.
TEST(DeviceSearch, CandidatesOfFixedKeysAreTheProcessorPathsOnEveryNetwork) {
    NEED_DEVICE();
    const auto keys = fixedKeys(device->batchKeys());
    struct Case {
        Network network;
        const char* prefix;
        bool caseSensitive;
        bool addend;
    };
    const Case cases[] = {{Network::btc, "A", true, false},     {Network::btc, "ab,Cd", false, true},
                          {Network::segwit, "q", true, true},   {Network::segwit, "x,7", true, false},
                          {Network::eth, "a", true, false},     {Network::eth, "Bc,1", true, true},
                          {Network::tron, "A", true, true},     {Network::tron, "xy", false, false}};
    // P: the public key of 2^255 + 7; the expected points are libsecp256k1's key·G + P.
    fastmul::Scalar pKey{};
    pKey[0] = 0x80;
    pKey[31] = 7;
    const crypto::UncompressedPoint p = crypto::publicKey(pKey);
    std::vector<Candidate> got;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(networkInfo(c.network).code) + " " + c.prefix + (c.addend ? " + P" : ""));
        device->setAddend(c.addend ? &p : nullptr);
        const VanityConfig config(c.network, Pattern::prefixFromField(c.network, c.prefix), "", "", c.caseSensitive, 1);
        const MatchFilter filter(config);
        const auto ranges = prefixPayloadRanges(c.network, filter.patterns().prefix);
        ASSERT_TRUE(ranges.has_value());
        std::vector<Payload> want(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto point = c.addend ? crypto::tweakedPublicKey(p, keys[i]) : crypto::publicKey(keys[i]);
            ASSERT_TRUE(point.has_value());
            want[i] = crypto::addressPayload(c.network, *point);
        }

        for (const bool filtered : {false, true}) {
            device->setFilter(networkInfo(c.network).addressHash, filtered ? *ranges : std::vector<PayloadRange>{});
            device->search(keys, got);
            std::set<std::uint32_t> indices;
            for (const Candidate& cand : got) {
                ASSERT_FALSE(cand.exceptional);
                ASSERT_LT(cand.index, keys.size());
                EXPECT_TRUE(indices.insert(cand.index).second) << "key " << cand.index << " came back twice";
                EXPECT_EQ(cand.payload, want[cand.index]) << "key " << cand.index;
            }
            std::size_t matches = 0;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const bool expected = !filtered || inRanges(want[i], *ranges);
                EXPECT_EQ(indices.count(static_cast<std::uint32_t>(i)) == 1, expected) << "key " << i;
                const GeneratorResult r(want[i], keys[i], c.network);
                if (filter.matches(r)) {
                    ++matches;
                    EXPECT_TRUE(indices.count(static_cast<std::uint32_t>(i))) << r.address().view() << " was filtered out";
                }
            }
            EXPECT_GT(matches, 0u);
            if (filtered) {
                EXPECT_LT(got.size(), keys.size() / 4);
            }
        }
    }
    device->setAddend(nullptr);
}

#ifdef ORLIM_CLI
using test::runCli;

TEST(DeviceCli, ListsTheDeviceWithItsSelfTest) {
    NEED_DEVICE();
    const auto r = runCli("devices");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("0: " + device->info().name)) << r.out;
    EXPECT_NE(r.out.find("\n   self-test: passed\n"), std::string::npos) << r.out;
}

// Every line found on the device alone is a match, printed once, and derive gives it back.
TEST(DeviceCli, MatchesFoundOnTheDeviceAreRederivedAndPrintedOnce) {
    NEED_DEVICE();
    struct Case {
        const char* network;
        const char* args;
        const char* mustStart;
    };
    const Case cases[] = {{"btc", "--prefix a --ignore-case", "1a"},
                          {"segwit", "--prefix q", "bc1qq"},
                          {"eth", "--prefix a --suffix 0", "0xa"},
                          {"tron", "--suffix z --ignore-case", "t"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network);
        const auto r = runCli(std::string("search --network ") + c.network + " " + c.args +
                              " --count 3 --device 0 --threads 0");
        ASSERT_EQ(r.status, 0) << r.err;
        std::set<std::string> addresses;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            const auto tab1 = line.find('\t'), tab2 = line.rfind('\t');
            ASSERT_NE(tab1, tab2) << line;
            const std::string address = line.substr(tab1 + 1, tab2 - tab1 - 1), key = line.substr(tab2 + 1);
            std::string folded = address;
            std::transform(folded.begin(), folded.end(), folded.begin(), ::tolower);
            EXPECT_TRUE(folded.starts_with(c.mustStart)) << address;
            EXPECT_TRUE(addresses.insert(address).second) << address << " printed twice";
            const auto d = runCli(std::string("derive --network ") + c.network + " -", "echo " + key + " |");
            EXPECT_EQ(d.out, address + "\n" + key + "\n");
        }
        EXPECT_EQ(addresses.size(), 3u);
    }
}

TEST(DeviceCli, NoWorkerAtAllIsRefused) {
    const auto r = runCli("search --network eth --prefix a --threads 0");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("goes with --device"), std::string::npos) << r.err;
}
#endif

}  // namespace
}  // namespace orlim::device
