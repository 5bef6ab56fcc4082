// Helpers shared by the core tests: the key vectors file and running a program.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orlim::test {

/** A key for records whose key does not matter: 31 zero bytes, then `last`. */
inline std::array<std::uint8_t, 32> keyOf(std::uint8_t last) {
    std::array<std::uint8_t, 32> key{};
    key[31] = last;
    return key;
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

/** Runs orlim-cli with `args` through the shell; `prefix` goes before the program (e.g. timeout). */
inline CliRun runCli(const std::string& args, const std::string& prefix = "") {
    // One file per test process: tests that run side by side must not read each other's errors.
    const std::string errFile = ::testing::TempDir() + "orlim_cli_err_" + std::to_string(::getpid()) + ".txt";
    const std::string cmd = prefix + " " + ORLIM_CLI + " " + args + " 2>" + errFile;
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
#endif  // ORLIM_CLI

}  // namespace orlim::test
