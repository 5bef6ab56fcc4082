// SPDX-License-Identifier: MIT
// Split-key searches as their owner and a searcher run them: the owner's key never leaves its
// file, and every combined key is confirmed by orlim-cli derive. Searches over an MPI job run
// on this one machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/crypto/encoding.h"
#include "core/crypto/split_key.h"
#include "core/device/opencl_device.h"
#include "test_support.h"

using orlim::test::CliRun;
using orlim::test::runCli;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

bool isLowerHex64(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

/**
 * mpirun as the tests start it: processes beyond the cores, and as root where CI runs so.
 * Under AddressSanitizer the leak check is left out for these processes alone: Open MPI keeps
 * allocations past MPI_Finalize and unloads its plugins, whose frames then cannot be told from
 * ours. Every other test still checks this program's own code for leaks.
 */
std::string mpirun(int processes) {
    std::string cmd = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" timeout 120 mpirun --oversubscribe";
    if (::geteuid() == 0) cmd += " --allow-run-as-root";
    return cmd + " -n " + std::to_string(processes);
}

/** Whether the ICD loader finds an OpenCL device; a search on one is skipped without. */
bool haveDevice() {
    static const bool have = !orlim::device::listDevices().empty();
    return have;
}

/** A search on the first OpenCL device alone. */
constexpr const char* kDeviceAlone = "--device 0 --threads 0";

/** A folder of its own per test, with an owner's key made by `split-key new`. */
class CliSplitKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("orlim_split_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        keyFile_ = dir_ / "owner.key";
        const CliRun r = runCli("split-key new --out " + keyFile_.string());
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.out.size(), 67u) << r.out;
        publicKey_ = r.out.substr(0, 66);
    }
    void TearDown() override { fs::remove_all(dir_); }

    /** The search's lines combined by the owner: "address TAB key" per line, and the status. */
    CliRun combine(const std::string& network, const std::string& searchOutput, const std::string& extra = "") {
        const fs::path in = dir_ / "found.txt";
        writeFile(in, searchOutput);
        return runCli("split-key combine --network " + network + " --key-file " + keyFile_.string() + " " + extra +
                      " < " + in.string());
    }

    /** Every line of a search holds a partial key whose combination derive confirms. */
    void expectCombinesToRealKeys(const std::string& network, const std::string& displayName,
                                  const std::string& searchOutput) {
        const auto found = orlim::test::tabFields(searchOutput);
        const CliRun c = combine(network, searchOutput);
        ASSERT_EQ(c.status, 0) << c.err;
        const auto combined = orlim::test::tabFields(c.out);
        ASSERT_EQ(combined.size(), found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            ASSERT_EQ(found[i].size(), 3u);
            EXPECT_EQ(found[i][0], displayName);
            EXPECT_TRUE(isLowerHex64(found[i][2])) << found[i][2];
            ASSERT_EQ(combined[i].size(), 2u);
            EXPECT_EQ(combined[i][0], found[i][1]);
            // derive takes the key text itself (a WIF for Bitcoin) and must give the same pair.
            const CliRun d = runCli("derive --network " + network + " " + combined[i][1]);
            EXPECT_EQ(d.out, combined[i][0] + "\n" + combined[i][1] + "\n") << d.err;
        }
    }

    fs::path dir_, keyFile_;
    std::string publicKey_;
};

}  // namespace

TEST_F(CliSplitKeyTest, NewWritesTheKeyForItsOwnerAloneAndPrintsItsPublicKey) {
    struct stat st {};
    ASSERT_EQ(::stat(keyFile_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = readFile(keyFile_);
    ASSERT_EQ(text.size(), 65u);
    EXPECT_EQ(text.back(), '\n');
    ASSERT_TRUE(isLowerHex64(text.substr(0, 64)));
    const auto d = orlim::crypto::hexDecode(text.substr(0, 64));
    std::array<std::uint8_t, 32> key{};
    std::copy(d->begin(), d->end(), key.begin());
    EXPECT_EQ(orlim::crypto::compressedHex(orlim::crypto::publicKey(key)), publicKey_);
}

namespace {

/**
 * orlim-cli with `args`, its standard output a pipe whose reader is gone before it starts, as
 * behind `| head -c 0`; SIGPIPE at its default, as a shell leaves it. The status is 128 + the
 * signal for a program a signal ended.
 */
CliRun runIntoClosedPipe(std::vector<std::string> args, const fs::path& errFile) {
    args.insert(args.begin(), "orlim-cli");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {-1, {}, {}};
    ::close(out[0]);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(ORLIM_CLI, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err);
    int st = 0;
    ::waitpid(pid, &st, 0);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), {}, readFile(errFile)};
}

}  // namespace

// A public key that nobody can read leaves no private key behind: with nothing depending on it
// yet, the key file goes, whether the output is a full device or a reader that went away.
TEST_F(CliSplitKeyTest, NewLeavesNoKeyFileWhenThePublicKeyCannotBeShown) {
    const fs::path key = dir_ / "unseen.key";
    const CliRun full = runCli("split-key new --out " + key.string() + " >/dev/full");
    EXPECT_EQ(full.status, 4);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    EXPECT_FALSE(fs::exists(key));

    const CliRun gone = runIntoClosedPipe({"split-key", "new", "--out", key.string()}, dir_ / "err.txt");
    EXPECT_EQ(gone.status, 4);
    EXPECT_EQ(gone.err, "\norlim-cli split-key new: cannot write to standard output: Broken pipe\n");
    EXPECT_FALSE(fs::exists(key));
}

// On the processor's workers, on the OpenCL device alone (which adds P itself), and on both.
TEST_F(CliSplitKeyTest, SearchOnEveryNetworkCombinesToKeysThatDeriveConfirms) {
    const struct {
        const char* network;
        const char* pattern;
        const char* displayName;
        const char* workers;
    } cases[] = {{"btc", "--prefix A", "Bitcoin (BTC)", "--threads 2"},
                 {"segwit", "--prefix x", "Bitcoin SegWit (BTC)", "--threads 2"},
                 {"eth", "--prefix a --suffix 0", "Ethereum (ETH)", "--threads 2"},
                 {"tron", "--prefix A", "Tron (TRX)", "--threads 2"},
                 {"btc", "--prefix A", "Bitcoin (BTC)", kDeviceAlone},
                 {"segwit", "--suffix q", "Bitcoin SegWit (BTC)", kDeviceAlone},
                 {"eth", "--prefix a --suffix 0", "Ethereum (ETH)", kDeviceAlone},
                 {"tron", "--prefix A", "Tron (TRX)", "--device 0 --threads 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.network) + " " + c.workers);
        if (std::string_view(c.workers).find("--device") != std::string_view::npos && !haveDevice()) {
            std::printf("[  SKIPPED ] %s %s: no OpenCL device on this machine\n", c.network, c.workers);
            continue;
        }
        const CliRun r = runCli(std::string("search --network ") + c.network + " " + c.pattern + " --count 3 " +
                                c.workers + " --public-key " + publicKey_);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(orlim::test::tabFields(r.out).size(), 3u);
        expectCombinesToRealKeys(c.network, c.displayName, r.out);
    }
    // Piped straight from the search, as a user would.
    const CliRun piped = runCli("search --network tron --prefix A --count 2 --threads 1 --public-key " + publicKey_ +
                                " | " ORLIM_CLI " split-key combine --network tron --key-file " + keyFile_.string());
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(orlim::test::tabFields(piped.out).size(), 2u);
}

// Leading zeros are where a hand-made combination goes wrong: a partial key of small value and
// keys whose sum wraps past n must keep all 64 digits and their own address.
TEST_F(CliSplitKeyTest, CombineKeepsLeadingZerosAndWrapsPastTheOrder) {
    const auto d = orlim::crypto::hexDecode(readFile(keyFile_).substr(0, 64));
    std::array<std::uint8_t, 32> key{};
    std::copy(d->begin(), d->end(), key.begin());
    const orlim::crypto::UncompressedPoint p = orlim::crypto::publicKey(key);
    for (const std::string& partial : {std::string(63, '0') + "1",
                                      std::string("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140")}) {
        SCOPED_TRACE(partial);
        const auto s = orlim::crypto::hexDecode(partial);
        std::array<std::uint8_t, 32> sBytes{};
        std::copy(s->begin(), s->end(), sBytes.begin());
        orlim::crypto::PrivateKey whole;
        ASSERT_TRUE(orlim::crypto::combineKeys(key, sBytes, whole));
        const CliRun c = runCli("split-key combine --network eth --key-file " + keyFile_.string() + " " + partial);
        ASSERT_EQ(c.status, 0) << c.err;
        const auto lines = orlim::test::tabFields(c.out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0][1], orlim::crypto::hexEncode(whole));
        EXPECT_TRUE(isLowerHex64(lines[0][1]));
        EXPECT_TRUE(orlim::crypto::splitKeyRederivesTo(orlim::Network::eth, p, lines[0][0], sBytes));
    }
}

TEST_F(CliSplitKeyTest, BadInputIsOneLineWithNothingOnStdout) {
    const std::string key = " --key-file " + keyFile_.string();
    const std::string foundTron =
        runCli("search --network tron --prefix A --count 1 --threads 1 --public-key " + publicKey_).out;
    const auto tronLine = orlim::test::tabFields(foundTron).at(0);
    writeFile(dir_ / "tron.txt", foundTron);
    writeFile(dir_ / "notakey.key", "hello\n");
    const std::string n = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
    const struct {
        std::string args;
        int status;
        const char* mentions;
    } cases[] = {
        {"split-key new --out " + keyFile_.string(), 2, "never overwritten"},
        {"split-key new", 2, "--out"},
        {"split-key frob", 2, "frob"},
        {"search --network btc --public-key 02" + std::string(64, '0'), 2, "--public-key"},  // no point has x = 0
        {"search --network btc --public-key " + publicKey_.substr(0, 64), 2, "--public-key"},
        {"search --network btc --public-key 05" + publicKey_.substr(2), 2, "--public-key"},
        {"search --network btc --prefix A --mpi", 2, "--public-key"},
        {"split-key combine --network btc" + key + " 12345", 2, "partial key"},
        {"split-key combine --network btc" + key + " " + std::string(64, '0'), 2, "partial key"},
        {"split-key combine --network btc" + key + " " + n, 2, "partial key"},
        {"split-key combine --network btc" + key + " " + std::string(63, 'g') + "1", 2, "partial key"},
        {"split-key combine --network tron" + key + " --address " + tronLine[1] + "x " + tronLine[2], 3, "address"},
        {"split-key combine --network btc" + key + " < " + (dir_ / "tron.txt").string(), 2, "Tron (TRX)"},
        {"split-key combine --network tron --key-file " + (dir_ / "missing.key").string() + " " + tronLine[2], 2,
         "missing.key"},
        {"split-key combine --network tron --key-file " + (dir_ / "notakey.key").string() + " " + tronLine[2], 2,
         "does not hold a private key"},
        {"split-key combine --network tron " + tronLine[2], 2, "--key-file"},
    };
    const std::string keyBefore = readFile(keyFile_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(keyFile_), keyBefore);

    // A line whose address was tampered with is refused on its own; the good lines still print.
    std::string tampered = foundTron;
    // Another last character, whatever the search gave: one in 58 addresses already ends in "z".
    const char other = tronLine[1].back() == 'z' ? 'y' : 'z';
    tampered.replace(tampered.find(tronLine[1]), tronLine[1].size(), tronLine[1].substr(0, 33) + other);
    const CliRun mixed = combine("tron", foundTron + tampered);
    EXPECT_EQ(mixed.status, 3);
    EXPECT_EQ(orlim::test::tabFields(mixed.out).size(), 1u);
    EXPECT_NE(mixed.err.find("line 2"), std::string::npos) << mixed.err;
}

// Input that never ends a line (combine < /dev/zero) is refused at the line's limit, with its
// number, and read no further.
TEST_F(CliSplitKeyTest, CombineRefusesInputWithoutLineEndsWithoutReadingItAll) {
    const struct {
        char fill;
        const char* err;
    } cases[] = {
        {0, "orlim-cli split-key: line 1 has a NUL byte, which text never has; nothing after it was read\n"},
        {'x', "orlim-cli split-key: line 1 has more than 4096 bytes without a line end; nothing after it was read\n"},
    };
    for (const auto& c : cases)
        orlim::test::expectEndlessLineRefused("split-key combine --network eth --key-file " + keyFile_.string(), c.fill,
                                              c.err);
}

// A bare partial key adds up with any key file, so combined with the wrong one it makes a key of
// another address: it is printed with the address it makes, and a warning says nothing was
// checked. With the search's line the wrong key file is caught.
TEST_F(CliSplitKeyTest, CombineWarnsOfWhatItCannotCheck) {
    const CliRun found = runCli("search --network tron --prefix A --count 2 --threads 1 --public-key " + publicKey_);
    ASSERT_EQ(found.status, 0) << found.err;
    const auto lines = orlim::test::tabFields(found.out);
    const fs::path otherKey = dir_ / "other.key";
    ASSERT_EQ(runCli("split-key new --out " + otherKey.string()).status, 0);

    const CliRun bare =
        runCli("split-key combine --network tron --key-file " + otherKey.string() + " " + lines.at(0).at(2));
    EXPECT_EQ(bare.status, 0) << bare.err;
    const auto combined = orlim::test::tabFields(bare.out);
    ASSERT_EQ(combined.size(), 1u);
    EXPECT_NE(combined[0].at(0), lines[0][1]);
    EXPECT_EQ(runCli("derive --network tron " + combined[0].at(1)).out, combined[0][0] + "\n" + combined[0][1] + "\n");
    EXPECT_EQ(bare.err, "orlim-cli split-key: warning: the partial key came without its address, so nothing checked "
                        "that " + combined[0][0] + " is the address searched for; give --address, or the search's "
                        "whole line, to have it checked\n");
    writeFile(dir_ / "found.txt", found.out);
    EXPECT_EQ(runCli("split-key combine --network tron --key-file " + otherKey.string() + " < " +
                     (dir_ / "found.txt").string()).status, 3);

    // A key file others can read is named once, however many lines it combines.
    fs::permissions(keyFile_, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    const CliRun open = combine("tron", found.out);
    EXPECT_EQ(open.status, 0) << open.err;
    EXPECT_EQ(orlim::test::tabFields(open.out).size(), 2u);
    EXPECT_EQ(open.err, "orlim-cli split-key: warning: the key file '" + keyFile_.string() +
                            "' is open to other users (mode 0644); make it yours alone: chmod 600 '" +
                            keyFile_.string() + "'\n");
}

// Three processes of one MPI job: the first prints exactly --count lines, each once, then every
// process stops and mpirun returns.
TEST_F(CliSplitKeyTest, MpiJobPrintsExactlyTheCountOnceAndStopsEveryProcess) {
    const CliRun r = runCli("search --mpi --network tron --prefix AB --count 25 --threads 1 --public-key " + publicKey_,
                            mpirun(3));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = orlim::test::tabFields(r.out);
    ASSERT_EQ(lines.size(), 25u) << r.err;
    std::set<std::string> addresses;
    for (const auto& l : lines) addresses.insert(l.at(1));
    EXPECT_EQ(addresses.size(), 25u);
    EXPECT_NE(r.err.find("on 3 processes"), std::string::npos) << r.err;
    expectCombinesToRealKeys("tron", "Tron (TRX)", r.out);
}

// With --output, the first process alone makes and writes the file (the others would find it
// taken): the job's matches are in it, whole, and nothing goes to standard output; as JSON Lines
// too, which the first process writes for the others' matches as for its own.
TEST_F(CliSplitKeyTest, MpiJobWritesItsOutputFileFromTheFirstProcess) {
    for (const std::string format : {"tsv", "jsonl"}) {
        SCOPED_TRACE(format);
        const fs::path file = dir_ / ("job." + format);
        const CliRun r = runCli("search --mpi --network tron --prefix AB --count 25 --threads 1 --public-key " +
                                    publicKey_ + " --format " + format + " --output " + file.string(),
                                mpirun(3));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find("exists already"), std::string::npos) << r.err;
        std::string text = readFile(file);
        if (format == "jsonl") {
            // Each line as the TSV line with the same fields, which combine reads.
            std::string asTsv;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line));
                ASSERT_TRUE(d.isObject()) << line;
                const QJsonObject o = d.object();
                EXPECT_EQ(o.size(), 3) << line;
                EXPECT_EQ(o[QStringLiteral("network")].toString(), QStringLiteral("tron"));
                asTsv += "Tron (TRX)\t" + o[QStringLiteral("address")].toString().toStdString() + "\t" +
                         o[QStringLiteral("partialKey")].toString().toStdString() + "\n";
            }
            text = asTsv;
        }
        const auto lines = orlim::test::tabFields(text);
        ASSERT_EQ(lines.size(), 25u) << r.err;
        expectCombinesToRealKeys("tron", "Tron (TRX)", text);
    }
}

// A build without MPI (ORLIM_WITH_MPI off) links no MPI library, refuses --mpi with status 2
// before it searches, and makes split-key searches on one machine as the real build does.
TEST_F(CliSplitKeyTest, WithoutMpiTheSearchRefusesMpiAndSearchesAlone) {
    const std::string search = "search --network tron --prefix A --count 2 --threads 1 --public-key " + publicKey_;
    const CliRun refused = runCli(search + " --mpi", "", ORLIM_CLI_WITHOUT_MPI);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("built without MPI"), std::string::npos) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;

    const CliRun alone = runCli(search, "", ORLIM_CLI_WITHOUT_MPI);
    ASSERT_EQ(alone.status, 0) << alone.err;
    expectCombinesToRealKeys("tron", "Tron (TRX)", alone.out);

    const CliRun needed = runCli("-d " ORLIM_CLI_WITHOUT_MPI, "", "readelf");
    ASSERT_EQ(needed.status, 0) << needed.err;
    EXPECT_NE(needed.out.find("NEEDED"), std::string::npos);
    EXPECT_EQ(needed.out.find("libmpi"), std::string::npos) << needed.out;
}

// Over a longer run the other processes' matches reach the output, and their keys the summary.
// With the device alone, what the second process finds comes from its own host's device: the
// job's processes each open and check it themselves (the one opening takes seconds on pocl).
TEST_F(CliSplitKeyTest, MpiJobPrintsWhatTheOtherProcessesFind) {
    const struct {
        const char* workers;
        const char* duration;
    } cases[] = {{"--threads 1", "4"}, {kDeviceAlone, "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workers);
        if (c.workers == kDeviceAlone && !haveDevice()) {
            std::printf("[  SKIPPED ] %s: no OpenCL device on this machine\n", c.workers);
            continue;
        }
        // About one key in 256 matches, so even under a sanitizer the other process finds dozens.
        const CliRun r = runCli(std::string("search --mpi --network eth --prefix ab --duration ") + c.duration +
                                    " --count 1000000 " + c.workers + " --public-key " + publicKey_,
                                mpirun(2));
        EXPECT_EQ(r.status, 1) << r.err;  // time is up before a million matches
        const auto byOthers = r.err.find(" by the other processes");
        ASSERT_NE(byOthers, std::string::npos) << r.err;
        const auto open = r.err.rfind('(', byOthers);
        EXPECT_GT(std::stoll(r.err.substr(open + 1, byOthers - open - 1)), 0) << r.err;
        // derive runs once a line: the first twenty stand for the rest.
        std::string first;
        std::istringstream lines(r.out);
        std::string line;
        for (int n = 0; n < 20 && std::getline(lines, line); ++n) first += line + "\n";
        expectCombinesToRealKeys("eth", "Ethereum (ETH)", first);
    }
}

namespace {

/** The pid of the process of an MPI job with rank `rank` whose command line holds `marker`. */
pid_t rankProcess(int rank, const std::string& marker) {
    const std::string wanted = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (!std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::string cmdline = readFile(entry.path() / "cmdline");
        if (cmdline.find(marker) == std::string::npos || cmdline.find("mpirun") != std::string::npos) continue;
        std::string environ = readFile(entry.path() / "environ");
        std::replace(environ.begin(), environ.end(), '\0', '\n');
        if (("\n" + environ).find("\n" + wanted + "\n") != std::string::npos) return std::stoi(name);
    }
    return -1;
}

}  // namespace

// A process that dies ends the job the MPI way: mpirun returns, and what was printed before
// stays printed, in whole lines that combine to real keys. mpirun passes the first process's
// output on in pieces of its own choosing and drops what it holds when it ends a job, so the
// last line can be cut short; combine must refuse such a piece rather than make a key of it.
TEST_F(CliSplitKeyTest, AProcessThatDiesEndsTheJobAndKeepsWhatWasPrinted) {
    const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt", status = dir_ / "status.txt";
    const std::string job = mpirun(3) + " " ORLIM_CLI " search --mpi --network tron --prefix AB --count 1000000 "
                            "--threads 1 --public-key " + publicKey_ + " > " + out.string() + " 2> " + err.string() +
                            "; echo $? > " + status.string();
    ASSERT_EQ(std::system(("sh -c '" + job + "' &").c_str()), 0);
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 600 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return orlim::test::tabFields(readFile(out)).size() >= 3; })) << readFile(err);
    pid_t victim = -1;
    ASSERT_TRUE(waitFor([&] { return (victim = rankProcess(1, publicKey_)) > 0; }));
    ASSERT_EQ(::kill(victim, SIGKILL), 0);

    ASSERT_TRUE(waitFor([&] { return !readFile(status).empty(); })) << "mpirun did not end the job";
    EXPECT_NE(std::stoi(readFile(status)), 0);
    EXPECT_TRUE(waitFor([&] { return rankProcess(0, publicKey_) < 0 && rankProcess(2, publicKey_) < 0; }))
        << "a process of the job outlived it";
    const std::string printed = readFile(out);
    const std::string whole = printed.substr(0, printed.rfind('\n') + 1);
    ASSERT_GE(orlim::test::tabFields(whole).size(), 3u);
    expectCombinesToRealKeys("tron", "Tron (TRX)", whole);
    const std::string cut = printed.substr(whole.size());
    const auto cutFields = orlim::test::tabFields(cut);
    if (!cut.empty() && cutFields[0].size() == 3 && isLowerHex64(cutFields[0][2])) {
        expectCombinesToRealKeys("tron", "Tron (TRX)", cut);  // only its line end was lost
    } else if (!cut.empty()) {
        const CliRun c = combine("tron", cut);
        EXPECT_EQ(c.status, 2) << cut;
        EXPECT_EQ(c.out, "") << cut;
    }
}
