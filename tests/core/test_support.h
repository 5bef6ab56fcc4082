// SPDX-License-Identifier: MIT
// Helpers shared by the core tests: the key vectors file and running a program, also on a terminal.
#pragma once

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace orlim::test {

/** A key for records whose key does not matter: 31 zero bytes, then `last`. */
inline std::array<std::uint8_t, 32> keyOf(std::uint8_t last) {
    std::array<std::uint8_t, 32> key{};
    key[31] = last;
    return key;
}

/** Address bytes for records whose address does not matter: 19 zero bytes, then `last`. */
inline std::array<std::uint8_t, 20> payloadOf(std::uint8_t last) {
    std::array<std::uint8_t, 20> payload{};
    payload[19] = last;
    return payload;
}

/** The tab-separated fields of each line of `out`. */
inline std::vector<std::vector<std::string>> tabFields(const std::string& out) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        for (std::string field; std::getline(f, field, '\t');) fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

/** One row of tests/data/keys.tsv, vectors derived independently of this code base. */
struct KeyVector {
    std::string keyHex, compressedPubkeyHex, hash160Hex, btcAddress, btcWif, ethAddress, tronAddress, segwitAddress;
};

inline std::vector<KeyVector> loadKeyVectors() {
    std::ifstream in(ORLIM_TEST_DATA "/keys.tsv");
    if (!in) throw std::runtime_error("cannot open keys.tsv");
    std::vector<KeyVector> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        KeyVector v;
        std::getline(fields, v.keyHex, '\t');
        std::getline(fields, v.compressedPubkeyHex, '\t');
        std::getline(fields, v.hash160Hex, '\t');
        std::getline(fields, v.btcAddress, '\t');
        std::getline(fields, v.btcWif, '\t');
        std::getline(fields, v.ethAddress, '\t');
        std::getline(fields, v.tronAddress, '\t');
        std::getline(fields, v.segwitAddress, '\t');
        rows.push_back(v);
    }
    return rows;
}

/** The VmFlags of the mapping that holds `p` ("rd wr mr mw me dd lo …"), from /proc/self/smaps. */
inline std::string mappingFlags(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    const auto addr = reinterpret_cast<std::uintptr_t>(p);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &lo, &hi) == 2) {  // a mapping's first line
            inside = addr >= lo && addr < hi;
            continue;
        }
        if (inside && line.starts_with("VmFlags:")) return line.substr(8) + " ";
    }
    return {};
}

/** Whether a mapping's VmFlags hold `flag` ("dd": not in core dumps; "lo": locked in RAM). */
inline bool hasFlag(const std::string& flags, const std::string& flag) {
    return flags.find(" " + flag + " ") != std::string::npos;
}

#ifdef ORLIM_CLI
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

/**
 * Runs orlim-cli (or `program`) with `args` through the shell; `prefix` goes before the program
 * (e.g. timeout, or a variable of its environment).
 */
inline CliRun runCli(const std::string& args, const std::string& prefix = "", const std::string& program = ORLIM_CLI) {
    // One file per test process: tests that run side by side must not read each other's errors.
    const std::string errFile = ::testing::TempDir() + "orlim_cli_err_" + std::to_string(::getpid()) + ".txt";
    const std::string cmd = prefix + " " + program + " " + args + " 2>" + errFile;
    FILE* p = ::popen(cmd.c_str(), "r");
    CliRun r{-1, {}, {}};
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (FILE* e = std::fopen(errFile.c_str(), "r")) {
        while ((n = std::fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
        std::fclose(e);
    }
    std::remove(errFile.c_str());
    return r;
}

/**
 * Runs orlim-cli with `args`, its standard input 8 MiB of NUL bytes (`fill` 0) or of `fill`
 * without a line end, as /dev/zero or a binary file gives it, and expects the refusal: status 2,
 * nothing on standard output, `err` on standard error, and the input not read to its end, which
 * is more than a pipe holds (the writer then fails on the pipe the program left).
 */
inline void expectEndlessLineRefused(const std::string& args, char fill, const std::string& err) {
    SCOPED_TRACE(args + (fill == 0 ? " < NUL bytes" : std::string(" < ") + fill + "..."));
    const std::string marker = ::testing::TempDir() + "orlim_cli_writer_" + std::to_string(::getpid()) + ".txt";
    std::string writer = "head -c 8388608 /dev/zero";
    if (fill != 0) writer += std::string(" | tr '\\0' '") + fill + "'";
    const CliRun r = runCli(args, "{ " + writer + "; echo $? > " + marker + "; } |");
    std::ifstream in(marker);
    int writerStatus = -1;
    in >> writerStatus;
    std::remove(marker.c_str());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, err);
    EXPECT_NE(writerStatus, 0) << "the program read all of its input";
}

/** orlim-cli with `args` on a pseudo-terminal of its own, as when a user types at it. */
class OnTerminal {
public:
    explicit OnTerminal(const std::vector<std::string>& args) {
        args_.push_back("orlim-cli");
        args_.insert(args_.end(), args.begin(), args.end());
        std::vector<char*> argv;  // made before the fork: the child only calls exec
        for (auto& a : args_) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::execv(ORLIM_CLI, argv.data());
            ::_exit(127);
        }
    }
    ~OnTerminal() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }

    /** Reads what the terminal shows until `text` is among it, for at most 30 seconds. */
    bool waitFor(std::string_view text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) return shown_.find(text) != std::string::npos;  // EIO: the program is gone
            shown_.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }

    void type(std::string_view keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    /** Whether the terminal echoes what is typed; the master side reports the terminal's own modes. */
    [[nodiscard]] bool echoes() const {
        termios t{};
        ::tcgetattr(master_, &t);
        return (t.c_lflag & ECHO) != 0;
    }

    /** The exit status, or 128 + the signal that ended the program. */
    int wait() {
        int st = 0;
        ::waitpid(pid_, &st, 0);
        exited_ = true;
        waitFor("\x01never\x01");  // collect what it printed last
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }

    [[nodiscard]] const std::string& shown() const { return shown_; }

private:
    std::vector<std::string> args_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string shown_;
};
#endif  // ORLIM_CLI

}  // namespace orlim::test
