// SPDX-License-Identifier: MIT
// The owner's side of a split-key search, shared by `orlim-cli split-key` and the window: the
// key file that holds d, and what a searcher's line becomes once d is added to it.
#pragma once

#include <string>
#include <string_view>

#include "core/crypto/generators.h"

namespace orlim::crypto {

/** How making a key file went; on `made`, `publicKey` is P. */
struct KeyFileMade {
    enum class Status { made, exists, cannotCreate, cannotWrite };
    Status status = Status::cannotCreate;
    int error = 0;  // errno of cannotCreate and cannotWrite
    UncompressedPoint publicKey{};
};

/**
 * Draws a new d from the operating system and writes it, as 64 hexadecimal digits and a line
 * end, to a file made anew at `path` for its owner alone (0600). An existing file is never
 * replaced, and a symbolic link at `path` is not followed, so a planted link cannot send the
 * key elsewhere. The file and its folder entry are synced before P is returned; a file that
 * could not be written whole is removed again. d lives only in wiped memory.
 */
[[nodiscard]] KeyFileMade makeSplitKeyFile(const std::string& path);

/** How reading a key file went. */
struct KeyFileRead {
    enum class Status { read, cannotOpen, notAKey };
    Status status = Status::cannotOpen;
    int error = 0;              // errno of cannotOpen
    bool openToOthers = false;  // group or others have some access: worth a warning
    unsigned mode = 0;          // the file's permission bits
};

/** d from a file that makeSplitKeyFile wrote (surrounding white space allowed). */
[[nodiscard]] KeyFileRead readSplitKeyFile(const std::string& path, PrivateKey& d);

/** A 64-digit hexadecimal key in 1 … n−1. */
[[nodiscard]] bool parseKeyHex(std::string_view text, PrivateKey& out);

/** One line a split-key search printed, with d added to its partial key. */
struct CombinedLine {
    enum class Status {
        combined,      // `result` holds the whole key, checked against every address given
        otherNetwork,  // a search line of `lineNetwork`, not of the network asked for
        notALine,      // more fields than a search line has
        noPartialKey,  // the last field is no key: cut short, or not a partial key at all
        negation,      // s is −d: their sum is no key
        otherAddress,  // the whole key gives `address`, not `expected`
    };
    Status status = Status::notALine;
    std::string lineNetwork;  // otherNetwork: the display name the line gives
    std::string address;      // combined, otherAddress: the address of the whole key
    std::string expected;     // otherAddress: the address the line or the caller gave
    bool checked = false;     // combined: some address was given and matched
    GeneratorResult result;   // combined: the whole key and its address
};

/**
 * Combines one input: a bare partial key, "address TAB partial", or a line as search prints it
 * ("display name TAB address TAB partial"). The whole key (d + s) is derived afresh through
 * libsecp256k1 and must give the line's address and `address`, where given.
 */
[[nodiscard]] CombinedLine combineSplitKeyLine(Network network, const PrivateKey& d, std::string_view line,
                                               std::string_view address = {});

}  // namespace orlim::crypto
