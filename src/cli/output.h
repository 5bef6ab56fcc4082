// SPDX-License-Identifier: MIT
// Standard output for lines that must not be lost, and safe echoes of outside text in errors.
#pragma once

#include <csignal>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace orlim::cli {

/** Exit status when standard output could not take a line: what was printed is all there is. */
inline constexpr int kOutputFailed = 4;

/** The signal that asked the program to stop (SIGINT or SIGTERM), or 0. */
extern volatile std::sig_atomic_t stopSignal;

/**
 * Installs the SIGINT and SIGTERM handlers, which only record the signal. They are installed
 * without SA_RESTART on purpose: a write blocked on a reader that does not read then returns, so
 * the program can end promptly instead of waiting for the reader.
 */
void installStopHandlers();

enum class WriteOutcome { written, interrupted, failed };

/**
 * Writes all of `line` to standard output with write(2), without a buffer in between, so that a
 * line counts as printed exactly when the system took all of it. A short write goes on with the
 * rest and EINTR is retried; but when a stop signal is pending and nothing of the line has gone
 * out yet, the line is left out and `interrupted` returned. On failure `error` holds errno.
 */
[[nodiscard]] WriteOutcome writeLine(std::string_view line, int& error);

/** The longest line writeSecretLine takes: room for a keystore file on one line (about 500 bytes). */
inline constexpr std::size_t kMaxSecretLine = 1024;

/**
 * writeLine for a line that holds a key: `parts` are joined in a stack buffer (at most
 * kMaxSecretLine bytes together) that is wiped once the write is done, whatever its outcome.
 */
[[nodiscard]] WriteOutcome writeSecretLine(std::initializer_list<std::string_view> parts, int& error);

/** Prints "orlim-cli COMMAND: cannot write to standard output: REASON" and returns kOutputFailed. */
int reportOutputFailure(const char* command, int error);

/**
 * The complaint about the first option of `once` that `argv` (from argv[1]) gives more than
 * once, plainly or as "--x=…": "--network is given more than once; it takes one value". Empty
 * when there is none. An option of `withValue` takes the next argument as its value unless
 * given as "--x=…", so a value is never read as an option.
 */
[[nodiscard]] std::string repeatedOption(int argc, char** argv, std::initializer_list<std::string_view> once,
                                         std::initializer_list<std::string_view> withValue);

/**
 * Outside text made safe for one line of a message: control characters (C0, DEL and C1), a
 * backslash and bytes that are not UTF-8 are written as escapes, so a bad argument can neither
 * split the line nor send escape sequences to the terminal. Other characters stay as they are.
 */
[[nodiscard]] std::string printable(std::string_view text);

/** Where `text` stops being UTF-8: the index of the first byte that begins no character, if any. */
[[nodiscard]] std::optional<std::size_t> firstNonUtf8Byte(std::string_view text);

}  // namespace orlim::cli
