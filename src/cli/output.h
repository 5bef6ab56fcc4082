// SPDX-License-Identifier: MIT
// Standard output for lines that must not be lost, and safe echoes of outside text in errors.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orlim::cli {

/** Exit status when standard output could not take a line: what was printed is all there is. */
inline constexpr int kOutputFailed = 4;

/**
 * The signal that asked the program to stop (SIGINT or SIGTERM), or 0. An atomic rather than a
 * volatile sig_atomic_t: the set-up watch and the MPI relay read it from other threads, and a
 * lock-free atomic is as safe to store from a handler.
 */
extern std::atomic<int> stopSignal;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only store to a lock-free atomic");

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

/** writeLine to another descriptor. */
[[nodiscard]] WriteOutcome writeLine(int fd, std::string_view line, int& error);

/** The longest line writeSecretLine takes: room for a keystore file on one line (about 500 bytes). */
inline constexpr std::size_t kMaxSecretLine = 1024;

/**
 * writeLine for a line that holds a key: `parts` are joined in a stack buffer (at most
 * kMaxSecretLine bytes together) that is wiped once the write is done, whatever its outcome.
 */
[[nodiscard]] WriteOutcome writeSecretLine(std::initializer_list<std::string_view> parts, int& error);

/**
 * Where a command's result lines go: standard output, or a file of its own that it made, where
 * each line is on the disk before it counts. The lines that reached it are always whole.
 */
class LineSink {
public:
    LineSink() = default;  // standard output
    ~LineSink();
    LineSink(LineSink&& other) noexcept;
    LineSink& operator=(LineSink&& other) noexcept;
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    /**
     * Makes `path`, readable and writable by the user alone, for the lines: never an existing
     * file, nor through a link. An error message naming the file, or empty.
     */
    [[nodiscard]] std::string create(const std::string& path);

    /**
     * `parts` joined into one line and given to the system in one write, from a buffer that is
     * wiped afterwards (at most kMaxSecretLine bytes); to a file, then also forced to the disk
     * with fdatasync. A line that fails there is cut off again, so the file ends with the last
     * line that counted. Signals and failures as writeLine.
     */
    [[nodiscard]] WriteOutcome write(std::span<const std::string_view> parts, int& error) const;

    /** "standard output", or the file's name quoted. */
    [[nodiscard]] std::string name() const;
    [[nodiscard]] bool isFile() const { return fd_ != -1; }

private:
    int fd_ = -1;
    std::string path_;
};

/**
 * Opens `path` for writing as a new file, mode 0600: O_EXCL, so an existing one (which may hold
 * keys) is never replaced, and O_NOFOLLOW, so a link planted there cannot send the lines
 * elsewhere. The descriptor, or -1 with errno set.
 */
[[nodiscard]] int createPrivateFile(const std::string& path);

/** Makes a new entry in `path`'s folder durable: fsync of the folder, where it can be opened. */
void syncFolderOf(const std::string& path);

/** Prints "orlim-cli COMMAND: cannot write to standard output: REASON" and returns kOutputFailed. */
int reportOutputFailure(const char* command, int error);

/** The same for `sink`, which names a file where it is one. */
int reportOutputFailure(const char* command, const LineSink& sink, int error);

/**
 * Outside text made safe for one line of a message: control characters (C0, DEL and C1), a
 * backslash and bytes that are not UTF-8 are written as escapes, so a bad argument can neither
 * split the line nor send escape sequences to the terminal. Other characters stay as they are.
 */
[[nodiscard]] std::string printable(std::string_view text);

}  // namespace orlim::cli
