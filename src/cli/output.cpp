// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/crypto/secret.h"
#include "core/text/utf8.h"

namespace orlim::cli {

// Writes result lines straight to a descriptor and makes outside text printable for messages.
// LineSink::write joins the parts in a wiped buffer and passes them to writeLine, which loops over
// write(2); for a file it then syncs, and cuts a failed line off again. The signal handler shares
// stopSignal with writeLine, which looks at it when a write is interrupted. A sink whose
// descriptor is -1 stands for standard output and is never closed.
std::atomic<int> stopSignal{0};

namespace {
extern "C" void onStopSignal(int sig) { stopSignal = sig; }
}  // namespace

void installStopHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: see the header
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

WriteOutcome writeLine(std::string_view line, int& error) { return writeLine(STDOUT_FILENO, line, error); }

WriteOutcome writeLine(int fd, std::string_view line, int& error) {
    // `done` counts the bytes already taken: if 60 of 100 go out, the next write offers the other
    // 40. No line end is added, so `line` must bring its own.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            // A line is printed whole or not at all: once part of it is out, finish it.
            if (stopSignal && done == 0) return WriteOutcome::interrupted;
            continue;
        }
        error = n < 0 ? errno : EIO;  // 0 bytes for a non-empty write: the device took nothing
        return WriteOutcome::failed;
    }
    return WriteOutcome::written;
}

WriteOutcome writeSecretLine(std::initializer_list<std::string_view> parts, int& error) {
    return LineSink().write(std::span(parts.begin(), parts.size()), error);
}

LineSink::~LineSink() {
    if (fd_ != -1) ::close(fd_);
}

// The source is left at -1, so the descriptor is closed once; a sink moved from writes to standard
// output.
LineSink::LineSink(LineSink&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

LineSink& LineSink::operator=(LineSink&& other) noexcept {
    if (this != &other) {
        if (fd_ != -1) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

std::string LineSink::create(const std::string& path) {
    const int fd = createPrivateFile(path);
    if (fd < 0) {
        if (errno == EEXIST)
            return "'" + printable(path) + "' exists already (as a file or a link); --output never writes over one, "
                   "so choose another name";
        return "cannot create '" + printable(path) + "': " + std::strerror(errno);
    }
    syncFolderOf(path);
    // The former file is let go only once the new one exists; after a failed create the sink still
    // writes where it did.
    if (fd_ != -1) ::close(fd_);
    fd_ = fd;
    path_ = path;
    return {};
}

WriteOutcome LineSink::write(std::span<const std::string_view> parts, int& error) const {
    crypto::Secret<std::array<char, kMaxSecretLine>> line;
    std::size_t n = 0;
    for (std::string_view part : parts) {
        // Compared with the room left, so the sum cannot overflow: with 1000 of 1024 bytes filled,
        // a part of 30 throws, before anything is written.
        if (part.size() > line.size() - n) throw std::length_error("LineSink::write: line too long");
        n += part.copy(line.data() + n, part.size());
    }
    if (fd_ == -1) return writeLine({line.data(), n}, error);
    // Where this line begins, for cutting it off. If the file held 300 bytes and 40 more got out
    // before a failure, it is cut back to 300. The offset must go back too, as ftruncate leaves it
    // at 340 and the next line would follow a gap of zero bytes. Without a known offset (-1)
    // nothing is cut.
    const off_t start = ::lseek(fd_, 0, SEEK_CUR);
    WriteOutcome outcome = writeLine(fd_, {line.data(), n}, error);
    if (outcome == WriteOutcome::written && ::fdatasync(fd_) != 0) {
        error = errno;
        outcome = WriteOutcome::failed;
    }
    // Part of a line (a full disk, a size limit) is no line: the file keeps only whole ones.
    if (outcome == WriteOutcome::failed && start >= 0 && ::ftruncate(fd_, start) == 0)
        (void)::lseek(fd_, start, SEEK_SET);
    return outcome;
}

std::string LineSink::name() const { return fd_ == -1 ? "standard output" : "'" + printable(path_) + "'"; }

int createPrivateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The mode given to open passes through the umask, which can only take rights away; this
    // makes it 0600 exactly.
    if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
        // close and unlink may change errno, and the caller builds its message from it. Removing
        // the path is right here because O_EXCL means this call made the file.
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

void syncFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // "keys.txt" gives ".", "/keys.txt" gives "/" and "/a/keys.txt" gives "/a"; without the middle
    // case the root would become an empty name.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

int reportOutputFailure(const char* command, int error) { return reportOutputFailure(command, LineSink(), error); }

int reportOutputFailure(const char* command, const LineSink& sink, int error) {
    std::fprintf(stderr, "\norlim-cli %s: cannot write to %s: %s\n", command, sink.name().c_str(),
                 std::strerror(error));
    return kOutputFailed;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto escapeByte = [&out](unsigned char b) {
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\x%02X", b);
        out += buf;
    };
    for (std::size_t i = 0; i < text.size();) {
        // Plain char may be signed; without the cast a byte such as 0xE9 could be negative and
        // pass for ASCII.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // Doubled, so a typed backslash and n cannot be mistaken for an escaped line end.
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c == 0x7F) escapeByte(c);
                else out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = utf8::sequenceAt(text, i, cp);
        // Only this one byte is escaped and the scan resumes at the next, so text after a bad byte
        // survives: 41 FF 42 becomes "A\xFFB".
        if (len == 0) {
            escapeByte(c);
            ++i;
        } else if (cp >= 0x80 && cp <= 0x9F) {  // C1 controls: some terminals act on them
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
            out += buf;
            i += len;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace orlim::cli
