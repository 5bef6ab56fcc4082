// SPDX-License-Identifier: MIT
// orlim-cli search, run as a user runs it; every printed match is confirmed by orlim-cli derive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/crypto/encoding.h"
#include "kernel_faults.h"
#include "test_support.h"

using orlim::test::CliRun;
using orlim::test::runCli;

namespace {

struct Line {
    std::string network, address, key;
};

std::vector<Line> parseLines(const std::string& out, bool* allComplete = nullptr) {
    std::vector<Line> lines;
    std::istringstream in(out);
    std::string l;
    bool complete = out.empty() || out.back() == '\n';
    while (std::getline(in, l)) {
        Line x;
        std::istringstream f(l);
        std::getline(f, x.network, '\t');
        std::getline(f, x.address, '\t');
        std::getline(f, x.key, '\t');
        if (x.key.empty()) complete = false;
        lines.push_back(x);
    }
    if (allComplete) *allComplete = complete;
    return lines;
}

/** The key's hexadecimal form, as `derive` takes it; Bitcoin prints WIF. */
std::string keyHex(const std::string& network, const std::string& key) {
    if (network != "btc" && network != "segwit") return key;
    const auto wif = orlim::crypto::base58Decode(key);
    return orlim::crypto::hexEncode(std::span(*wif).subspan(1, 32));
}

/** The number the summary writes just before `label` ("250 found", "in 4.5 s ("); -1 if none. */
double summaryNumber(const std::string& err, const std::string& label) {
    const auto pos = err.rfind(label);
    if (pos == std::string::npos) return -1;
    std::size_t begin = pos;
    while (begin > 0 && (std::isdigit(static_cast<unsigned char>(err[begin - 1])) || err[begin - 1] == '.')) --begin;
    return begin == pos ? -1 : std::stod(err.substr(begin, pos - begin));
}

}  // namespace

TEST(CliSearchTest, MatchesAreRealAndConfirmedByDerive) {
    struct Case {
        const char* network;
        const char* args;
        const char* displayName;
        const char* mustStart;
    };
    const Case cases[] = {
        {"tron", "--prefix A --count 3", "Tron (TRX)", "TA"},
        {"btc", "--prefix a --ignore-case --count 2", "Bitcoin (BTC)", "1"},
        {"eth", "--prefix a --suffix 0 --count 2", "Ethereum (ETH)", "0xa"},
        {"segwit", "--prefix Q --suffix 7 --ignore-case --count 2", "Bitcoin SegWit (BTC)", "bc1qq"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli(std::string("search --network ") + c.network + " " + c.args + " --threads 2");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto lines = parseLines(r.out);
        ASSERT_EQ(lines.size(), std::string(c.args).find("--count 3") != std::string::npos ? 3u : 2u);
        for (const auto& l : lines) {
            EXPECT_EQ(l.network, c.displayName);
            std::string addr = l.address;
            if (std::string(c.network) == "btc")
                std::transform(addr.begin(), addr.end(), addr.begin(), ::tolower);
            EXPECT_TRUE(addr.starts_with(std::string(c.network) == "btc" ? "1a" : c.mustStart)) << l.address;
            const CliRun d = runCli(std::string("derive --network ") + c.network + " " + keyHex(c.network, l.key));
            EXPECT_EQ(d.out, l.address + "\n" + l.key + "\n");
        }
        EXPECT_NE(r.err.find("found"), std::string::npos);  // the summary
    }
}

// A kernel that gives wrong public keys in its start-up check is named once on stderr and never
// used: the matches come from the next kernel and are right. With every kernel wrong no search
// starts. A wrong kernel behind a right, faster one is never checked, so never named.
TEST(CliSearchTest, AKernelThatFailsItsStartUpCheckIsNamedOnceAndNotUsed) {
    namespace fm = orlim::fastmul;
    const auto kernels = orlim::test::supportedKernels();
    const auto name = [](fm::Kernel k) { return std::string(fm::kernelName(k)); };
    struct Case {
        std::string faults;  // ORLIM_TEST_KERNEL_FAULTS
        int status;
        std::string kernelLine;  // on stderr, once; empty: no line names a kernel
    };
    std::vector<Case> cases = {{"", 0, ""}};
    std::string everyOne, everyName;
    for (const fm::Kernel k : kernels) {
        everyOne += (everyOne.empty() ? "" : ",") + name(k) + ":addend";
        everyName += (everyName.empty() ? "" : k == kernels.back() ? " and " : ", ") + name(k);
    }
    cases.push_back({everyOne, 3,
                     "orlim-cli search: every kernel (" + everyName +
                         ") gave wrong public keys in its start-up check, so this machine or this build cannot be "
                         "trusted with keys; no search was started\n"});
    if (kernels.size() < 2) {
        std::printf("this processor runs only the %s kernel: nothing to fall back from\n", name(kernels[0]).c_str());
    } else {
        cases.push_back({name(kernels[0]) + ":product", 0,
                         "orlim-cli search: the " + name(kernels[0]) +
                             " kernel gave wrong public keys in its start-up check; using " + name(kernels[1]) + "\n"});
        cases.push_back({name(kernels[1]) + ":product", 0, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        const CliRun r = runCli("search --network eth --prefix a --count 3 --threads 2",
                                "ORLIM_TEST_KERNEL_FAULTS=" + c.faults, ORLIM_CLI_WITH_KERNEL_FAULTS);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::size_t lines = 0;
        for (std::size_t at = r.err.find("kernel"); at != std::string::npos; at = r.err.find("kernel", at + 1)) ++lines;
        EXPECT_EQ(lines, c.kernelLine.empty() ? 0u : 1u) << r.err;
        if (!c.kernelLine.empty()) {
            EXPECT_TRUE(r.err.starts_with(c.kernelLine)) << r.err;
        }
        const auto found = parseLines(r.out);
        EXPECT_EQ(found.size(), c.status == 0 ? 3u : 0u);
        for (const auto& l : found) {
            const CliRun d = runCli("derive --network eth " + l.key);
            EXPECT_EQ(d.out, l.address + "\n" + l.key + "\n");
        }
    }
}

// The difficulty line reads as the window does: the chance as "1 in N" (a decimal while N is
// small), whole keys, and the time in words, never in the exponents of printf.
TEST(CliSearchTest, TheDifficultyLineIsReadable) {
    const struct {
        const char* args;
        std::vector<const char*> mentions;
    } cases[] = {
        {"--network btc --contains 8 --count 1", {"Difficulty: 1 in 2.2; a 50% chance takes 2 keys: less than a second at "}},
        {"--network segwit --contains 8 --count 1", {"Difficulty: 1 in 1.4; a 50% chance takes 1 key: less than a second at "}},
        // --duration counts set-up too: long enough for a slow build to get past it.
        {"--network eth --prefix dead --duration 3", {"Difficulty: 1 in 1,048,576; a 50% chance takes 726,818 keys: "}},
        {"--network btc --prefix zzzzzzzzzz --duration 3",
         {"Difficulty: 1 in 1.0 × 10¹⁹; a 50% chance takes 7.0 × 10¹⁸ keys: ", " years at "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli(std::string("search ") + c.args + " --threads 1 >/dev/null");
        const std::string line = r.err.substr(0, r.err.find('\n'));
        for (const char* m : c.mentions) EXPECT_NE(line.find(m), std::string::npos) << line;
        EXPECT_EQ(line.find("e+"), std::string::npos) << line;
        EXPECT_EQ(line.find("e-"), std::string::npos) << line;
        EXPECT_NE(line.find(" keys/s"), std::string::npos) << line;
    }
}

TEST(CliSearchTest, DurationEndsAnUnfinishedSearchWithStatus1) {
    const CliRun r = runCli("search --network btc --prefix zzzzzzzzzz --duration 0.5 --threads 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("keys checked"), std::string::npos);
}

TEST(CliSearchTest, BadInputGivesStatus2AndNamesTheProblem) {
    struct Case {
        std::string args;
        std::vector<const char*> mentions;
    };
    const Case cases[] = {
        {"search", {"--network"}},
        {"search --network doge", {"doge"}},
        {"search --network btc --frob", {"--frob"}},
        {"search --network btc --threads 0", {"--threads"}},
        {"search --network btc --threads 17", {"--threads"}},
        {"search --network btc --threads x", {"--threads"}},
        {"search --network btc --count 0", {"--count"}},
        {"search --network btc --duration -1", {"--duration"}},
        {"search --network btc --prefix", {"--prefix"}},
        {"search --network btc --prefix 0", {"--prefix", "'0'"}},
        {"search --network btc --suffix Ol", {"--suffix", "'l'"}},  // a suffix is blamed from its end
        {"search --network btc --contains l", {"--contains", "'l'"}},
        {"search --network tron --prefix I", {"--prefix", "'I'"}},
        {"search --network eth --prefix g", {"--prefix", "'g'"}},
        {"search --network eth --contains \xc3\xa9", {"--contains", "\xc3\xa9"}},
        // Segwit addresses are lower case and have no "1", "b", "i" or "o" after "bc1q".
        {"search --network segwit --prefix Q", {"--prefix", "'Q'", "case is distinguished"}},
        {"search --network segwit --suffix xb", {"--suffix", "'b'"}},
        {"search --network segwit --contains O --ignore-case", {"--contains", "'O'"}},
        {"search --network btc --prefix 0 --ignore-case", {"--prefix", "'0'"}},
        // Each field alone can match, but one Ethereum address cannot hold both.
        {"search --network eth --prefix " + std::string(40, '0') + " --suffix 1", {"--prefix", "--suffix"}},
        {"search --network eth --prefix " + std::string(39, '0') + "a --suffix A", {"--suffix", "case"}},
        // Every alternative of a field can never match: each is named, as typed, with its reason.
        {"search --network btc --prefix 0a,Il", {"--prefix", "'0a'", "'0' cannot", "'Il'", "'I' cannot"}},
        {"search --network segwit --suffix-file /nonexistent/list", {"--suffix-file", "No such file"}},
        {"search --network btc --contains-file", {"--contains-file"}},
        {"search --network btc --prefix-file /dev/null", {"--prefix-file", "no alternative"}},  // not "any address"
        {"search --network btc --contains-file /", {"--contains-file"}},
        // Control characters of a bad argument are shown escaped, never raw.
        {"search --network \"$(printf 'x\\ny\\033[2J')\"", {"x\\ny\\x1B[2J"}},
        {"search --network btc --threads \"$(printf '1\\r\\t')\"", {"1\\r\\t"}},
        {"search --network btc --format csv", {"--format", "'csv'", "tsv or jsonl"}},
        {"search --network btc --format JSONL", {"'JSONL'"}},
        {"search --network btc --format=", {"--format", "''"}},
        {"search --network btc --format", {"--format needs a value (tsv or jsonl)"}},
        {"search --network btc --format tsv --format jsonl", {"--format", "more than once"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.find('\033'), std::string::npos);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const char* m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
    }
    // Ignoring case, "l" can match "L" and "O" can match "o".
    EXPECT_EQ(runCli("search --network btc --contains lOlOlOlOlO --ignore-case --duration 0.2").status, 1);
    // Overlapping in agreement is possible.
    EXPECT_EQ(runCli("search --network eth --prefix " + std::string(39, '0') + "a --suffix A --ignore-case --duration 0.2").status, 1);
    EXPECT_EQ(runCli("search --network eth --prefix " + std::string(40, '0') + " --suffix 00 --duration 0.2").status, 1);
}

// What a refusal says, across the commands: ignoring case is suggested only where it would
// let the pattern match, the article fits the network's name, an option is named by what it
// takes, a prefix too long for the addresses that begin like it says so and by how much, and an
// option that takes one value refuses a second one instead of keeping the last.
TEST(CliMessagesTest, RefusalsSayWhatIsWrongAndWhatCanHelp) {
    const std::string dir = ::testing::TempDir() + "orlim_messages_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(runCli("split-key new --out " + dir + "/owner.key").status, 0);
    std::ofstream(dir + "/tron.txt") << "Tron (TRX)\tTJRyWwFs9wTFGZg3JbrVriFbNfCug5tDeC\t" << std::string(63, '0') << "1\n";
    const std::string a33(33, 'a'), a46(46, 'a');
    const struct {
        std::string args;
        std::vector<std::string> mentions, absent;
    } cases[] = {
        // No case rule makes these stand in an address: a SegWit "b", an Ethereum "g", a Bitcoin "0".
        {"search --network segwit --prefix b", {"'b' cannot stand there"}, {"--ignore-case"}},
        {"search --network eth --prefix g", {"can never match an Ethereum address", "'g'"}, {"--ignore-case", "a Ethereum"}},
        {"search --network btc --prefix 0", {"a Bitcoin address", "'0'"}, {"--ignore-case"}},
        {"search --network segwit --suffix xb", {"'b'"}, {"--ignore-case"}},
        {"search --network eth --prefix " + std::string(40, '0') + " --suffix 1", {"--suffix"}, {"--ignore-case"}},
        // Where ignoring case would help, it is still suggested.
        {"search --network segwit --prefix Q", {"'Q'", "see --ignore-case"}, {}},
        {"search --network btc --contains l", {"'l'", "see --ignore-case"}, {}},
        {"search --network eth --prefix " + std::string(39, '0') + "a --suffix A", {"see --ignore-case"}, {}},
        // Every "a" can stand where it is; only the length cannot, as a leading "a" allows 33.
        {"search --network btc --prefix " + a33,
         {"with the leading '1' it is 34 characters long", "a Bitcoin address that begins with '1a' has at most 33"},
         {"cannot stand there"}},
        {"search --network btc --prefix " + a46, {"it is 47 characters long", "at most 33"}, {"cannot stand there", "--ignore-case"}},
        // An option that takes one value, given twice, in every command.
        {"search --network btc --network eth", {"--network is given more than once"}, {}},
        {"search --network=btc --count 1 --count=2", {"--count is given more than once"}, {}},
        {"search --network btc --threads 1 --duration 5 --threads 2", {"--threads is given more than once"}, {}},
        {"search --network btc --duration 1 --duration 2", {"--duration"}, {}},
        {"search --network btc --encrypt --passphrase-file a --passphrase-file b", {"--passphrase-file is given"}, {}},
        {"derive --network btc --network=eth " + std::string(63, '0') + "1", {"--network is given more than once"}, {}},
        {"decrypt --network btc --network eth", {"--network is given more than once"}, {}},
        {"decrypt --network btc --passphrase-file a --passphrase-file=b", {"--passphrase-file is given more than once"}, {}},
        {"split-key new --out " + dir + "/a.key --out " + dir + "/b.key", {"--out is given more than once"}, {}},
        {"split-key combine --network eth --network btc --key-file " + dir + "/owner.key", {"--network is given"}, {}},
        {"split-key combine --network eth --key-file a --key-file=b", {"--key-file is given"}, {}},
        {"split-key combine --network eth --key-file " + dir + "/owner.key --address x --address y", {"--address is given"}, {}},
        // Every command reads its options alike: an unknown one, a missing value, a value for a
        // flag, and an option that takes one value given once as "--x V" and once as "--x=V".
        {"search --network btc --bogus", {"unknown option '--bogus'; try --help"}, {}},
        {"search --network btc --mpi=1", {"--mpi takes no value"}, {}},
        {"search --network btc --output", {"--output needs a file"}, {}},
        {"search --network btc --prefix-file=", {"--prefix-file needs a file"}, {}},
        {"search --network btc --output a --output=b", {"--output is given more than once"}, {}},
        {"derive --network", {"--network needs a value"}, {}},
        {"derive --network btc --bogus", {"unknown option '--bogus'"}, {}},
        {"derive --network btc 1 2", {"more than one key given"}, {}},
        {"decrypt --network btc --passphrase-file", {"--passphrase-file needs a file, or '-'"}, {}},
        {"decrypt --network btc --passphrase-file=", {"--passphrase-file needs a file, or '-'"}, {}},
        {"decrypt --network btc extra", {"unknown argument 'extra'; try --help"}, {}},
        {"split-key new --out", {"--out needs a file"}, {}},
        {"split-key new --out=" + dir + "/c.key --out " + dir + "/d.key", {"--out is given more than once"}, {}},
        {"split-key new", {"split-key new needs --out FILE"}, {}},
        {"split-key combine --network eth --key-file", {"--key-file needs the file"}, {}},
        {"split-key combine --network eth --key-file " + dir + "/owner.key -", {"unknown option '-' for split-key combine"}, {}},
        {"split-key combine --network eth --key-file " + dir + "/owner.key 1 2", {"more than one partial key given"}, {}},
        // The option is named with the code it takes.
        {"split-key combine --network eth --key-file " + dir + "/owner.key < " + dir + "/tron.txt",
         {"not for Ethereum (ETH) (--network eth)"}, {"--network Ethereum"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const std::string& m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
        for (const std::string& m : c.absent) EXPECT_EQ(r.err.find(m), std::string::npos) << r.err;
    }
    for (const char* never : {"/a.key", "/c.key", "/d.key"}) EXPECT_FALSE(std::filesystem::exists(dir + never));
    std::filesystem::remove_all(dir);
}

// Alternatives from the command line and from a file (one a line: blank lines, blanks and
// carriage returns count for nothing) are one field: every match has one of them, and one that
// can never match is named while the others are searched for.
TEST(CliSearchTest, AlternativesFromOptionsAndFiles) {
    const std::string file = ::testing::TempDir() + "orlim_prefixes_" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream out(file);
        out << "B\r\n\n  C \n0\n";
    }
    const CliRun r = runCli("search --network tron --prefix A --prefix-file " + file + " --count 6 --threads 2");
    std::remove(file.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = parseLines(r.out);
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& l : lines) {
        EXPECT_TRUE(l.address.starts_with("TA") || l.address.starts_with("TB") || l.address.starts_with("TC")) << l.address;
        EXPECT_EQ(runCli("derive --network tron " + l.key).out, l.address + "\n" + l.key + "\n");
    }
    EXPECT_NE(r.err.find("note: --prefix alternatives that can never match a Tron address: '0'"), std::string::npos) << r.err;
}

// A file of alternatives that never ends a line (/dev/zero, /dev/urandom, a binary file) is
// refused at the line's limit, with its number, and read no further.
TEST(CliSearchTest, AlternativesFilesWithoutLineEndsAreRefusedWithoutReadingThemAll) {
    for (const std::string option : {"--prefix-file", "--contains-file"}) {
        for (const char fill : {'\0', 'a'}) {
            orlim::test::expectEndlessLineRefused(
                "search --network eth --count 1 " + option + " /dev/stdin", fill,
                "orlim-cli search: cannot read " + option + " '/dev/stdin': line 1 " +
                    (fill == 0 ? "has a NUL byte, which text never has" : "has more than 4096 bytes without a line end") +
                    "\n");
        }
    }
}

// Every result matches an empty pattern, so lines stream out as fast as keys are made; a signal
// in the middle must end the search cleanly with only whole lines and the summary.
TEST(CliSearchTest, SignalsStopCleanlyWithWholeLines) {
    for (const char* sig : {"INT", "TERM"}) {
        SCOPED_TRACE(sig);
        // Five seconds: under ThreadSanitizer the start alone (building the table) takes two.
        const CliRun r = runCli("search --network eth --count 1000000000 --threads 2",
                                std::string("timeout --preserve-status -s ") + sig + " 5");
        EXPECT_EQ(r.status, 1);
        bool complete = false;
        const auto lines = parseLines(r.out, &complete);
        EXPECT_GT(lines.size(), 10u);  // lines were streaming when the signal came
        EXPECT_TRUE(complete);
        EXPECT_NE(r.err.find("stopped by signal"), std::string::npos) << r.err;
    }
}

// A search that cannot write its matches must not report them as found, nor succeed.
TEST(CliSearchTest, AFullDeviceFailsWithStatus4AndCountsNothing) {
    const CliRun r = runCli("search --network tron --prefix A --count 3 --threads 1 >/dev/full");
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("cannot write to standard output: No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(summaryNumber(r.err, " found"), 0) << r.err;
    EXPECT_EQ(runCli("search --help >/dev/full").status, 4);
}

// The summary counts every key of the batch whose matches ended the search.
TEST(CliSearchTest, TheSummaryCountsTheLastBatch) {
    const CliRun r = runCli("search --network eth --count 250 --threads 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(parseLines(r.out).size(), 250u);
    EXPECT_EQ(summaryNumber(r.err, " found"), 250);
    EXPECT_EQ(summaryNumber(r.err, " keys checked"), 300) << r.err;
}

namespace {

// Runs the program with its clock a million times fast, so that days of --duration pass in seconds.
const std::string kFastClock = std::string("env ORLIM_TEST_CLOCK_RATE=1000000 LD_PRELOAD=") + ORLIM_FAST_CLOCK +
                               " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"";

}  // namespace

// 50 days is past the 24.8 days a 32-bit millisecond timer holds; with the program's clock
// running a million times fast, the whole duration passes in about four seconds.
TEST(CliSearchTest, ADurationOfWeeksLastsItsFullLength) {
    const CliRun r = runCli("search --network btc --suffix zzzzzzzzzz --threads 1 --duration 4320000", kFastClock);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("time is up"), std::string::npos) << r.err;
    EXPECT_GE(summaryNumber(r.err, " s ("), 4320000) << r.err;
}

namespace {

/** A file of `count` different eight-character Base58 prefixes, one a line, made once per test program. */
std::string prefixListFile(std::size_t count) {
    const std::string path = ::testing::TempDir() + "orlim_prefix_list_" + std::to_string(::getpid()) + "_" +
                             std::to_string(count) + ".txt";
    if (std::ifstream(path).good()) return path;
    std::mt19937_64 rng(count);
    std::string text;
    text.reserve(count * 9);
    for (std::size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 8; ++k) text += orlim::crypto::kBase58Alphabet[rng() % orlim::crypto::kBase58Alphabet.size()];
        text += '\n';
    }
    std::ofstream(path) << text;
    return path;
}

}  // namespace

// --duration counts from the start: reading a list and building what it needs is part of it.
// With the program's clock running a million times fast, a second passes in a microsecond of
// set-up, so the deadline comes before the first key: the summary of a search that checked
// nothing, no estimate (set-up never ended), and no progress line where no terminal shows it.
TEST(CliSearchTest, ADeadlineDuringSetUpEndsTheProgramThere) {
    const CliRun r = runCli("search --network btc --prefix-file " + prefixListFile(20'000) + " --duration 1 --threads 1",
                            kFastClock);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("Difficulty"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Setting up"), std::string::npos) << r.err;
    EXPECT_EQ(summaryNumber(r.err, " keys checked"), 0) << r.err;
    EXPECT_EQ(summaryNumber(r.err, " found"), 0) << r.err;
    EXPECT_NE(r.err.find("time is up"), std::string::npos) << r.err;
}

// Set-up of a long list says what it does on a terminal, and Ctrl-C there ends the program at
// once, with its summary, instead of after set-up.
TEST(CliSearchTest, SetUpShowsItsProgressOnATerminalAndCtrlCEndsIt) {
    orlim::test::OnTerminal t({"search", "--network", "btc", "--prefix-file", prefixListFile(1'000'000), "--threads", "1"});
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("Setting up (")) << t.shown();
    t.type("\x03");
    EXPECT_EQ(t.wait(), 1) << t.shown();
    EXPECT_NE(t.shown().find("stopped by signal"), std::string::npos) << t.shown();
    EXPECT_EQ(t.shown().find("Difficulty"), std::string::npos) << t.shown();
    EXPECT_EQ(summaryNumber(t.shown(), " found"), 0) << t.shown();
}

// A reader that stops reading blocks the program's writes. A signal then must end the program
// without the reader's help, and every line counted as found must be in the output, whole.
TEST(CliSearchTest, ASignalWhileOutputIsBlockedLosesNoLine) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const std::string errFile = ::testing::TempDir() + "orlim_blocked_err_" + std::to_string(::getpid()) + ".txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(ORLIM_CLI, "orlim-cli", "search", "--network", "eth", "--count", "1000000000",
                "--threads", "2", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // Wait until the pipe is full and stays full: the program is blocked in a write.
    int queued = -1, stableFor = 0;
    for (int i = 0; i < 400 && stableFor < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int now = 0;
        ::ioctl(out[0], FIONREAD, &now);
        stableFor = now == queued && now > 0 ? stableFor + 1 : 0;
        queued = now;
    }
    ASSERT_GT(queued, 0);
    ::kill(pid, SIGINT);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 600 && done == 0; ++i) {  // a guard against a hang, not a timing
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the program did not end while its output was blocked";
    }
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    std::ifstream errIn(errFile);
    const std::string err((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << err;
    bool complete = false;
    const auto lines = parseLines(text, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(summaryNumber(err, " found"), static_cast<double>(lines.size())) << err;
    EXPECT_NE(err.find("stopped by signal"), std::string::npos) << err;
}

namespace {

/** A folder of its own for one test, removed with it. */
struct TempFolder {
    explicit TempFolder(const std::string& name)
        : path(::testing::TempDir() + "orlim_" + name + "_" + std::to_string(::getpid())) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// --output makes a new file that only the user can read, and every match in it is a real one.
TEST(CliSearchOutputTest, MatchesGoToANewPrivateFile) {
    const TempFolder dir("output");
    const std::string file = dir.path + "/found.tsv";
    const CliRun r = runCli("search --network tron --prefix A --count 3 --threads 1 --output " + file, "umask 000;");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    bool complete = false;
    const auto lines = parseLines(fileText(file), &complete);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(complete);
    EXPECT_EQ(summaryNumber(r.err, " found"), 3) << r.err;
    for (const Line& l : lines) {
        EXPECT_EQ(l.network, "Tron (TRX)");
        const CliRun d = runCli("derive --network tron " + l.key);
        EXPECT_EQ(d.out.substr(0, d.out.find('\n')), l.address);
    }
}

// A file that exists, or a link (even one to nowhere), is never written through: the search
// does not start, and the file is named.
TEST(CliSearchOutputTest, AnExistingFileOrALinkIsRefused) {
    const TempFolder dir("output_taken");
    const std::string existing = dir.path + "/keys.tsv", link = dir.path + "/link", target = dir.path + "/target";
    std::ofstream(existing) << "earlier keys\n";
    std::filesystem::create_symlink(target, link);
    for (const std::string& file : {existing, link}) {
        SCOPED_TRACE(file);
        const CliRun r = runCli("search --network tron --prefix A --threads 1 --output " + file);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("'" + file + "' exists already"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Difficulty"), std::string::npos) << r.err;
    }
    EXPECT_EQ(fileText(existing), "earlier keys\n");
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(runCli("search --network tron --output").status, 2);
}

// A file that stops taking lines (here the size limit of `ulimit -f`, with SIGXFSZ ignored, as
// a full disk would) ends the search with status 4 and names the file; the file then holds only
// whole lines, and the summary counts exactly those.
TEST(CliSearchOutputTest, AFileThatTakesNoMoreEndsTheSearchWithItsWholeLines) {
    const TempFolder dir("output_full");
    const std::string file = dir.path + "/found.tsv";
    const CliRun r = runCli("search --network eth --count 1000000 --threads 1 --output " + file,
                            "trap '' XFSZ; ulimit -f 4;");
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("cannot write to '" + file + "': File too large"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("output failed"), std::string::npos) << r.err;
    const std::string text = fileText(file);
    bool complete = false;
    const auto lines = parseLines(text, &complete);
    EXPECT_TRUE(complete) << text.substr(text.size() - std::min<std::size_t>(text.size(), 100));
    EXPECT_GT(lines.size(), 10u);
    EXPECT_EQ(summaryNumber(r.err, " found"), static_cast<double>(lines.size())) << r.err;
}

// A stop signal while lines are being written leaves whole lines in the file, as many as the
// summary counts.
TEST(CliSearchOutputTest, ASignalLeavesWholeLinesAllCounted) {
    const TempFolder dir("output_signal");
    const std::string file = dir.path + "/found.tsv";
    const CliRun r = runCli("search --network eth --count 1000000000 --threads 2 --output " + file,
                            "timeout --preserve-status -s TERM 5");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("stopped by signal"), std::string::npos) << r.err;
    bool complete = false;
    const auto lines = parseLines(fileText(file), &complete);
    EXPECT_TRUE(complete);
    EXPECT_GT(lines.size(), 10u);
    for (const Line& l : lines) {
        EXPECT_EQ(l.address.size(), 42u);
        EXPECT_EQ(l.key.size(), 64u);
    }
    EXPECT_EQ(summaryNumber(r.err, " found"), static_cast<double>(lines.size())) << r.err;
}

// Clear keys printed into a file that others can read are warned of once; a private file, a
// pipe, /dev/null, --output and a split-key search's partial keys are not.
TEST(CliSearchOutputTest, AFileOthersCanReadIsWarnedOf) {
    const TempFolder dir("output_readable");
    const std::string warning = "standard output is a file that other users can read";
    const struct {
        std::string prefix, redirect;
        bool warned;
    } cases[] = {
        {"umask 022;", "> " + dir.path + "/open.tsv", true},
        {"umask 077;", "> " + dir.path + "/private.tsv", false},
        {"", "", false},
        {"", "> /dev/null", false},
        {"umask 022;", "--output " + dir.path + "/out.tsv > " + dir.path + "/stdout.tsv", false},
        {"umask 022;",
         "--public-key 0279BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798 > " + dir.path + "/split.tsv",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix + " " + c.redirect);
        const CliRun r = runCli("search --network tron --prefix A --count 1 --threads 1 " + c.redirect, c.prefix);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto at = r.err.find(warning);
        EXPECT_EQ(at != std::string::npos, c.warned) << r.err;
        if (c.warned) {
            EXPECT_EQ(r.err.find(warning, at + 1), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--output"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("umask 077"), std::string::npos) << r.err;
        }
    }
}

namespace {

/** The JSON object of a line, or a failure naming what is wrong with it. */
::testing::AssertionResult parseJsonLine(const std::string& line, QJsonObject& out) {
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError)
        return ::testing::AssertionFailure() << error.errorString().toStdString() << " in " << line;
    if (!d.isObject()) return ::testing::AssertionFailure() << "no object: " << line;
    out = d.object();
    return ::testing::AssertionSuccess();
}

std::string member(const QJsonObject& o, const char* name) { return o[QLatin1String(name)].toString().toStdString(); }

}  // namespace

// --format jsonl on every network, with clear keys, encrypted ones and partial keys: each line is
// one JSON object (network code, address, one key member), and its key, opened the way its
// member says (decrypt, split-key combine), derives to its address. The clear ones go through
// --output, whose file stays private.
TEST(CliSearchFormatTest, JsonLinesOnEveryNetworkHoldKeysThatDeriveToTheirAddresses) {
    const TempFolder dir("jsonl");
    const std::string pass = dir.path + "/pass", owner = dir.path + "/owner.key";
    std::ofstream(pass) << "correct horse battery\n";
    const CliRun made = runCli("split-key new --out " + owner);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string publicKey = made.out.substr(0, 66);

    const struct {
        const char* name;
        std::string args;
        const char* member;
        std::size_t count;  // a keystore file takes seconds to make
        bool toFile;
    } modes[] = {
        {"clear", "", "key", 2, true},
        {"encrypted", "--encrypt --passphrase-file " + pass, "encryptedKey", 1, false},
        {"split-key", "--public-key " + publicKey, "partialKey", 2, false},
    };
    for (const char* network : {"btc", "segwit", "eth", "tron"}) {
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(network) + " " + mode.name);
            // Every key matches: no pattern.
            const std::string file = dir.path + "/found_" + network;
            const CliRun r = runCli("search --network " + std::string(network) + " --threads 1 --format jsonl --count " +
                                    std::to_string(mode.count) + " " + mode.args +
                                    (mode.toFile ? " --output " + file : ""));
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string text = mode.toFile ? fileText(file) : r.out;
            if (mode.toFile) {
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(std::filesystem::status(file).permissions(),
                          std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            }
            ASSERT_TRUE(text.ends_with("}\n")) << text;
            std::istringstream lines(text);
            std::size_t count = 0;
            for (std::string line; std::getline(lines, line); ++count) {
                QJsonObject o;
                ASSERT_TRUE(parseJsonLine(line, o));
                EXPECT_EQ(o.size(), 3) << line;
                EXPECT_EQ(member(o, "network"), network);
                const std::string address = member(o, "address");
                ASSERT_TRUE(o.contains(QLatin1String(mode.member))) << line;
                std::string key;  // the clear key text, opened the way the member says
                if (std::string_view(mode.member) == "key") {
                    key = member(o, "key");
                } else if (std::string_view(mode.member) == "partialKey") {
                    const CliRun c = runCli("split-key combine --network " + std::string(network) + " --key-file " +
                                            owner + " --address " + address + " " + member(o, "partialKey"));
                    ASSERT_EQ(c.status, 0) << c.err;
                    key = c.out.substr(c.out.find('\t') + 1, c.out.find('\n') - c.out.find('\t') - 1);
                } else {
                    // A keystore file is an object of its own, passed on to decrypt as it stands.
                    const QJsonValue encrypted = o[QLatin1String("encryptedKey")];
                    const std::string opening = "\"encryptedKey\":";
                    const std::string given = encrypted.isObject()
                                                  ? line.substr(line.find(opening) + opening.size(),
                                                                line.size() - line.find(opening) - opening.size() - 1)
                                                  : encrypted.toString().toStdString();
                    EXPECT_TRUE(given.starts_with(encrypted.isObject() ? "{" : "6P")) << line;
                    const std::string in = dir.path + "/encrypted";
                    std::ofstream(in) << given << "\n";
                    const CliRun d = runCli("decrypt --network " + std::string(network) + " --passphrase-file " +
                                            pass + " < " + in);
                    ASSERT_EQ(d.status, 0) << d.err;
                    EXPECT_EQ(d.out.substr(0, d.out.find('\t')), address);
                    key = d.out.substr(d.out.find('\t') + 1, d.out.find('\n') - d.out.find('\t') - 1);
                }
                const CliRun derived = runCli("derive --network " + std::string(network) + " " + key);
                EXPECT_EQ(derived.out, address + "\n" + key + "\n") << derived.err;
            }
            EXPECT_EQ(count, mode.count);
            EXPECT_EQ(summaryNumber(r.err, " found"), static_cast<double>(count)) << r.err;
        }
    }
}

// --format tsv is what the search prints without --format, in the same bytes.
TEST(CliSearchFormatTest, TsvIsTheDefault) {
    for (const char* format : {"", " --format tsv", " --format=tsv"}) {
        SCOPED_TRACE(format);
        const CliRun r = runCli(std::string("search --network tron --count 2 --threads 1") + format);
        ASSERT_EQ(r.status, 0) << r.err;
        bool complete = false;
        const auto lines = parseLines(r.out, &complete);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(complete);
        std::string expected;
        for (const Line& l : lines) {
            EXPECT_EQ(l.network, "Tron (TRX)");
            EXPECT_EQ(l.address.size(), 34u);
            EXPECT_EQ(l.key.size(), 64u);
            expected += l.network + "\t" + l.address + "\t" + l.key + "\n";
        }
        EXPECT_EQ(r.out, expected);
    }
}
