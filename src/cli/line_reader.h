// SPDX-License-Identifier: MIT
// Lines of text from a file descriptor, each within a length: every line the commands read comes
// through here, so that input that never ends a line (/dev/zero, /dev/urandom, a binary file)
// is refused at a fixed size instead of growing memory without end.
#pragma once

#include <cstddef>
#include <string>

#include "core/crypto/secret.h"

namespace orlim::cli {

/**
 * The longest line the commands take, in bytes before its line end. The longest real one is a
 * keystore file on one line: ours is about 500 bytes, one that ethers writes with its own fields
 * 781, and decrypt's line adds a network and an address to it; four kilobytes leave room for
 * any wallet's few fields more.
 */
inline constexpr std::size_t kMaxLineLength = 4096;

class LineReader {
public:
    enum class Result {
        line,      // a line, possibly the last one without a line end
        end,       // the input ended before another line
        tooLong,   // more than the maximum before a line end
        nulByte,   // a NUL byte, which no line of text holds
        readError  // the system refused the read; error() tells why
    };

    /**
     * Reads `fd`, which stays open. `oneByteAtATime` takes nothing past a line: for a passphrase
     * read from an input that carries more after it, or from the terminal.
     */
    explicit LineReader(int fd, std::size_t maxLength = kMaxLineLength, bool oneByteAtATime = false);

    /**
     * The next line into `line` (reserved to the maximum, so a secret leaves no copy behind as
     * it grows), without its "\n"; a "\r" before it is kept. Anything but `line` is final: the
     * reader has nothing more to give, and says the same again if asked.
     */
    Result next(crypto::SecretText& line);

    /** The number of the line last given or refused, from 1. */
    [[nodiscard]] std::size_t lineNumber() const noexcept { return number_; }

    /**
     * Why the last call gave no line, to follow what was read in an error message ("line 3 has
     * more than 4096 bytes without a line end"), or the system's reason for a failed read.
     */
    [[nodiscard]] std::string reason() const;

private:
    Result stop(Result r) noexcept;

    int fd_;
    std::size_t max_;
    crypto::SecretText buffer_;  // input read but not yet given, at [begin_, end_)
    std::size_t begin_ = 0, end_ = 0;
    std::size_t number_ = 0;
    bool atEnd_ = false;
    Result final_ = Result::line;  // the result that ended the reading, once there is one
    int error_ = 0;
};

}  // namespace orlim::cli
