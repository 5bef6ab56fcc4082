// Helpers shared by the core tests: the key vectors file and running a program.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlim::test {

/** One row of tests/data/keys.tsv, vectors derived independently of this code base. */
struct KeyVector {
    std::string keyHex, compressedPubkeyHex, hash160Hex, btcAddress, btcWif, ethAddress, tronAddress;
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
        rows.push_back(v);
    }
    return rows;
}

}  // namespace orlim::test
