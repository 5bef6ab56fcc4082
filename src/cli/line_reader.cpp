// SPDX-License-Identifier: MIT
#include "cli/line_reader.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace orlim::cli {

namespace {
// Splits what read(2) delivers into lines. next() consumes buffer_ from begin_ to end_ and refills
// it when the two meet, so bytes after a line end wait for the next call. An end or an error goes
// through stop() into final_; from then on next() repeats that result, and reason() words it.
constexpr std::size_t kChunk = 4096;
}  // namespace

// With a one-byte buffer, nothing beyond the line end is taken from fd, which leaves the rest for
// another reader.
LineReader::LineReader(int fd, std::size_t maxLength, bool oneByteAtATime)
    : fd_(fd), max_(maxLength), buffer_(oneByteAtATime ? 1 : kChunk) {}

LineReader::Result LineReader::stop(Result r) noexcept {
    final_ = r;
    return r;
}

LineReader::Result LineReader::next(crypto::SecretText& line) {
    if (final_ != Result::line) return final_;
    line.clear();
    // Reserving the full limit keeps the appends below from reallocating and copying the text.
    line.reserve(max_);
    ++number_;
    bool any = false;  // a byte of this line, its line end included
    for (;;) {
        if (begin_ == end_) {
            if (atEnd_) break;
            const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error_ = errno;
                return stop(Result::readError);
            }
            if (n == 0) {
                atEnd_ = true;
                break;
            }
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        const char* from = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const auto* lineEnd = static_cast<const char*>(std::memchr(from, '\n', available));
        const std::size_t take = lineEnd != nullptr ? static_cast<std::size_t>(lineEnd - from) : available;
        any = true;
        if (std::memchr(from, '\0', take) != nullptr) return stop(Result::nulByte);
        // line.size() never exceeds max_, so the subtraction cannot wrap; exactly max_ bytes still
        // pass.
        if (take > max_ - line.size()) return stop(Result::tooLong);
        line.insert(line.end(), from, from + take);
        begin_ += take;
        if (lineEnd != nullptr) {
            ++begin_;
            return Result::line;
        }
    }
    if (any) return Result::line;  // the last line, without a line end
    // No line began, so the count is taken back: after two lines it goes 2, 3, 2.
    --number_;
    return stop(Result::end);
}

std::string LineReader::reason() const {
    switch (final_) {
    case Result::line:
    case Result::end: return "no more lines";
    case Result::tooLong: return "has more than " + std::to_string(max_) + " bytes without a line end";
    case Result::nulByte: return "has a NUL byte, which text never has";
    case Result::readError: return std::strerror(error_);
    }
    return {};
}

}  // namespace orlim::cli
