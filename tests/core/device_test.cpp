// SPDX-License-Identifier: MIT
// The OpenCL search kernel against the libraries: its hashes against OpenSSL and Crypto++, its
// payloads against libsecp256k1's points, its prefilter against the processor's filter. The
// kernel is compiled once for the whole binary: pocl compiles slowly.
#include <gtest/gtest.h>

#include <CL/cl.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "core/crypto/generators.h"
#include "core/crypto/hashes.h"
#include "core/crypto/self_check.h"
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

// Batches queued behind one another come back each with its own keys' candidates, in the
// order a search takes them (the next submitted before the last is collected), also when more
// come back than are read together with their count (ranges that every payload lies in).
TEST(DeviceSearch, BatchesQueuedBehindOneAnotherKeepTheirOwnCandidates) {
    NEED_DEVICE();
    const std::size_t n = device->batchKeys();
    const auto keys = fixedKeys(3 * n);
    std::vector<Payload> want(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) want[i] = crypto::addressPayload(Network::btc, crypto::publicKey(keys[i]));
    const auto batch = [&](std::size_t b) { return std::span(keys).subspan(b * n, n); };
    Payload lo{}, hi{};
    hi.fill(0xFF);
    const std::vector<PayloadRange> everything{{lo, hi}};
    for (const bool ranged : {false, true}) {
        SCOPED_TRACE(ranged ? "ranges that every payload lies in" : "every payload asked for");
        device->setFilter(AddressHash::hash160OfCompressed, ranged ? everything : std::vector<PayloadRange>{});
        std::array<std::vector<Candidate>, 3> got;
        device->submit(0, batch(0));
        device->submit(1, batch(1));
        device->collect(0, got[0]);
        device->submit(0, batch(2));
        device->collect(1, got[1]);
        device->collect(0, got[2]);
        for (std::size_t b = 0; b < got.size(); ++b) {
            SCOPED_TRACE("batch " + std::to_string(b));
            ASSERT_EQ(got[b].size(), n);
            std::vector<bool> seen(n);
            for (const Candidate& c : got[b]) {
                ASSERT_LT(c.index, n);
                EXPECT_FALSE(seen[c.index]) << "key " << c.index << " came back twice";
                seen[c.index] = true;
                EXPECT_EQ(c.payload, want[b * n + c.index]) << "key " << c.index;
            }
        }
    }
    device->drain();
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

#ifdef ORLIM_CLI_WITH_DEVICE_FAULTS
/** orlim-cli (with the device seam) searching in the background, its output going to files. */
class BackgroundSearch {
public:
    explicit BackgroundSearch(const std::string& args, const std::string& failFile = "/nonexistent")
        : out_(file("out")), err_(file("err")) {
        const std::string cmd = "ORLIM_TEST_DEVICE_FAILS=" + failFile + " exec " ORLIM_CLI_WITH_DEVICE_FAULTS " " +
                                args + " >" + out_ + " 2>" + err_;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~BackgroundSearch() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::remove(out_.c_str());
        std::remove(err_.c_str());
    }
    /** Waits until `done(out, err)` holds, for at most a minute: a guard against a hang. */
    template <class Pred>
    bool waitFor(Pred done) const {
        for (int i = 0; i < 1200; ++i) {
            if (done(read(out_), read(err_))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    /** The exit status, waiting at most a minute; -1 when it did not end (it is then killed). */
    int wait() {
        for (int i = 0; i < 1200 && status_ < 0; ++i) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            else std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return status_;
    }
    [[nodiscard]] std::string out() const { return read(out_); }
    [[nodiscard]] std::string err() const { return read(err_); }

private:
    static std::string file(const char* what) {
        static int n = 0;
        return ::testing::TempDir() + "orlim_device_" + what + "_" + std::to_string(::getpid()) + "_" +
               std::to_string(n++) + ".txt";
    }
    static std::string read(const std::string& path) {
        std::ifstream f(path);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    std::string out_, err_;
    pid_t pid_ = -1;
    int status_ = -1;
};

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A device that fails mid-search, as a lost card does: it is named once on standard error, and
// every match it returned before is printed, once, and re-derives. Alone, the search stops
// with status 1; beside a processor worker it goes on to its count.
TEST(DeviceCli, ADeviceFailingMidSearchIsToldOnceAndTheSearchStopsOrGoesOn) {
    NEED_DEVICE();
    const struct {
        const char* workers;
        const char* count;
        int status;
        const char* outcome;
    } cases[] = {{"--threads 0", "1000000", 1, "; no worker is left, the search stops\n"},
                 {"--threads 1", "300", 0, "; the search goes on without it\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workers);
        const std::string failFile = ::testing::TempDir() + "orlim_device_fails_" + std::to_string(::getpid());
        std::remove(failFile.c_str());
        BackgroundSearch search(std::string("search --network btc --prefix 1 --device 0 --count ") + c.count + " " +
                                    c.workers,
                                failFile);
        ASSERT_TRUE(search.waitFor([](const std::string& out, const std::string&) { return lineCount(out) >= 5; }))
            << search.err();
        std::ofstream(failFile).put('\n');
        const int status = search.wait();
        std::remove(failFile.c_str());
        EXPECT_EQ(status, c.status) << search.err();
        const std::string err = search.err();
        EXPECT_EQ(occurrences(err, "orlim-cli search: device 0 (" + device->info().name + "): "), 1u) << err;
        EXPECT_EQ(occurrences(err, " failed with OpenCL error " + std::to_string(CL_DEVICE_NOT_AVAILABLE) + c.outcome),
                  1u)
            << err;
        if (c.status == 1) {
            EXPECT_NE(err.find(", every worker failed"), std::string::npos) << err;
        }
        std::set<std::string> addresses;
        for (const auto& fields : test::tabFields(search.out())) {
            ASSERT_EQ(fields.size(), 3u);
            EXPECT_TRUE(fields[1].starts_with("11")) << fields[1];
            EXPECT_TRUE(addresses.insert(fields[1]).second) << fields[1] << " printed twice";
            EXPECT_TRUE(crypto::rederivesTo(Network::btc, fields[1], fields[2])) << fields[1];
        }
        if (c.status == 0) {
            EXPECT_EQ(addresses.size(), 300u);
        }
    }
}

// A kernel built with one wrong constant fails its self-test: `devices` lists the device as
// failed, with the reason, and a search that asks for it does not start (status 2), naming it,
// also where processor workers could have searched without it.
TEST(DeviceCli, ADeviceThatFailsItsSelfTestIsListedSoAndNoSearchStartsOnIt) {
    NEED_DEVICE();
    constexpr const char* kWrong = "ORLIM_TEST_DEVICE_WRONG_FOLD=1";
    const auto listed = runCli("devices", kWrong, ORLIM_CLI_WITH_DEVICE_FAULTS);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("\n   self-test: failed: "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("differ from libsecp256k1's"), std::string::npos) << listed.out;
    for (const char* workers : {"--threads 0", "--threads 1"}) {
        SCOPED_TRACE(workers);
        const auto r = runCli(std::string("search --network btc --prefix a --device 0 ") + workers, kWrong,
                              ORLIM_CLI_WITH_DEVICE_FAULTS);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("orlim-cli search: device 0 (" + device->info().name +
                             ") cannot be used: its self-test failed: "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("differ from libsecp256k1's"), std::string::npos) << r.err;
    }
}

#endif

// Ten thousand matches through the device alone, its prefilter at work: each printed once,
// each a real key of its address as libsecp256k1 derives it.
TEST(DeviceCli, TenThousandMatchesFromTheDeviceArePrintedOnceAndRederive) {
    NEED_DEVICE();
    const auto r = runCli("search --network eth --prefix a --count 10000 --device 0 --threads 0");
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> addresses;
    for (const auto& fields : test::tabFields(r.out)) {
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_TRUE(fields[1].starts_with("0xa")) << fields[1];
        EXPECT_TRUE(addresses.insert(fields[1]).second) << fields[1] << " printed twice";
        EXPECT_TRUE(crypto::rederivesTo(Network::eth, fields[1], fields[2])) << fields[1];
    }
    EXPECT_EQ(addresses.size(), 10000u);
}

// Ctrl-C ends a search on the device alone promptly: the batch under way is the most it waits
// for, and what was found is kept.
TEST(DeviceCli, CtrlCEndsASearchOnTheDevice) {
    NEED_DEVICE();
    test::OnTerminal t({"search", "--network", "eth", "--prefix", "ffffffffff", "--device", "0", "--threads", "0"});
    ASSERT_TRUE(t.started());
    // The estimate is printed once the device is open and checked, just before the search starts.
    ASSERT_TRUE(t.waitFor("keys/s")) << t.shown();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto signalled = std::chrono::steady_clock::now();
    t.type("\x03");
    EXPECT_EQ(t.wait(), 1) << t.shown();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    std::printf("[   INFO   ] ended %.2f s after Ctrl-C\n", seconds);
    EXPECT_NE(t.shown().find("stopped by signal"), std::string::npos) << t.shown();
}

TEST(DeviceCli, NoWorkerAtAllIsRefused) {
    const auto r = runCli("search --network eth --prefix a --threads 0");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("goes with --device"), std::string::npos) << r.err;
}
#endif

}  // namespace
}  // namespace orlim::device
