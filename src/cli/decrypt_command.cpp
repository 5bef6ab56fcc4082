// orlim-cli decrypt: keys that were printed under a passphrase, back in the clear, each checked
// against the address printed beside it before it is shown.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "core/crypto/encrypted_keys.h"
#include "cli/output.h"
#include "cli/passphrase.h"
#include "core/crypto/generators.h"
#include "core/crypto/key_encryption.h"
#include "core/crypto/self_check.h"

namespace orlim::cli {

namespace {

constexpr int kDerivesElsewhere = 3;
// A keystore line is half a kilobyte; anything much longer is not one of ours.
constexpr std::size_t kMaxLine = 64 * 1024;

int fail(const std::string& message) {
    std::fprintf(stderr, "orlim-cli decrypt: %s\n", message.c_str());
    return kBadInput;
}

int failLine(std::size_t lineNumber, const std::string& message, int status = kBadInput) {
    std::fprintf(stderr, "orlim-cli decrypt: line %zu: %s\n", lineNumber, message.c_str());
    return status;
}

void printDecryptHelp() {
    std::printf(
        "Usage: orlim-cli decrypt --network %s [--passphrase-file FILE]\n"
        "\n"
        "Reads encrypted keys from standard input, one per line: the lines 'orlim-cli search\n"
        "--encrypt' prints (network, address and encrypted key, separated by tabs), or an\n"
        "encrypted key alone. Prints each key's address and private key, separated by a tab,\n"
        "once the key is found to derive to the address on its line.\n"
        "Bitcoin keys are BIP38 (6P...); Ethereum and Tron keys are keystore files on one line.\n"
        "  --passphrase-file FILE  the passphrase is the first line of FILE; without it, or\n"
        "                          with '-', it is asked for on the terminal, without echo\n"
        "Exit status: 0 when every key was printed; 2 for bad input, a wrong passphrase\n"
        "included; 3 when a key decrypts but derives to another address than its line names\n"
        "(it is not printed); 4 when standard output could not take a line.\n",
        networkChoices().c_str());
}

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \r") - first + 1);
}

/** What a line holds: the encrypted key, and the address it must derive to if the line names one. */
struct Line {
    std::string_view address;  // empty for a line that is the encrypted key alone
    std::string_view encrypted;
};

/** The line's fields, or an error message. */
std::string parseLine(Network network, std::string_view text, Line& line) {
    const auto tabs = std::count(text.begin(), text.end(), '\t');
    if (tabs == 0) {
        line = {{}, text};
    } else if (tabs == 2) {
        const auto first = text.find('\t');
        const auto second = text.find('\t', first + 1);
        const std::string_view name = text.substr(0, first);
        line = {text.substr(first + 1, second - first - 1), text.substr(second + 1)};
        if (name != displayName(network))
            return "the line is for '" + printable(name) + "', not " + std::string(displayName(network));
        if (line.address.empty()) return "the address is missing";
    } else {
        return "expected the network, the address and the encrypted key separated by tabs, or the "
               "encrypted key alone";
    }
    if (line.encrypted.empty()) return "the encrypted key is missing";
    const crypto::EncryptedForm form = crypto::encryptedFormOf(network);
    if (form == crypto::EncryptedForm::bip38 && line.encrypted.starts_with('{'))
        return "a keystore file, but " + std::string(shortName(network)) + " keys are BIP38 (6P...)";
    if (form == crypto::EncryptedForm::keystore && !line.encrypted.starts_with('{'))
        return "not a keystore file, which is what " + std::string(shortName(network)) + " keys are encrypted in";
    return {};
}

}  // namespace

int runDecrypt(int argc, char** argv) {
    std::string_view networkText;
    const char* passphraseFile = nullptr;
    bool haveNetwork = false;
    if (const std::string repeated = repeatedOption(argc, argv, {"--network", "--passphrase-file"},
                                                    {"--network", "--passphrase-file"});
        !repeated.empty())
        return fail(repeated);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printDecryptHelp();
            return std::fflush(stdout) == 0 ? 0 : reportOutputFailure("decrypt", errno);
        }
        if (arg == "--network") {
            if (i + 1 >= argc) return fail("--network needs a value (" + networkCodes() + ")");
            networkText = argv[++i];
            haveNetwork = true;
        } else if (arg == "--passphrase-file") {
            if (i + 1 >= argc) return fail("--passphrase-file needs a file, or '-' for the terminal");
            passphraseFile = argv[++i];
        } else if (arg.starts_with("--network=")) {
            networkText = arg.substr(10);
            haveNetwork = true;
        } else if (arg.starts_with("--passphrase-file=")) {
            passphraseFile = argv[i] + 18;
        } else {
            return fail("unknown argument '" + printable(arg) + "'; try --help");
        }
    }
    if (!haveNetwork) return fail("missing --network (" + networkCodes() + ")");
    Network network{};
    if (!parseNetwork(networkText, network))
        return fail("unknown network '" + printable(networkText) + "' (use " + networkCodes() + ")");

    const bool fromTerminal = passphraseFile == nullptr || std::string_view(passphraseFile) == "-";
    const Passphrase passphrase =
        fromTerminal ? readPassphraseFromTerminal("Passphrase: ") : readPassphraseFile(passphraseFile);
    if (!passphrase.ok()) return fail(passphrase.error);
    const std::string_view pass(passphrase.text.data(), passphrase.text.size());

    int status = 0;  // the gravest of the lines': 3 before 2
    std::size_t keys = 0;
    std::string text;
    for (std::size_t number = 1; std::getline(std::cin, text); ++number) {
        if (text.size() > kMaxLine) {
            status = std::max(status, failLine(number, "too long for an encrypted key"));
            continue;
        }
        const std::string_view trimmedText = trimmed(text);
        if (trimmedText.empty()) continue;
        ++keys;
        Line line;
        if (const std::string error = parseLine(network, trimmedText, line); !error.empty()) {
            status = std::max(status, failLine(number, error));
            continue;
        }

        const crypto::DecryptedKey key = crypto::encryptedFormOf(network) == crypto::EncryptedForm::bip38
                                             ? crypto::decryptBip38(line.encrypted, pass)
                                             : crypto::decryptKeystore(line.encrypted, pass);
        if (key.error) {
            switch (*key.error) {
            case crypto::DecryptError::malformed:
            case crypto::DecryptError::unsupported:
                status = std::max(status, failLine(number, std::string(crypto::describe(*key.error))));
                continue;
            case crypto::DecryptError::addressMismatch:
                status = std::max(status, failLine(number, std::string(crypto::describe(*key.error)) +
                                                               "; nothing was printed for it",
                                                   kDerivesElsewhere));
                continue;
            // The one passphrase is for every line: what refuses it here refuses it everywhere.
            case crypto::DecryptError::passphraseNotUtf8:
            case crypto::DecryptError::wrongPassphrase:
                return failLine(number, std::string(crypto::describe(*key.error)));
            }
        }
        if (!key.compressed) {
            status = std::max(status, failLine(number, "a BIP38 key of an uncompressed-key address; Orlim's "
                                                       "addresses are of compressed keys"));
            continue;
        }

        const GeneratorResult result = crypto::derive(network, key.key);
        if (!line.address.empty() && result.address() != line.address) {
            status = std::max(status, failLine(number, "the key decrypts, but derives to " + std::string(result.address()) +
                                                           ", not to the line's address; nothing was printed for it",
                                               kDerivesElsewhere));
            continue;
        }
        if (!crypto::rederivesTo(result)) {
            status = std::max(status, failLine(number, "INTERNAL ERROR: the key did not match its independent "
                                                       "re-derivation; it was not printed. Please report this.",
                                               kDerivesElsewhere));
            continue;
        }
        int error = 0;
        if (writeSecretLine({result.address(), "\t", result.privateKey().view(), "\n"}, error) != WriteOutcome::written)
            return reportOutputFailure("decrypt", error);
    }
    if (keys == 0 && status == 0) return fail("standard input held no encrypted key");
    return status;
}

}  // namespace orlim::cli
