// SPDX-License-Identifier: MIT
// Passphrases for the commands that work on encrypted keys: the first line of a file, or typed
// on the terminal without echo; either way into memory that is wiped.
#pragma once

#include <cstddef>
#include <string>

#include "core/crypto/secret.h"

namespace orlim::cli {

/** The longest passphrase taken, in bytes; a longer one is refused rather than cut short. */
inline constexpr std::size_t kMaxPassphrase = 1024;

/** A passphrase, or why there is none: one line for an error message. */
struct Passphrase {
    crypto::SecretText text;
    std::string error;   // empty when `text` holds the passphrase
    std::string source;  // where it came from, for messages: "the first line of 'p.txt'"

    [[nodiscard]] bool ok() const noexcept { return error.empty(); }
};

/**
 * The first line of the file at `path`, without its line end ("\n" or "\r\n"). A file that
 * cannot be read, that is empty, or whose first line is empty or too long gives an error.
 */
[[nodiscard]] Passphrase readPassphraseFile(const char* path);

/**
 * Asks on the terminal: `prompt` on standard error, the reply read from /dev/tty with echo
 * off. Echo comes back however the reading ends: with the reply, on an error, or on SIGINT,
 * SIGTERM, SIGHUP or SIGQUIT, which then take their default course. No terminal (a cron job,
 * a pipeline under setsid) or an empty reply gives an error.
 */
[[nodiscard]] Passphrase readPassphraseFromTerminal(const char* prompt);

/**
 * A passphrase to encrypt keys under: the first line of the file at `path`, or with "-" typed
 * twice on the terminal, where replies that differ give an error, since a mistyped passphrase
 * would lock the keys away. Bytes that are not UTF-8 give an error too: other wallets take a
 * passphrase as text, and BIP38 derives from its normal form, which only text has.
 */
[[nodiscard]] Passphrase readNewPassphrase(const char* path);

/**
 * Why `passphrase` is not UTF-8 text, saying where it came from and which byte begins no
 * character ("the passphrase (the first line of 'p.txt') is not UTF-8 text: its byte 4 is
 * 0xE9"), or empty when it is UTF-8 throughout.
 */
[[nodiscard]] std::string notUtf8(const Passphrase& passphrase);

/** The passphrase's length in characters (UTF-8 sequences), for a warning about short ones. */
[[nodiscard]] std::size_t characterCount(const Passphrase& passphrase) noexcept;

}  // namespace orlim::cli
