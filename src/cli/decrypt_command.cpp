// SPDX-License-Identifier: MIT
// orlim-cli decrypt: keys that were printed under a passphrase, back in the clear, each checked
// against the address printed beside it before it is shown.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include <unistd.h>

#include "cli/commands.h"
#include "cli/line_reader.h"
#include "core/crypto/encrypted_keys.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/passphrase.h"
#include "core/crypto/generators.h"
#include "core/crypto/key_encryption.h"
#include "core/crypto/self_check.h"
#include "core/text/trim.h"

namespace orlim::cli {

namespace {

// Decrypts a batch of keys under one passphrase and prints a key only once its checks have passed.
// runDecrypt settles the options and the passphrase first, then takes standard input line by line:
// parseLine splits the line, the network picks the decryption, and the address derived from the
// key is compared with the one on the line and then with a second derivation. A failure that
// concerns one line is reported through failLine and the loop moves on, while a refused
// passphrase, unreadable input or failed output ends the run. The 3 here marks a key that fails an
// address check.
constexpr int kDerivesElsewhere = 3;
// The first line of the window's BIP38 export (src/ui/encrypted_export.cpp), which names its columns.
constexpr std::string_view kExportHeader = "Network\tAddress\tEncryptedKey";

// Returns the status as well as printing, so that a caller can report and leave in one statement.
// The option parser is handed this same function for its own errors.
int fail(const std::string& message) {
    std::fprintf(stderr, "orlim-cli decrypt: %s\n", message.c_str());
    return kBadInput;
}

// The status is handed back rather than acted on: the caller either folds it into the run's status
// and goes on, or returns it at once.
int failLine(std::size_t lineNumber, const std::string& message, int status = kBadInput) {
    std::fprintf(stderr, "orlim-cli decrypt: line %zu: %s\n", lineNumber, message.c_str());
    return status;
}

// The three %s take networkChoices(), the BIP38 chains and the keystore chains, in that order. The
// exit statuses are spelled out in the text, so a change to them in the code has to be made here
// too.
void printDecryptHelp() {
    std::printf(
        "Usage: orlim-cli decrypt --network %s [--passphrase-file FILE]\n"
        "\n"
        "Reads encrypted keys from standard input, one per line: the lines 'orlim-cli search\n"
        "--encrypt' prints (network, address and encrypted key, separated by tabs), or an\n"
        "encrypted key alone; the window's BIP38 export, whose first line names the columns,\n"
        "is read as it is. Prints each key's address and private key, separated by a tab,\n"
        "once the key is found to derive to the address on its line.\n"
        "%s keys are BIP38 (6P...); %s keys are keystore files on one line.\n"
        "  --passphrase-file FILE  the passphrase is the first line of FILE; without it, or\n"
        "                          with '-', it is asked for on the terminal, without echo\n"
        "Exit status: 0 when every key was printed; 2 for bad input, a wrong passphrase\n"
        "included; 3 when a key decrypts but derives to another address than its line names\n"
        "(it is not printed); 4 when standard output could not take a line.\n",
        networkChoices().c_str(), chainList(EncryptedForm::bip38).c_str(),
        chainList(EncryptedForm::keystore).c_str());
}

/** What a line holds: the encrypted key, and the address it must derive to if the line names one. */
struct Line {
    std::string_view address;  // empty for a line that is the encrypted key alone
    // Both fields are views into the text given to parseLine, so they hold only until runDecrypt
    // reads the next line into that buffer.
    std::string_view encrypted;
};

/** The line's fields, or an error message. */
std::string parseLine(Network network, std::string_view text, Line& line) {
    // The number of tabs alone decides the line's shape: none means a bare key, two mean three
    // fields, and another count is refused.
    const auto tabs = std::count(text.begin(), text.end(), '\t');
    if (tabs == 0) {
        line = {{}, text};
    } else if (tabs == 2) {
        const auto first = text.find('\t');
        const auto second = text.find('\t', first + 1);
        const std::string_view name = text.substr(0, first);
        // For "X\tA\tK" the tabs are at 1 and 3, so the address is substr(2, 1), "A", and the key
        // is substr(4), "K".
        line = {text.substr(first + 1, second - first - 1), text.substr(second + 1)};
        if (name != displayName(network))
            return "the line is for '" + printable(name) + "', not " + std::string(displayName(network));
        // An empty address stands for "no address to check" in runDecrypt. A three-field line with
        // a blank address must therefore stop here, or its key would be printed without the
        // comparison its form promises.
        if (line.address.empty()) return "the address is missing";
    } else {
        return "expected the network, the address and the encrypted key separated by tabs, or the "
               "encrypted key alone";
    }
    if (line.encrypted.empty()) return "the encrypted key is missing";
    // Only the first character is looked at, to tell a key of the other form from a damaged one
    // and name the form that is wanted. The decryption itself judges the rest.
    switch (crypto::encryptedFormOf(network)) {
    case EncryptedForm::bip38:
        if (line.encrypted.starts_with('{'))
            return "a keystore file, but " + std::string(shortName(network)) + " keys are BIP38 (6P...)";
        break;
    case EncryptedForm::keystore:
        if (!line.encrypted.starts_with('{'))
            return "not a keystore file, which is what " + std::string(shortName(network)) + " keys are encrypted in";
        break;
    }
    return {};
}

}  // namespace

// Arguments, network and passphrase are all settled before the first line is read, so an error in
// them leaves standard output empty. After that, lines are handled one at a time, and keys already
// printed stay printed whatever a later line does.
int runDecrypt(int argc, char** argv) {
    const OptionParser parser(
        {{"--network", ValueKind::text, false, "--network needs a value (" + networkCodes() + ")"},
         {"--passphrase-file", ValueKind::file, false, "--passphrase-file needs a file, or '-' for the terminal"}},
        {{OptionRule::Kind::required, "--network", {}, "missing --network (" + networkCodes() + ")"}},
        "unknown argument ", "; try --help");
    CommandLine args;
    if (const auto end = parser.read(argc, argv, args, fail, printDecryptHelp, "decrypt")) return *end;
    // This must come before the value of --network is dereferenced below: the required rule is
    // what guarantees that there is one.
    if (const std::string error = parser.checkRules(args); !error.empty()) return fail(error);
    const std::string_view networkText = *args.value("--network");
    const std::string passphraseFile(args.value("--passphrase-file").value_or("-"));
    Network network{};
    if (!parseNetwork(networkText, network))
        return fail("unknown network '" + printable(networkText) + "' (use " + networkCodes() + ")");

    const Passphrase passphrase = passphraseFile == "-" ? readPassphraseFromTerminal("Passphrase: ")
                                                        : readPassphraseFile(passphraseFile.c_str());
    if (!passphrase.ok()) return fail(passphrase.error);
    const std::string_view pass(passphrase.text.data(), passphrase.text.size());
    // BIP38 derives from the passphrase's normal form, which only text has; a keystore may have
    // been made from any bytes, so they are tried as they are.
    const std::string notText = notUtf8(passphrase);
    if (!notText.empty() && crypto::encryptedFormOf(network) == crypto::EncryptedForm::bip38) return fail(notText);

    int status = 0;  // the gravest of the lines': 3 before 2
    std::size_t keys = 0;
    LineReader lines(STDIN_FILENO);
    // One buffer serves every line; next() clears it before filling it again, which ends the life
    // of the views taken from the previous line.
    crypto::SecretText text;
    for (;;) {
        const LineReader::Result read = lines.next(text);
        if (read == LineReader::Result::end) break;
        const std::size_t number = lines.lineNumber();
        if (read != LineReader::Result::line) {
            // What comes after such a line cannot be told from it: the reading ends here.
            status = std::max(status, read == LineReader::Result::readError
                                          ? fail("cannot read standard input: " + lines.reason())
                                          : fail("line " + std::to_string(number) + " " + lines.reason() +
                                                 "; nothing after it was read"));
            break;
        }
        // Tabs are left out of the trimmed characters because they separate the fields. A line
        // ending in its second tab keeps it, and is reported as missing its key instead of having
        // the wrong number of fields.
        const std::string_view trimmedText = text::trimmed({text.data(), text.size()}, " \r");
        if (trimmedText.empty() || (number == 1 && trimmedText == kExportHeader)) continue;
        // Counted before parsing, so input holding nothing but malformed lines is not also
        // reported as empty at the end.
        ++keys;
        Line line;
        if (const std::string error = parseLine(network, trimmedText, line); !error.empty()) {
            // Taking the maximum keeps an earlier, graver status: after a mismatch (3), a
            // malformed line (2) leaves 3.
            status = std::max(status, failLine(number, error));
            continue;
        }

        // Declared inside the loop so that no key or error from an earlier line can be taken for
        // this one's.
        crypto::DecryptedKey key;
        try {
            switch (crypto::encryptedFormOf(network)) {
            case EncryptedForm::bip38: key = crypto::decryptBip38(network, line.encrypted, pass); break;
            case EncryptedForm::keystore: key = crypto::decryptKeystore(line.encrypted, pass); break;
            }
        } catch (const std::exception& e) {
            // The machine refused the KDF (OpenSSL, or memory under a tight limit); another line
            // may cost less, so this one alone fails.
            status = std::max(status, failLine(number, std::string("cannot decrypt it on this machine: ") + e.what()));
            continue;
        }
        // The first group of errors concerns this line's data alone, so the loop goes on to the
        // next line. The last two return from the function, and later lines are not read.
        if (key.error) {
            switch (*key.error) {
            case crypto::DecryptError::malformed:
            case crypto::DecryptError::unsupported:
            case crypto::DecryptError::tooCostly:
                status = std::max(status, failLine(number, std::string(crypto::describe(*key.error))));
                continue;
            case crypto::DecryptError::addressMismatch:
                status = std::max(status, failLine(number, std::string(crypto::describe(*key.error)) +
                                                               "; nothing was printed for it",
                                                   kDerivesElsewhere));
                continue;
            // The one passphrase is for every line: what refuses it here refuses it everywhere.
            case crypto::DecryptError::passphraseNotUtf8:
                return fail(notText.empty() ? std::string(crypto::describe(*key.error)) : notText);
            case crypto::DecryptError::wrongPassphrase:
                // When a passphrase that is not UTF-8 was let through for a keystore, the message
                // says so, since its encoding may be why it did not fit.
                return failLine(number, std::string(crypto::describe(*key.error)) +
                                            (notText.empty() ? "" : "; " + notText + ", so it was tried as those bytes alone"));
            }
        }
        // Without this, the derivation below would give the compressed-key address, and a bare key
        // would be printed beside an address other than the one it was encrypted for.
        if (!key.compressed) {
            status = std::max(status, failLine(number, "a BIP38 key of an uncompressed-key address; Orlim's "
                                                       "addresses are of compressed keys"));
            continue;
        }

        const GeneratorResult result = crypto::derive(network, key.key);
        // A bare key names no address, so this comparison is skipped for it and the re-derivation
        // below still applies.
        if (!line.address.empty() && result.address() != line.address) {
            status = std::max(status, failLine(number, "the key decrypts, but derives to " + std::string(result.address().view()) +
                                                           ", not to the line's address; nothing was printed for it",
                                               kDerivesElsewhere));
            continue;
        }
        // Has to stand before the write: once a wrong pair is on standard output it cannot be
        // taken back.
        if (!crypto::rederivesTo(result)) {
            status = std::max(status, failLine(number, "INTERNAL ERROR: the key did not match its independent "
                                                       "re-derivation; it was not printed. Please report this.",
                                               kDerivesElsewhere));
            continue;
        }
        int error = 0;
        // A failed write ends the run at once, since later keys would go to the same output.
        if (writeSecretLine({result.address().view(), "\t", result.privateKey().view(), "\n"}, error) != WriteOutcome::written)
            return reportOutputFailure("decrypt", error);
    }
    // With a status already set, the reason has been printed, so this message is kept for input
    // that was empty, blank or only the header.
    if (keys == 0 && status == 0) return fail("standard input held no encrypted key");
    return status;
}

}  // namespace orlim::cli
