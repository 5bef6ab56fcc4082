// SPDX-License-Identifier: MIT
// orlim-cli derive: the texts of a given key, for checking a key offline.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

#include "cli/commands.h"
#include "cli/line_reader.h"
#include "cli/options.h"
#include "cli/output.h"
#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"
#include "core/crypto/secure_random.h"
#include "core/crypto/self_check.h"
#include "core/text/trim.h"
#include "core/text/utf8.h"

namespace orlim::cli {

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "orlim-cli derive: %s\n", message.c_str());
    return kBadInput;
}

/**
 * The first line of standard input, without its line end and surrounding blanks, or the error
 * that refuses it. Read with read(2) into memory that is wiped, so the key passes through no
 * stdio buffer of ours.
 */
std::string readKeyLine(crypto::SecretText& out) {
    LineReader lines(STDIN_FILENO);
    crypto::SecretText line;
    switch (lines.next(line)) {
    case LineReader::Result::line: break;
    case LineReader::Result::end: return {};
    case LineReader::Result::readError: return "cannot read the key from standard input: " + lines.reason();
    case LineReader::Result::tooLong:
    case LineReader::Result::nulByte: return "the first line of standard input " + lines.reason() + ", so it is no key";
    }
    const std::string_view key = text::trimmed({line.data(), line.size()}, " \t\r");
    out.assign(key.begin(), key.end());
    return {};
}

void printDeriveHelp() {
    std::printf(
        "Usage: orlim-cli derive --network %s [KEY | -]\n"
        "Prints the address, then the private-key text, one per line; keys are written as\n"
        "%s.\n"
        "KEY is 64 hexadecimal digits, or the key text that Orlim shows. Without KEY, or with\n"
        "'-', the key is read from the first line of standard input, which keeps it out of the\n"
        "process list and the shell's history:\n"
        "  orlim-cli derive --network eth -        (then type or paste the key and Enter)\n",
        networkChoices().c_str(), keyFormsByNetwork().c_str());
}

/** What a key given for a network may look like, for the error that refuses one. */
std::string keyFormsAccepted(KeyText form) {
    switch (form) {
    case KeyText::compressedWif:
        return "the key must be 64 hexadecimal digits or a compressed-key WIF (K… or L…)";
    case KeyText::hex:
        return "the key must be exactly 64 hexadecimal digits";
    }
    return {};
}

// The longest key text: 64 hexadecimal digits (a WIF has 52 characters).
constexpr std::size_t kLongestKey = 64;

/**
 * What makes `text` no key of the form `form` before any decoding: more characters than any key
 * text has, or the first character that no key text holds; empty when there is neither. Base58
 * costs the square of its length, so a long argument must not reach it.
 */
std::string flawBeforeDecoding(std::string_view text, KeyText form) {
    if (text.size() > kLongestKey)
        return "the key has " + std::to_string(text.size()) + " characters, more than any key: " + keyFormsAccepted(form);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hex = std::isxdigit(static_cast<unsigned char>(c)) != 0;
        const bool base58 = form == KeyText::compressedWif && crypto::kBase58Alphabet.find(c) != std::string_view::npos;
        if (hex || base58) continue;
        return "character " + std::to_string(i + 1) + " ('" + printable(utf8::characterAt(text, i)) +
               "') cannot stand in a key: " + keyFormsAccepted(form);
    }
    return {};
}

}  // namespace

int runDerive(int argc, char** argv) {
    const OptionParser parser({{"--network", ValueKind::text, false, "--network needs a value (" + networkCodes() + ")"}},
                              {{OptionRule::Kind::required, "--network", {}, "missing --network (" + networkCodes() + ")"}},
                              "unknown option ", "", true);
    CommandLine args;
    if (const auto end = parser.read(argc, argv, args, fail, printDeriveHelp, "derive")) return *end;
    if (args.operands.size() > 1) return fail("more than one key given");
    if (const std::string error = parser.checkRules(args); !error.empty()) return fail(error);
    const std::string_view networkText = *args.value("--network");
    Network network{};
    if (!parseNetwork(networkText, network))
        return fail("unknown network '" + printable(networkText) + "' (use " + networkCodes() + ")");
    crypto::SecretText keyText;
    if (args.operands.empty() || args.operands[0] == "-") {
        if (const std::string error = readKeyLine(keyText); !error.empty()) return fail(error);
        if (keyText.empty()) return fail("missing KEY_HEX: give the key as an argument or on standard input");
    } else {
        keyText.assign(args.operands[0].begin(), args.operands[0].end());
    }
    const std::string_view keyView(keyText.data(), keyText.size());

    if (const std::string flaw = flawBeforeDecoding(keyView, networkInfo(network).keyText); !flaw.empty())
        return fail(flaw);
    crypto::PrivateKey key;
    bool fromWif = false;
    if (keyText.size() == 64) {
        auto bytes = crypto::hexDecode(keyView);
        if (!bytes) return fail("the key holds a character that is not a hexadecimal digit");
        std::memcpy(key.data(), bytes->data(), key.size());
    } else if (networkInfo(network).keyText != KeyText::hex && crypto::keyFromText(network, keyView, key)) {
        fromWif = true;
    } else {
        return fail(keyFormsAccepted(networkInfo(network).keyText));
    }
    if (!crypto::isValidPrivateKey(key)) return fail("the key is 0 or not below the secp256k1 group order n");

    const GeneratorResult r = crypto::derive(network, key);
    // A WIF carries a checksum; the derived WIF equals the given one exactly when it was right.
    const bool checksumOk = !fromWif || r.privateKey().view() == keyView;
    if (!checksumOk) return fail("the WIF's checksum does not match: a character is wrong or missing");

    int error = 0;
    const WriteOutcome outcome = writeSecretLine({r.address().view(), "\n", r.privateKey().view(), "\n"}, error);
    return outcome == WriteOutcome::written ? 0 : reportOutputFailure("derive", error);
}

}  // namespace orlim::cli
