// SPDX-License-Identifier: MIT
#include "cli/passphrase.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "cli/line_reader.h"
#include "cli/output.h"
#include "core/text/utf8.h"

namespace orlim::cli {

namespace {

std::string tooLongMessage() {
    return "the passphrase is longer than " + std::to_string(kMaxPassphrase) + " bytes";
}

/**
 * The first line of `fd` into `out`, a byte at a time so nothing past the line is consumed, or the
 * error that refuses it. A line end "\r\n" counts as one. `nothing`: not even a line end came
 * before the end of the input. `what` names the source for messages.
 */
std::string readLine(int fd, crypto::SecretText& out, bool& nothing, const std::string& what) {
    // One byte more than the longest passphrase: room for the "\r" of a "\r\n".
    LineReader lines(fd, kMaxPassphrase + 1, true);
    switch (lines.next(out)) {
    case LineReader::Result::line: break;
    case LineReader::Result::end: nothing = true; return {};
    case LineReader::Result::readError: return "cannot read " + what + ": " + lines.reason();
    case LineReader::Result::tooLong: return tooLongMessage();
    case LineReader::Result::nulByte: return "the passphrase " + lines.reason();
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    if (out.size() > kMaxPassphrase) return tooLongMessage();
    return {};
}

Passphrase failure(std::string error) {
    Passphrase p;
    p.error = std::move(error);
    return p;
}

// The terminal's state while echo is off, for the signal handler that puts it back.
int gTty = -1;
termios gSaved{};
volatile std::sig_atomic_t gEchoOff = 0;
constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restoreEchoAndEnd(int sig) {
    // Only async-signal-safe calls: the terminal as it was, then the signal's own default.
    if (gEchoOff) ::tcsetattr(gTty, TCSANOW, &gSaved);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    ::raise(sig);  // delivered when the handler returns, the signal being blocked until then
}

/** Echo off on the terminal for as long as it lives, and the handlers that undo it on a signal. */
class EchoOff {
public:
    explicit EchoOff(int tty) {
        gTty = tty;
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler == SIG_IGN) continue;  // left ignored, as whoever started us asked
            struct sigaction sa {};
            sa.sa_handler = restoreEchoAndEnd;
            sigemptyset(&sa.sa_mask);
            ::sigaction(kEndingSignals[i], &sa, nullptr);
        }
        termios quiet = gSaved;
        // ECHONL still shows the Enter, so the next line starts where the user expects it.
        quiet.c_lflag = (quiet.c_lflag & ~static_cast<tcflag_t>(ECHO)) | ECHONL;
        gEchoOff = 1;
        ok_ = ::tcsetattr(tty, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        ::tcsetattr(gTty, TCSANOW, &gSaved);  // TCSANOW: lines typed ahead stay for whoever reads next
        gEchoOff = 0;
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    [[nodiscard]] bool ok() const noexcept { return ok_; }

private:
    std::array<struct sigaction, kEndingSignals.size()> previous_{};
    bool ok_ = false;
};

}  // namespace

Passphrase readPassphraseFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(std::string("cannot read the passphrase file: ") + std::strerror(errno));
    Passphrase p;
    p.source = "the first line of '" + printable(path) + "'";
    bool nothing = false;
    const std::string error = readLine(fd, p.text, nothing, "the passphrase file");
    ::close(fd);
    if (!error.empty()) return failure(error);
    if (p.text.empty()) return failure(nothing ? "the passphrase file is empty" : "the passphrase file's first line is empty");
    return p;
}

Passphrase readPassphraseFromTerminal(const char* prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return failure("no terminal to ask for the passphrase on; give it with --passphrase-file FILE");
    if (::tcgetattr(tty, &gSaved) != 0) {
        ::close(tty);
        return failure("no terminal to ask for the passphrase on; give it with --passphrase-file FILE");
    }
    Passphrase p;
    p.source = "typed on the terminal";
    bool nothing = false;
    std::string error;
    {
        const EchoOff quiet(tty);
        if (!quiet.ok()) error = std::string("cannot read the passphrase from the terminal: ") + std::strerror(errno);
        (void)!::write(STDERR_FILENO, prompt, std::strlen(prompt));
        if (error.empty()) error = readLine(tty, p.text, nothing, "the passphrase from the terminal");
    }
    ::close(tty);
    if (!error.empty()) return failure(error);
    if (p.text.empty()) return failure("no passphrase was typed");
    return p;
}

Passphrase readNewPassphrase(const char* path) {
    Passphrase p;
    if (std::string_view(path) != "-") {
        p = readPassphraseFile(path);
    } else {
        p = readPassphraseFromTerminal("Passphrase: ");
        if (!p.ok()) return p;
        Passphrase again = readPassphraseFromTerminal("Repeat the passphrase: ");
        if (!again.ok()) return again;
        if (again.text != p.text) return failure("the two passphrases typed differ");
    }
    if (const std::string why = p.ok() ? notUtf8(p) : std::string(); !why.empty()) return failure(why);
    return p;
}

std::string notUtf8(const Passphrase& passphrase) {
    const std::string_view text(passphrase.text.data(), passphrase.text.size());
    const auto at = utf8::firstInvalidByte(text);
    if (!at) return {};
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[*at])));
    return "the passphrase (" + passphrase.source + ") is not UTF-8 text: its byte " + std::to_string(*at + 1) +
           " is " + byte;
}

std::size_t characterCount(const Passphrase& passphrase) noexcept {
    return utf8::characters(std::string_view(passphrase.text.data(), passphrase.text.size()));
}

}  // namespace orlim::cli
