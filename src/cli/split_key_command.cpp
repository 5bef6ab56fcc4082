// SPDX-License-Identifier: MIT
// orlim-cli split-key: the owner's half of a split-key search. `new` makes the secret d and
// hands out only its public key; `combine` turns what a searcher found into the whole key.
#include <cerrno>
#include <csignal>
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
#include "core/crypto/split_key.h"
#include "core/crypto/split_key_file.h"
#include "core/text/trim.h"

namespace orlim::cli {

namespace {

constexpr int kMismatch = 3;

/** A path or argument as an error quotes it: 'text', escaped. */
std::string quoted(std::string_view text) {
    std::string q = printable(text);
    q.insert(q.begin(), '\'');
    q.push_back('\'');
    return q;
}

int fail(const std::string& message, int status = kBadInput) {
    std::fprintf(stderr, "orlim-cli split-key: %s\n", message.c_str());
    return status;
}

int complain(const std::string& message) { return fail(message); }

void printSplitKeyHelp() {
    std::printf(
        "Usage:\n"
        "  orlim-cli split-key new --out FILE\n"
        "      Draws a private key d, writes it to FILE (readable by you alone; an existing file\n"
        "      is never overwritten) and prints its public key P. Give P to whoever searches:\n"
        "        orlim-cli search --network N --prefix ... --public-key P\n"
        "  orlim-cli split-key combine --network %s --key-file FILE [--address A] [PARTIAL]\n"
        "      Adds a partial key that such a search printed to d and prints the address and the\n"
        "      whole private key, tab-separated (%s). Without PARTIAL, reads one\n"
        "      per line from standard input, bare or as the search printed it, so\n"
        "        orlim-cli search ... --public-key P | orlim-cli split-key combine ...\n"
        "      works. The address of the whole key must equal --address and the address on the\n"
        "      line, where given; a bare partial key without --address is combined unchecked, with\n"
        "      a warning, since it adds up with any key file.\n"
        "Exit status: 0 success, 2 bad input, 3 a combined key does not give its address,\n"
        "4 standard output or FILE could not be written.\n",
        networkChoices().c_str(), keyFormsByNetwork().c_str());
}

int runNew(int argc, char** argv) {
    const OptionParser parser(
        {{"--out", ValueKind::file}},
        {{OptionRule::Kind::required, "--out", {}, "split-key new needs --out FILE, the file that will hold the private key"}},
        "unknown argument ", " for split-key new; try --help");
    CommandLine args;
    if (const auto end = parser.read(argc, argv, args, complain, printSplitKeyHelp, "split-key")) return *end;
    if (const std::string error = parser.checkRules(args); !error.empty()) return fail(error);
    const std::string out(*args.value("--out"));

    const crypto::KeyFileMade made = crypto::makeSplitKeyFile(out);
    switch (made.status) {
    case crypto::KeyFileMade::Status::made: break;
    case crypto::KeyFileMade::Status::exists:
        return fail(quoted(out) + " exists; a key file is never overwritten, so choose another name");
    case crypto::KeyFileMade::Status::cannotCreate:
        return fail("cannot create " + quoted(out) + ": " + std::strerror(made.error));
    case crypto::KeyFileMade::Status::cannotWrite:
        return fail("cannot write " + quoted(out) + ": " + std::strerror(made.error), kOutputFailed);
    }

    const std::string p = crypto::compressedHex(made.publicKey) + "\n";
    int error = 0;
    // A reader already gone (`| head -c 0`) must not end us through SIGPIPE with the key file
    // left behind: ignored, the signal becomes EPIPE, which removes the file as a full disk does.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);
    const WriteOutcome shown = writeLine(p, error);
    ::sigaction(SIGPIPE, &previous, nullptr);
    if (shown != WriteOutcome::written) {
        // Nobody has seen P, so nothing can depend on d yet: leave no key behind whose public
        // key was never shown.
        ::unlink(out.c_str());
        return reportOutputFailure("split-key new", error);
    }
    std::fprintf(stderr,
                 "The private key is in '%s'; keep it there, and secret. Give the public key above to\n"
                 "whoever searches; it reveals nothing that leads to the key.\n",
                 printable(out).c_str());
    return 0;
}

/** d from the key file that `split-key new` wrote; an error message, or empty on success. */
std::string readKeyFile(const std::string& path, crypto::PrivateKey& d) {
    const crypto::KeyFileRead read = crypto::readSplitKeyFile(path, d);
    if (read.status == crypto::KeyFileRead::Status::cannotOpen)
        return "cannot read the key file " + quoted(path) + ": " + std::strerror(read.error);
    if (read.status == crypto::KeyFileRead::Status::notAKey)
        return "the key file " + quoted(path) +
               " does not hold a private key (64 hexadecimal digits, as 'split-key new' writes it)";
    // Whoever can read the file holds every key it combines to; one that can write it could
    // swap the key for one of their own.
    if (read.openToOthers) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", read.mode);
        std::fprintf(stderr,
                     "orlim-cli split-key: warning: the key file %s is open to other users (mode %s); make it "
                     "yours alone: chmod 600 %s\n",
                     quoted(path).c_str(), mode, quoted(path).c_str());
    }
    return {};
}

struct CombineOptions {
    Network network{};
    std::string keyFile, address, partial;
    bool havePartial = false;
};

class Combiner {
public:
    Combiner(const CombineOptions& o, const crypto::PrivateKey& d) : o_(o), d_(d) {}

    /**
     * One input: a bare partial key, "address TAB partial", or a line as search prints it
     * ("display name TAB address TAB partial"). Returns the status it earns (0 when printed).
     */
    int combine(std::string_view input, const std::string& where) {
        using Status = crypto::CombinedLine::Status;
        const crypto::CombinedLine c = crypto::combineSplitKeyLine(o_.network, d_, input, o_.address);
        switch (c.status) {
        case Status::combined: break;
        case Status::otherNetwork:
            return fail(where + "is a result for " + quoted(c.lineNetwork) + ", not for " +
                        std::string(displayName(o_.network)) + " (--network " + std::string(name(o_.network)) +
                        ")");
        case Status::notALine: return fail(where + "is neither a partial key nor a line of 'orlim-cli search'");
        case Status::noPartialKey:
            return fail(where + "holds no partial key: it must be 64 hexadecimal digits, not 0 and below "
                        "the secp256k1 group order n");
        case Status::negation:
            return fail(where + "is the negation of the key file's key: their sum is no key", kMismatch);
        case Status::otherAddress:
            return fail(where + "gives the address " + c.address + ", not " + printable(c.expected) +
                            ": the partial key was found for another public key, or the key file "
                            "is not the one whose public key was searched with; nothing printed",
                        kMismatch);
        }
        const GeneratorResult& r = c.result;
        int error = 0;
        if (writeSecretLine({r.address().view(), "\t", r.privateKey().view(), "\n"}, error) != WriteOutcome::written)
            return reportOutputFailure("split-key combine", error);
        // A bare partial key adds up with any key file: from the wrong one it makes a key of
        // another address, which nothing here can tell.
        if (!c.checked)
            std::fprintf(stderr,
                         "orlim-cli split-key: warning: %scame without its address, so nothing checked that %s is "
                         "the address searched for; give --address, or the search's whole line, to have it "
                         "checked\n",
                         where.c_str(), std::string(r.address().view()).c_str());
        return 0;
    }

private:
    const CombineOptions& o_;
    const crypto::PrivateKey& d_;
};

int runCombine(int argc, char** argv) {
    const OptionParser parser(
        {{"--network", ValueKind::text, false, "--network needs one of " + networkCodes()},
         {"--key-file", ValueKind::file, false, "--key-file needs the file that 'split-key new' wrote"},
         {"--address", ValueKind::text, false, "--address needs the address the search printed"}},
        {{OptionRule::Kind::required, "--network", {}, "missing --network (" + networkCodes() + ")"},
         {OptionRule::Kind::required, "--key-file", {}, "missing --key-file, the file that 'split-key new' wrote"}},
        "unknown option ", " for split-key combine; try --help", true);
    CommandLine args;
    if (const auto end = parser.read(argc, argv, args, complain, printSplitKeyHelp, "split-key")) return *end;
    CombineOptions o;
    if (const auto network = args.value("--network"); network && !parseNetwork(*network, o.network))
        return fail("--network needs one of " + networkCodes());
    if (const auto address = args.value("--address")) {
        if (address->empty()) return fail("--address needs the address the search printed");
        o.address = *address;
    }
    o.keyFile = args.value("--key-file").value_or("");
    for (const std::string_view operand : args.operands) {
        // "-" is no partial key: several come on standard input, without one.
        if (operand == "-") return fail("unknown option " + quoted(operand) + " for split-key combine; try --help");
        if (o.havePartial) return fail("more than one partial key given; pass several on standard input instead");
        o.partial = operand;
        o.havePartial = true;
    }
    if (const std::string error = parser.checkRules(args); !error.empty()) return fail(error);
    crypto::PrivateKey d;
    if (const std::string error = readKeyFile(o.keyFile, d); !error.empty()) return fail(error);

    Combiner combiner(o, d);
    if (o.havePartial) return combiner.combine(o.partial, "the partial key ");
    // Lines are taken as they come, so a search piped in is combined match by match.
    int worst = 0;
    LineReader lines(STDIN_FILENO);
    crypto::SecretText line;
    for (LineReader::Result read; (read = lines.next(line)) != LineReader::Result::end;) {
        const std::string where = "line " + std::to_string(lines.lineNumber()) + " ";
        if (read != LineReader::Result::line) {
            const int status = read == LineReader::Result::readError
                                   ? fail("cannot read standard input: " + lines.reason())
                                   : fail(where + lines.reason() + "; nothing after it was read");
            return worst == kMismatch ? worst : status;
        }
        const std::string_view input(line.data(), line.size());
        if (text::trimmed(input).empty()) continue;
        const int status = combiner.combine(input, where);
        if (status == kOutputFailed) return status;
        if (status == kMismatch || (status != 0 && worst == 0)) worst = status;
    }
    return worst;
}

}  // namespace

int runSplitKey(int argc, char** argv) {
    const std::string_view sub = argc > 1 ? argv[1] : "";
    if (sub == "--help" || sub == "-h" || sub == "help") {
        printSplitKeyHelp();
        return std::fflush(stdout) == 0 ? 0 : reportOutputFailure("split-key", errno);
    }
    if (sub == "new") return runNew(argc - 1, argv + 1);
    if (sub == "combine") return runCombine(argc - 1, argv + 1);
    return fail(sub.empty() ? "missing subcommand (new or combine); try --help"
                            : "unknown subcommand " + quoted(sub) + " (new or combine); try --help");
}

}  // namespace orlim::cli
