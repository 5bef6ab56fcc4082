// SPDX-License-Identifier: MIT
// orlim-cli search: the window's search without the window, on the same engine and filter.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/cluster.h"
#include "cli/device_options.h"
#include "cli/line_reader.h"
#include "core/crypto/encrypted_keys.h"
#include "cli/passphrase.h"
#include "core/crypto/encoding.h"
#include "core/crypto/self_check.h"
#include "core/crypto/split_key.h"
#include "core/difficulty/difficulty.h"
#include "core/engine/key_producers.h"
#include "l10n/app_localizations.h"
#include "core/engine/vanity_engine.h"
#include "core/models/json_line.h"
#include "core/pattern/pattern.h"
#include "core/state/results_notifier.h"
#include "core/text/utf8.h"

namespace orlim::cli {

namespace {

constexpr int kSearchEndedEarly = 1;
constexpr int kSelfCheckFailed = 3;
constexpr std::size_t kShortPassphrase = 8;

/** Where a field's alternatives come from, in the order given: an option's text, or a file. */
struct FieldSource {
    PatternField field;
    std::string option;  // "--prefix-file", or "--prefix" for the text itself
    std::string value;
    bool file;
};

/** How each match is written: --format's values, with tsv the default. */
enum class OutputFormat : std::uint8_t { tsv, jsonl };

constexpr struct {
    std::string_view code;
    OutputFormat format;
} kFormats[] = {{"tsv", OutputFormat::tsv}, {"jsonl", OutputFormat::jsonl}};

struct SearchOptions {
    Network network = Network::btc;
    OutputFormat format = OutputFormat::tsv;
    std::string prefix, suffix, contains;  // filled from `sources` once set-up begins
    std::vector<FieldSource> sources;

    [[nodiscard]] std::string& text(PatternField f) {
        return f == PatternField::prefix ? prefix : f == PatternField::suffix ? suffix : contains;
    }
    bool ignoreCase = false;
    std::int64_t threads = 0;
    std::int64_t count = 1;
    double duration = 0;  // 0: no limit
    std::optional<crypto::UncompressedPoint> publicKey;  // a split-key search for its owner
    bool mpi = false;
    bool encrypt = false;
    std::optional<std::string> passphraseFile;  // "-": the terminal
    std::optional<std::string> output;          // --output: a new file for the matches
    std::optional<std::string> deviceSpec;      // --device: "0", "0,1", "all"
    bool threadsGiven = false;
    SearchDevices devices;                      // opened once the options are read
    double p = 1;  // the chance per key, judged once while the options are checked
};

/**
 * False in the processes of an MPI job other than the first: they read the same arguments and
 * would each print the same complaint. The launchers say which process is which before MPI
 * starts (Open MPI's mpirun, PMIx, and Slurm's srun).
 */
bool speaksForTheJob() {
    for (const char* name : {"OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK", "SLURM_PROCID"})
        if (const char* v = std::getenv(name)) return std::string_view(v) == "0";
    return true;
}

bool quietErrors = false;

using Clock = std::chrono::steady_clock;

std::string formatRate(double keysPerSecond) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", keysPerSecond);
    return buf;
}

/**
 * "N keys checked in T s (R keys/s), F found…": the last line, which scripts read. T is the
 * whole run, set-up included, as --duration counts it; R is over the search alone.
 */
void printSummaryLine(bool interactive, long long checked, double seconds, double searchSeconds,
                      const std::string& where, long long found, const std::string& byOthers, const char* ending) {
    std::fprintf(stderr, "%s%lld keys checked in %.1f s%s (%s keys/s), %lld found%s%s\n", interactive ? "\r\033[K" : "",
                 checked, seconds, where.c_str(),
                 formatRate(searchSeconds > 0 ? static_cast<double>(checked) / searchSeconds : 0).c_str(), found,
                 byOthers.c_str(), ending);
}

/**
 * The set-up before the first key: reading the alternatives, judging them, building the filter,
 * joining a job. With millions of alternatives it takes a while, and neither --duration nor a
 * stop signal waits for it: a thread of its own looks at both every 20 ms and, should one come
 * first, ends the program there with the summary of a search that checked nothing (no key
 * exists yet, so nothing is lost). On a terminal it says once a second what set-up is doing.
 */
class SetUpWatch {
public:
    SetUpWatch(Clock::time_point started, std::optional<Clock::time_point> deadline, bool interactive)
        : started_(started), deadline_(deadline), interactive_(interactive), nextShow_(started + std::chrono::seconds(1)),
          thread_([this] { watch(); }) {}
    ~SetUpWatch() { finish(); }
    SetUpWatch(const SetUpWatch&) = delete;
    SetUpWatch& operator=(const SetUpWatch&) = delete;

    /** What set-up does now, for the line on the terminal. */
    void phase(std::string what) {
        const std::lock_guard lock(mutex_);
        phase_ = std::move(what);
    }

    /** A line of its own on standard error, clear of the progress line. */
    void print(const std::string& line) {
        const std::lock_guard lock(mutex_);
        clearLine();
        std::fputs(line.c_str(), stderr);
    }

    /** While the user types a passphrase the clock stands still; the deadline moves on by as much. */
    void pause() {
        const std::lock_guard lock(mutex_);
        pausedAt_ = Clock::now();
    }
    void resume() {
        const std::lock_guard lock(mutex_);
        if (!pausedAt_) return;
        if (deadline_) *deadline_ += Clock::now() - *pausedAt_;
        pausedAt_.reset();
    }

    /** Set-up is over; the search keeps the deadline from here. */
    void finish() {
        {
            const std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
            clearLine();
        }
        thread_.join();
    }

    [[nodiscard]] std::optional<Clock::time_point> deadline() const {
        const std::lock_guard lock(mutex_);
        return deadline_;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            const auto now = Clock::now();
            if (!pausedAt_) {
                if (stopSignal) endEarly(now, ", stopped by signal");
                if (deadline_ && now >= *deadline_) endEarly(now, ", time is up");
                if (interactive_ && now >= nextShow_) {
                    std::fprintf(stderr, "\r\033[KSetting up (%.0f s): %s", seconds(now), phase_.c_str());
                    shown_ = true;
                    nextShow_ = now + std::chrono::seconds(1);
                }
            }
            lock.unlock();
            // A relative sleep: unlike a wait until a point of the clock it keeps its length
            // under the tests' fast clock.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lock.lock();
        }
    }

    /** Called with the lock held, which the main thread then never gets back. */
    [[noreturn]] void endEarly(Clock::time_point now, const char* ending) {
        printSummaryLine(shown_, 0, seconds(now), 0, "", 0, "", ending);
        std::_Exit(kSearchEndedEarly);
    }

    void clearLine() {
        if (shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

    [[nodiscard]] double seconds(Clock::time_point now) const {
        return std::chrono::duration<double>(now - started_).count();
    }

    mutable std::mutex mutex_;
    Clock::time_point started_;
    std::optional<Clock::time_point> deadline_;
    std::optional<Clock::time_point> pausedAt_;
    bool interactive_;
    Clock::time_point nextShow_;
    std::string phase_ = "starting";
    bool shown_ = false;
    bool done_ = false;
    std::thread thread_;  // last: it starts once everything it reads is made
};

SetUpWatch* setUpWatch = nullptr;  // while set-up runs in the process that speaks for the job

/** A message line on standard error, through the set-up watch while there is one. */
void printLine(const std::string& line) {
    if (setUpWatch)
        setUpWatch->print(line);
    else
        std::fputs(line.c_str(), stderr);
}

void setUpPhase(std::string what) {
    if (setUpWatch) setUpWatch->phase(std::move(what));
}

int fail(const std::string& message) {
    if (!quietErrors) printLine("orlim-cli search: " + message + "\n");
    return kBadInput;
}

/** The leading characters of every network, quoted: "\"1\", \"0x\", \"T\"". */
std::string quotedLeadingChars() {
    std::string out;
    for (const NetworkInfo& d : kNetworks) {
        if (!out.empty()) out += ", ";
        out += '"' + std::string(d.leadingChars) + '"';
    }
    return out;
}

void printSearchHelp() {
    std::printf(
        "Usage: orlim-cli search --network %s [--prefix P] [--suffix S]\n"
        "         [--contains T] [--prefix-file F] [--suffix-file F] [--contains-file F]\n"
        "         [--ignore-case] [--threads N] [--count N] [--duration SECONDS]\n"
        "         [--public-key P [--mpi]] [--encrypt --passphrase-file FILE] [--output FILE]\n"
        "         [--format tsv|jsonl] [--device LIST]\n"
        "\n"
        "Generates independent random keys until enough addresses match, and prints each match\n"
        "as soon as it is found: network, address and private key, separated by tabs.\n"
        "  --prefix P      text after the network's leading characters (%s),\n"
        "                  so --network eth --prefix dead looks for 0xdead...\n"
        "  --suffix S      text the address must end with\n"
        "  --contains T    text the address must contain\n"
        "                  Each of the three takes alternatives separated by commas\n"
        "                  (--prefix dead,beef): an address matches when it has one of them\n"
        "  --prefix-file F, --suffix-file F, --contains-file F\n"
        "                  alternatives from a file, one a line, added to the option's own\n"
        "  --ignore-case   compare without regard to case\n"
        "  --threads N     workers, 1 to 16 (default: the number of processors); 0 with --device\n"
        "                  searches on the devices alone\n"
        "  --device LIST   search on OpenCL devices too: numbers from 'orlim-cli devices'\n"
        "                  separated by commas, or all; each must pass its self-test. Keys are\n"
        "                  still drawn by this computer's operating system. With --public-key the\n"
        "                  device adds P and holds partial keys only; with --mpi each process\n"
        "                  uses the devices of its own machine\n"
        "  --count N       stop after N matches (default 1)\n"
        "  --duration S    stop S seconds after the start, set-up (reading and preparing\n"
        "                  the alternatives) included\n"
        "  --public-key P  split-key search for the owner of public key P (66 hexadecimal digits,\n"
        "                  from 'orlim-cli split-key new'): each line then holds a partial key\n"
        "                  instead of the private key, which only P's owner can complete with\n"
        "                  'orlim-cli split-key combine'\n"
        "  --mpi           one search over all processes of an MPI job (mpirun, srun); the\n"
        "                  first prints every match once; needs --public-key\n"
        "  --encrypt       print each private key encrypted under a passphrase instead: BIP38\n"
        "                  (6P...) for %s, a keystore file on one line for %s.\n"
        "                  Each is decrypted again and checked against its address first, which\n"
        "                  at scrypt's cost takes a few seconds a key. 'orlim-cli decrypt' opens\n"
        "                  them, as do wallets. Not with --public-key\n"
        "  --passphrase-file FILE  the passphrase for --encrypt: the first line of FILE, or with\n"
        "                  '-' typed twice on the terminal, without echo\n"
        "  --output FILE   write the matches to FILE instead of standard output: a new file\n"
        "                  (never an existing one, nor through a link) that only you can read,\n"
        "                  each line whole and on the disk before it counts as found. The way\n"
        "                  for MPI jobs and long searches: output passed on by mpirun can lose\n"
        "                  the end of its last line when the job stops\n"
        "  --format F      how each match is written: tsv (the default) as above, or jsonl,\n"
        "                  one JSON object a line: {\"network\":\"btc\",\"address\":...,\"key\":...}\n"
        "                  with the network's code; the key member is \"encryptedKey\" with\n"
        "                  --encrypt (a keystore file as an object) and \"partialKey\" with\n"
        "                  --public-key\n"
        "Exit status: 0 when N matches were found, 1 when the duration, a signal or the failure\n"
        "of every worker (an OpenCL device's, say) ended the search first, 2 for bad input (a\n"
        "device that fails its self-test too), 3 when a result failed its independent\n"
        "re-derivation (or, with --encrypt, could not be encrypted and decrypted back to its\n"
        "address), 4 when standard output (or FILE) could not take a line (a full disk, say).\n",
        networkChoices().c_str(), quotedLeadingChars().c_str(), chainList(EncryptedForm::bip38).c_str(),
        chainList(EncryptedForm::keystore).c_str());
}

template <class T>
bool parseNumber(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

VanityConfig searchConfig(const SearchOptions& o) {
    // One worker drives each device, beside the processor's.
    return VanityConfig(o.network, Pattern::prefixFromField(o.network, o.prefix), o.suffix, o.contains,
                        !o.ignoreCase, o.threads + static_cast<std::int64_t>(o.devices.devices.size()));
}

/** "a Bitcoin address", "an Ethereum address". */
std::string anAddressOf(Network n) {
    const std::string name(shortName(n));
    return (std::string_view("AEIOU").find(name.front()) != std::string_view::npos ? "an " : "a ") + name + " address";
}

/**
 * ": 'x' cannot stand there", ": it is longer than any address", ": it is 34 characters long,
 * and a Bitcoin address that begins with '1a' has at most 33", or nothing.
 */
std::string whyImpossible(const ImpossibleAlternative& a, std::size_t typedFrom, Network n) {
    if (a.tooLong) {
        const std::size_t characters = utf8::characters(a.text);
        return ": " + std::string(typedFrom > 0 ? "with the leading '" + a.text.substr(0, typedFrom) + "' " : "") +
               "it is " + std::to_string(characters) + " characters long, and " + anAddressOf(n) +
               " that begins with '" + printable(a.text.substr(0, a.tooLong->beginningBytes)) + "' has at most " +
               std::to_string(a.tooLong->longest);
    }
    if (!a.badCharIndex) return ": it is longer than any address";
    // The network's own leading characters are never to blame: the user did not type them.
    if (*a.badCharIndex < typedFrom) return {};
    return ": '" + printable(utf8::characterAt(a.text, *a.badCharIndex)) + "' cannot stand there";
}

/** The alternatives as typed, each with its reason; a long list ends with how many are left out. */
std::string describeImpossible(const std::vector<ImpossibleAlternative>& impossible, std::size_t typedFrom, Network n) {
    constexpr std::size_t kShown = 5;
    std::string out;
    for (std::size_t i = 0; i < impossible.size() && i < kShown; ++i) {
        if (i > 0) out += ", ";
        const std::string& text = impossible[i].text;
        out += "'" + printable(text.substr(std::min(typedFrom, text.size()))) + "'";
        if (const std::string why = whyImpossible(impossible[i], typedFrom, n); !why.empty())
            out += " (" + why.substr(2) + ")";
    }
    if (impossible.size() > kShown) out += " and " + std::to_string(impossible.size() - kShown) + " more";
    return out;
}

/** Adds `more`'s alternatives (comma-separated) to a field's. */
void addAlternatives(std::string& field, std::string_view more) {
    if (!field.empty() && !more.empty()) field += ',';
    field += more;
}

/**
 * A file of alternatives, one a line, as one comma-separated text; an error message, or empty.
 * Lines are trimmed, and empty ones skipped, by the pattern's own reading of the commas. A file
 * with none is refused: as an empty field it would match every address.
 */
std::string readAlternativesFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    LineReader lines(fd);
    crypto::SecretText line;
    std::string text;
    LineReader::Result read;
    while ((read = lines.next(line)) == LineReader::Result::line) addAlternatives(text, {line.data(), line.size()});
    ::close(fd);
    if (read == LineReader::Result::readError) return lines.reason();
    if (read != LineReader::Result::end) return "line " + std::to_string(lines.lineNumber()) + " " + lines.reason();
    if (splitAlternatives(text).empty()) return "it holds no alternative";
    out = std::move(text);
    return {};
}

/** The field of "--prefix", "--suffix-file" and the like. */
PatternField fieldOf(std::string_view option) {
    return option.starts_with("--prefix") ? PatternField::prefix
           : option.starts_with("--suffix") ? PatternField::suffix
                                            : PatternField::contains;
}

/**
 * Whether clear private keys are about to go into a file that the group or others can read, as
 * "> found.txt" makes one under the usual umask. An encrypted key is worth nothing without its
 * passphrase and a partial key nothing without the owner's key file, so neither is warned of.
 */
bool clearKeysReadableByOthers(const SearchOptions& o) {
    if (o.output || o.encrypt || o.publicKey) return false;
    struct stat st {};
    return ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

/** "tsv or jsonl". */
std::string formatCodes() {
    std::string out;
    for (std::size_t i = 0; i < std::size(kFormats); ++i)
        out += (i == 0 ? "" : i + 1 == std::size(kFormats) ? " or " : ", ") + std::string(kFormats[i].code);
    return out;
}

/** Parses the arguments; returns -1 to go on, or the exit status to end with. */
int parseOptions(int argc, char** argv, SearchOptions& o) {
    std::vector<OptionSpec> specs{
        {"--network", ValueKind::text, false, "--network needs a value (" + networkCodes() + ")"},
        {"--ignore-case", ValueKind::flag},
        {"--threads", ValueKind::number, false, "--threads needs a value (1 to 16)"},
        {"--count", ValueKind::number},
        {"--duration", ValueKind::number, false, "--duration needs a value in seconds"},
        {"--public-key", ValueKind::text, false, "--public-key needs a value (66 hexadecimal digits)"},
        {"--mpi", ValueKind::flag},
        {"--encrypt", ValueKind::flag},
        {"--passphrase-file", ValueKind::file, false, "--passphrase-file needs a file, or '-' for the terminal"},
        {"--output", ValueKind::file},
        {"--device", ValueKind::text, false, "--device needs device numbers separated by commas, or all"},
        {"--format", ValueKind::text, false, "--format needs a value (" + formatCodes() + ")"},
    };
    for (const std::string_view field : {"--prefix", "--suffix", "--contains"}) specs.push_back({field, ValueKind::text, true});
    for (const std::string_view file : {"--prefix-file", "--suffix-file", "--contains-file"})
        specs.push_back({file, ValueKind::file, true});
    const OptionParser parser(
        std::move(specs),
        {{OptionRule::Kind::required, "--network", {}, "missing --network (" + networkCodes() + ")"},
         {OptionRule::Kind::needs, "--mpi", "--public-key",
          "--mpi needs --public-key: private keys never travel between machines, so a search on many machines is a "
          "split-key search (see 'orlim-cli split-key new')"},
         {OptionRule::Kind::excludes, "--encrypt", "--public-key",
          "--encrypt cannot go with --public-key: the lines of a split-key search hold partial keys, which are no "
          "keys to encrypt, and the whole key is only ever made by 'orlim-cli split-key combine'"},
         {OptionRule::Kind::needs, "--encrypt", "--passphrase-file",
          "--encrypt needs --passphrase-file FILE, or --passphrase-file - to type the passphrase on the terminal"},
         {OptionRule::Kind::needs, "--passphrase-file", "--encrypt",
          "--passphrase-file goes with --encrypt; without it keys are printed in the clear"}},
        "unknown option ", "; try --help");
    CommandLine args;
    if (const auto end = parser.read(argc, argv, args, fail, printSearchHelp, "search")) return *end;
    for (const auto& [arg, v] : args.options) {
        if (arg == "--ignore-case") {
            o.ignoreCase = true;
        } else if (arg == "--mpi") {
            if (!Cluster::available())
                return fail("--mpi: this orlim-cli was built without MPI, so it cannot join a job; a "
                            "search on this machine alone needs no --mpi");
            o.mpi = true;
        } else if (arg == "--encrypt") {
            o.encrypt = true;
        } else if (arg == "--passphrase-file") {
            o.passphraseFile = std::string(v);
        } else if (arg == "--output") {
            o.output = std::string(v);
        } else if (arg == "--format") {
            const auto* known = std::find_if(std::begin(kFormats), std::end(kFormats),
                                             [v](const auto& f) { return f.code == v; });
            if (known == std::end(kFormats))
                return fail("unknown format '" + printable(v) + "' for --format (use " + formatCodes() + ")");
            o.format = known->format;
        } else if (arg == "--public-key") {
            o.publicKey = crypto::parsePublicKey(v);
            if (!o.publicKey)
                return fail("--public-key must be a secp256k1 public key: 66 hexadecimal digits "
                            "beginning with 02 or 03 (or 130 beginning with 04) that name a point "
                            "on the curve, not '" + printable(v) + "'");
        } else if (arg == "--network") {
            if (!parseNetwork(v, o.network))
                return fail("unknown network '" + printable(v) + "' for --network (use " + networkCodes() + ")");
        } else if (arg == "--prefix" || arg == "--suffix" || arg == "--contains") {
            o.sources.push_back({fieldOf(arg), std::string(arg), std::string(v), false});
        } else if (arg == "--prefix-file" || arg == "--suffix-file" || arg == "--contains-file") {
            // Read once set-up begins, which --duration covers.
            o.sources.push_back({fieldOf(arg), std::string(arg), std::string(v), true});
        } else if (arg == "--threads") {
            if (!parseNumber(v, o.threads) || o.threads < 0 || o.threads > 16)
                return fail("--threads must be a whole number from 1 to 16 (0 with --device), not '" + printable(v) +
                            "'");
            o.threadsGiven = true;
        } else if (arg == "--device") {
            o.deviceSpec = std::string(v);
        } else if (arg == "--count") {
            if (!parseNumber(v, o.count) || o.count < 1 || o.count > 1'000'000'000)
                return fail("--count must be a whole number from 1 to 1000000000, not '" + printable(v) + "'");
        } else if (arg == "--duration") {
            if (!parseNumber(v, o.duration) || !(o.duration > 0) || o.duration > 1e9)
                return fail("--duration must be a positive number of seconds, not '" + printable(v) + "'");
        }
    }
    if (const std::string error = parser.checkRules(args); !error.empty()) return fail(error);
    if (o.threadsGiven && o.threads == 0 && !o.deviceSpec)
        return fail("--threads 0 leaves no worker: it goes with --device, which searches on the devices alone");
    if (o.threads == 0 && !o.threadsGiven)
        o.threads = std::clamp<std::int64_t>(std::thread::hardware_concurrency(), 1, 16);
    return -1;
}

/**
 * Reads the fields' files, in the order given among the options' own texts, and judges the
 * patterns: a field that can never match ends the program (status 2), alternatives that never
 * will are named. Returns -1 to go on, or the exit status to end with.
 */
int readAndJudgePatterns(SearchOptions& o) {
    for (const FieldSource& source : o.sources) {
        if (!source.file) {
            addAlternatives(o.text(source.field), source.value);
            continue;
        }
        setUpPhase("reading " + source.option + " '" + printable(source.value) + "'");
        std::string lines;
        if (const std::string error = readAlternativesFile(source.value, lines); !error.empty())
            return fail("cannot read " + source.option + " '" + printable(source.value) + "': " + error);
        addAlternatives(o.text(source.field), lines);
    }
    setUpPhase("judging the patterns");
    const VanityConfig config = searchConfig(o);
    const Difficulty d = estimateDifficulty(config);
    o.p = d.p;
    const std::size_t lead = leadingChars(o.network).size();
    const struct {
        const char* option;
        const PatternVerdict& verdict;
        std::size_t typedFrom;  // where the user's own text begins in an alternative
    } fields[] = {{"--prefix", d.prefix, lead}, {"--suffix", d.suffix, 0}, {"--contains", d.contains, 0}};
    // Ignoring case is suggested only where it would let some of them match (never for a "0" in
    // Bitcoin, a "b" in SegWit or a "g" in Ethereum): the alternatives that never match are
    // judged again without regard to case, which for a long list is far less than all of them.
    const auto texts = [](const PatternVerdict& v) {
        std::string joined;
        for (const ImpossibleAlternative& a : v.impossible) joined += (joined.empty() ? "" : ",") + a.text;
        return joined;
    };
    const Difficulty caseless =
        o.ignoreCase ? d
                     : estimateDifficulty(VanityConfig(o.network, texts(d.prefix), texts(d.suffix), texts(d.contains),
                                                       false, 1));
    const PatternVerdict* caselessVerdicts[] = {&caseless.prefix, &caseless.suffix, &caseless.contains};
    const std::string network = anAddressOf(o.network);
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const auto& f = fields[i];
        if (f.verdict.impossible.empty()) continue;
        const std::string caseNote = caselessVerdicts[i]->impossible.size() < f.verdict.impossible.size()
                                         ? " (case is distinguished; see --ignore-case)"
                                         : "";
        const std::string named = describeImpossible(f.verdict.impossible, f.typedFrom, o.network);
        if (f.verdict.probability > 0) {
            // The others can match: the search goes on, and says which never will.
            if (!quietErrors)
                printLine("orlim-cli search: note: " + std::string(f.option) + " alternatives that can never match " +
                          network + ": " + named + caseNote + "\n");
            continue;
        }
        if (f.verdict.impossible.size() == 1)
            return fail(std::string(f.option) + " can never match " + network +
                        whyImpossible(f.verdict.impossible[0], f.typedFrom, o.network) + caseNote);
        return fail("no alternative of " + std::string(f.option) + " can ever match " + network + ": " + named + caseNote);
    }
    if (d.prefixSuffixClash) {
        const bool caseHelps =
            !o.ignoreCase && !estimateDifficulty(config.copyWith({.caseSensitive = false})).prefixSuffixClash;
        return fail("--prefix and --suffix can never match one " + std::string(shortName(o.network)) +
                    " address together: it is too short for both, and where they overlap they differ" +
                    (caseHelps ? " (case is distinguished; see --ignore-case)" : ""));
    }
    return -1;
}

VanityEngine::ProducerFactory producersFor(const SearchOptions& o) {
    // Only matches are printed, so the workers drop every other key as soon as that is certain.
    auto cpu = o.publicKey ? splitKeyProducers(Report::matches, *o.publicKey) : fastProducers(Report::matches);
    if (o.devices.devices.empty()) return cpu;
    return device::withDevices(o.devices.devices, Report::matches, std::move(cpu), o.devices.faults, o.publicKey);
}

/**
 * The search run: engine, window and filter, and the printing of matches as they arrive. In an
 * MPI job every process runs one; the first prints, the others send it what they find.
 */
class Search {
public:
    /**
     * `passphrase`: what --encrypt encrypts under; empty without it. `started`: when the
     * program started, which --duration counts from. `watch`: the set-up's, in the process
     * that speaks for the job (null in the others). `sink`: where the matches go.
     */
    Search(const SearchOptions& o, const Cluster* cluster, std::string_view passphrase, Clock::time_point started,
           SetUpWatch* watch, const LineSink& sink)
        : options_(o), cluster_(cluster), passphrase_(passphrase), started_(started), watch_(watch), sink_(sink),
          engine_(producersFor(o)), window_(&engine_), config_(searchConfig(o)) {
        window_.setConfig(config_);
        QObject::connect(&window_, &ResultsNotifier::filteredChanged, [this](FilteredChange c) {
            if (cluster_ && !cluster_->isRoot())
                sendNewMatches(c);
            else
                printNewMatches(c);
        });
        if (cluster_) otherKeys_.assign(static_cast<std::size_t>(cluster_->size()), 0);
        // A worker that failed (a device lost, out of memory, a kernel error) has ended, and its
        // matches are printed by now. The search goes on while any worker is left.
        QObject::connect(&engine_, &VanityEngine::workerFailed, [this] {
            const bool noneLeft = engine_.failedWorkers() >= engine_.workerCount();
            const bool helper = cluster_ && !cluster_->isRoot();
            tellFaults(!noneLeft ? "the search goes on without it"
                       : helper  ? "this process has no worker left, the others go on"
                                 : "no worker is left, the search stops");
            if (noneLeft && !helper) {
                workersFailed_ = true;
                finish(kSearchEndedEarly);
            }
        });
    }

    int run() {
        // Every process of a job takes part in this sum, before any of them starts its workers.
        setUpPhase("waiting for the other processes of the job");
        const std::int64_t allThreads = cluster_ ? cluster_->sum(options_.threads) : options_.threads;
        if (cluster_ && !cluster_->isRoot()) return runAsHelper();
        interactive_ = ::isatty(STDERR_FILENO) == 1;
        setUpPhase("measuring the speed");
        // The other processes of a job start their workers now, while this one measures.
        if (cluster_) searchStarted_ = Clock::now();
        printEstimate(allThreads);
        if (!cluster_) searchStarted_ = Clock::now();
        engine_.start(config_);
        if (watch_) {
            watch_->finish();
            deadline_ = watch_->deadline();
        }

        // Signals only set a flag, and the deadline is a point on the monotonic clock (a timer
        // of the whole duration would overflow Qt's milliseconds after 24.8 days); both are
        // looked at here, between whole lines.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (!limitReached()) receiveFromOthers(false);
        });
        poll.start(20);
        QTimer progress;
        QObject::connect(&progress, &QTimer::timeout, [this] { printProgress(); });
        // A job's first process writes to mpirun or to a batch system's log, never a terminal;
        // there a whole line now and then tells how the job goes without filling the log.
        if (interactive_)
            progress.start(1000);
        else if (cluster_)
            progress.start(30'000);

        QCoreApplication::exec();
        printSummary();
        return status_;
    }

private:
    /** A process of a job other than the first: search, send, and stop when told to. */
    int runAsHelper() {
        engine_.start(config_);
        bool toldOfSignal = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (cluster_->stopArrived()) {
                engine_.stop();
                // The job's status is the first process's; a non-zero one here would make
                // mpirun end the job before the first has printed its summary.
                status_ = 0;
                // The last message of this process: the first waits for it before it ends.
                cluster_->sendValue(Cluster::Tag::final, engine_.totalHashes());
                QCoreApplication::quit();
                return;
            }
            if (stopSignal && !toldOfSignal) {
                toldOfSignal = true;  // the first stops the whole job, this one with it
                engine_.stop();
                cluster_->sendValue(Cluster::Tag::signal, stopSignal);
            }
        });
        poll.start(20);
        QTimer report;
        QObject::connect(&report, &QTimer::timeout,
                         [this] { cluster_->sendValue(Cluster::Tag::keys, engine_.totalHashes()); });
        report.start(500);
        QCoreApplication::exec();
        return status_;
    }

    /** Prints each device failure not yet told, once, and what becomes of the search. */
    void tellFaults(const char* outcome) {
        if (options_.devices.devices.empty() || finished_) return;
        const auto faults = options_.devices.faults->all();
        for (; faultsTold_ < faults.size(); ++faultsTold_)
            std::fprintf(stderr, "%sorlim-cli search: %s; %s\n", interactive_ ? "\r\033[K" : "",
                         faults[faultsTold_].c_str(), outcome);
        std::fflush(stderr);
    }

    void sendNewMatches(const FilteredChange& c) {
        for (std::size_t i = 0; i < c.insertedAtTop && sent_ < options_.count; ++i, ++sent_) {
            const GeneratorResult& r = window_.filteredAt(i);
            cluster_->sendMatch(r.address().view(), r.keyBytes());
        }
    }

    void printEstimate(std::int64_t allThreads) {
        const double p = options_.p;
        // A short sample before the workers start; it builds the shared table they need anyway.
        const std::int64_t threadsHere =
            std::min<std::int64_t>(options_.threads, std::max(1u, std::thread::hardware_concurrency()));
        // The processor's workers are measured here, the devices by their self-tests.
        const double cpuSpeed =
            threadsHere == 0 ? 0.0
                             : measureKeysPerSecondPerWorker(config_, fastProducers(Report::matches),
                                                             std::chrono::milliseconds(50)) *
                                   static_cast<double>(cluster_ ? allThreads : threadsHere);
        const double speed = cpuSpeed + options_.devices.keysPerSecond;
        // In the window's words: "1 in 1.4", whole keys, "3 hours 12 minutes", "about 71,000 years".
        const AppLocalizationsEn en;
        const double keys = std::max(1.0, std::ceil(keysForHalfChance(p)));  // no search takes less than a key
        printLine("Difficulty: " + en.readableOdds(p).toStdString() + "; a 50% chance takes " +
                  en.readableCount(keys).toStdString() + (keys == 1 ? " key: " : " keys: ") +
                  en.readableDuration(keysForHalfChance(p) / speed).toStdString() + " at " +
                  en.readableCount(speed).toStdString() + " keys/s" + onProcesses() + "\n");
    }

    /**
     * When every key matches, printing (and re-deriving) each match keeps the main thread busy
     * enough that timers come late; so the limits are also checked here, between whole lines.
     */
    bool limitReached() {
        if (stopSignal || (deadline_ && Clock::now() >= *deadline_)) {
            finish(kSearchEndedEarly);
            return true;
        }
        return false;
    }

    void printNewMatches(const FilteredChange& c) {
        if (finished_ || limitReached()) return;
        // The batch's matches stand at the top in generation order.
        for (std::size_t i = 0; i < c.insertedAtTop && found_ < options_.count; ++i) {
            // An encrypted line takes seconds: a stop waits for the line under way, not the batch.
            if (i > 0 && limitReached()) return;
            const GeneratorResult& r = window_.filteredAt(i);
            if (!printMatch(r.address().view(), r.keyBytes())) return;
        }
        if (found_ >= options_.count) finish(0);
    }

    /**
     * Re-derives one match through libsecp256k1 and prints it as one whole line; false when
     * that ended the search (a failed check, a signal, standard output that takes no more).
     */
    bool printMatch(std::string_view address, std::span<const std::uint8_t, 32> key) {
        const Network n = options_.network;
        const bool real = options_.publicKey ? crypto::splitKeyRederivesTo(n, *options_.publicKey, address, key)
                                             : crypto::rederivesTo(n, address, key);
        if (!real) {
            std::fprintf(stderr,
                         "\norlim-cli search: INTERNAL ERROR: a result did not match its "
                         "independent re-derivation; it was not printed. Please report this.\n");
            finish(kSelfCheckFailed);
            return false;
        }
        int error = 0;
        WriteOutcome outcome;
        if (options_.publicKey) {
            crypto::Secret<std::array<char, 64>> partial;
            crypto::hexEncode(key, partial.data());
            outcome = writeMatch(address, KeyMember::partialKey, {partial.data(), partial.size()}, error);
        } else if (options_.encrypt) {
            // Here, between lines, rather than on a thread of its own: a stop then waits for at
            // most this one key, and the line it makes is printed and counted like any other.
            const crypto::EncryptedKey encrypted = crypto::encryptChecked(n, key, address, passphrase_);
            if (!encrypted.ok()) {
                std::fprintf(stderr, "\norlim-cli search: %s; it was not printed.%s\n", encrypted.error.c_str(),
                             encrypted.internal ? " Please report this." : "");
                finish(kSelfCheckFailed);
                return false;
            }
            const KeyMember member =
                crypto::encryptedFormOf(n) == EncryptedForm::keystore ? KeyMember::keystore : KeyMember::bip38;
            outcome = writeMatch(address, member, encrypted.text, error);
        } else {
            const auto text = crypto::keyText(n, key);
            outcome = writeMatch(address, KeyMember::key, text.view(), error);
        }
        if (outcome == WriteOutcome::interrupted) {
            finish(kSearchEndedEarly);
            return false;
        }
        if (outcome == WriteOutcome::failed) {
            finish(reportOutputFailure("search", sink_, error));
            return false;
        }
        ++found_;  // counted only once the whole line was taken
        return true;
    }

    /** One match's line, whole, to the sink; `member` says what `keyText` is. */
    WriteOutcome writeMatch(std::string_view address, KeyMember member, std::string_view keyText, int& error) const {
        switch (options_.format) {
        case OutputFormat::tsv: {
            const std::string_view parts[] = {displayName(options_.network), "\t", address, "\t", keyText, "\n"};
            return sink_.write(parts, error);
        }
        case OutputFormat::jsonl:
            return sink_.write(jsonLine(options_.network, address, member, keyText), error);
        }
        return WriteOutcome::failed;
    }

    /**
     * The first process of a job: takes in what the others sent. While the search runs, a match
     * is printed like one of its own; once it has ended, matches still on their way are printed
     * as long as the count allows, so nothing found before the stop is lost.
     */
    void receiveFromOthers(bool wait) {
        if (!cluster_) return;
        Cluster::Message m;
        while (cluster_->receive(m, wait)) {
            const auto source = static_cast<std::size_t>(m.source);
            switch (m.tag) {
            case Cluster::Tag::match:
                // MPI delivers each message once, and each process sends each match once.
                if (found_ < options_.count && (status_ == kSearchEndedEarly || !finished_)) {
                    if (printMatch(m.address, m.partialKey)) {
                        ++foundByOthers_;
                        if (found_ >= options_.count) finish(0);
                    }
                }
                break;
            case Cluster::Tag::keys:
                otherKeys_[source] = m.value;
                break;
            case Cluster::Tag::signal:
                if (!stopSignal) stopSignal = static_cast<int>(m.value);
                (void)limitReached();
                break;
            case Cluster::Tag::final:
                otherKeys_[source] = m.value;
                ++finals_;
                break;
            case Cluster::Tag::stop:
                break;
            }
            if (wait && finals_ == cluster_->size() - 1) return;
        }
    }

    void finish(int status) {
        if (finished_) return;
        finished_ = true;
        status_ = status;
        engine_.stop();
        if (cluster_) {
            cluster_->stopAll();
            // Until every other process has sent its last message; what they found on the way
            // is still printed (see receiveFromOthers), and the summary counts all their keys.
            if (cluster_->size() > 1) receiveFromOthers(true);
        }
        QCoreApplication::quit();
    }

    /** " on 3 processes" in a job, nothing otherwise. */
    [[nodiscard]] std::string onProcesses() const {
        if (!cluster_) return {};
        return " on " + std::to_string(cluster_->size()) + (cluster_->size() == 1 ? " process" : " processes");
    }

    /** Since the program started: set-up is part of the time --duration allows. */
    [[nodiscard]] double seconds() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }
    /** Since the workers started, for keys per second. */
    [[nodiscard]] double searchSeconds() const {
        return std::chrono::duration<double>(Clock::now() - searchStarted_).count();
    }

    [[nodiscard]] std::int64_t keysChecked() const {
        std::int64_t total = engine_.totalHashes();
        for (const std::int64_t k : otherKeys_) total += k;
        return total;
    }

    void printProgress() {
        const double s = seconds();
        std::fprintf(stderr, "%s%lld keys checked, %s keys/s, %lld found, %.0f s%s", interactive_ ? "\r\033[K" : "",
                     static_cast<long long>(keysChecked()),
                     formatRate(static_cast<double>(keysChecked()) / searchSeconds()).c_str(),
                     static_cast<long long>(found_), s,
                     interactive_ ? "" : "\n");
        std::fflush(stderr);
    }

    void printSummary() {
        const double s = seconds();
        // The engine's own total also holds the batch whose matches ended the search.
        const auto checked = static_cast<long long>(keysChecked());
        const std::string where = onProcesses();
        std::string byOthers;
        if (cluster_ && cluster_->size() > 1)
            byOthers = " (" + std::to_string(foundByOthers_) + " by the other processes)";
        printSummaryLine(interactive_, checked, s, searchSeconds(), where, static_cast<long long>(found_), byOthers,
                         status_ == kOutputFailed       ? ", output failed"
                         : workersFailed_               ? ", every worker failed"
                         : stopSignal                   ? ", stopped by signal"
                         : status_ == kSearchEndedEarly ? ", time is up"
                                                        : "");
    }

    SearchOptions options_;
    const Cluster* cluster_;  // null unless the search spans an MPI job
    std::string_view passphrase_;
    Clock::time_point started_;
    Clock::time_point searchStarted_;
    SetUpWatch* watch_;
    const LineSink& sink_;
    VanityEngine engine_;
    ResultsNotifier window_;
    VanityConfig config_;
    std::optional<Clock::time_point> deadline_;
    std::int64_t found_ = 0;
    std::int64_t sent_ = 0;           // by a process that is not the first
    std::int64_t foundByOthers_ = 0;  // printed by the first for the others
    std::vector<std::int64_t> otherKeys_;  // each other process's last count
    int finals_ = 0;
    bool interactive_ = false;
    bool finished_ = false;
    bool workersFailed_ = false;
    std::size_t faultsTold_ = 0;
    int status_ = kSearchEndedEarly;
};

}  // namespace

int runSearch(int argc, char** argv) {
    // --duration counts from here: set-up is part of the time a search is given.
    const Clock::time_point started = Clock::now();
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--mpi") quietErrors = !speaksForTheJob();
    // A stop during set-up ends the program as promptly as one during the search.
    installStopHandlers();
    SearchOptions options;
    if (const int status = parseOptions(argc, argv, options); status >= 0) return status;
    if (!quietErrors && clearKeysReadableByOthers(options))
        std::fputs("orlim-cli search: warning: standard output is a file that other users can read, and so can "
                   "the private keys printed to it; use --output FILE, which only you can read, or set umask 077 "
                   "before the shell makes the file\n",
                   stderr);
    // Before anything is asked or joined. Every process of a job checks its own machine, and
    // says so itself.
    const KernelReport kernels = checkKernels();
    if (kernels.used.empty()) {
        std::fprintf(stderr, "orlim-cli search: every kernel (%s) gave wrong public keys in its start-up check, "
                             "so this machine or this build cannot be trusted with keys; no search was started\n",
                     listed(kernels.refused).c_str());
        return kSelfCheckFailed;
    }
    if (!kernels.refused.empty())
        std::fprintf(stderr, "orlim-cli search: the %s kernel%s gave wrong public keys in its start-up check; using %s\n",
                     listed(kernels.refused).c_str(), kernels.refused.size() > 1 ? "s" : "",
                     std::string(kernels.used).c_str());

    std::optional<Clock::time_point> deadline;
    if (options.duration > 0)
        deadline = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.duration));
    // The other processes of a job follow the first, which stops them.
    std::optional<SetUpWatch> watch;
    if (!quietErrors) watch.emplace(started, deadline, ::isatty(STDERR_FILENO) == 1);
    setUpWatch = watch ? &*watch : nullptr;
    const struct Forget {
        ~Forget() { setUpWatch = nullptr; }
    } forget;

    if (const int status = readAndJudgePatterns(options); status >= 0) return status;
    if (options.deviceSpec) {
        setUpPhase("opening and checking the devices");
        if (const int status = openSearchDevices(*options.deviceSpec, options.devices); status >= 0) return status;
    }
    Passphrase passphrase;
    if (options.encrypt) {
        if (watch) watch->pause();
        passphrase = readNewPassphrase(options.passphraseFile->c_str());
        if (watch) watch->resume();
        if (!passphrase.ok()) return fail(passphrase.error);
        if (characterCount(passphrase) < kShortPassphrase)
            printLine("orlim-cli search: warning: a passphrase of fewer than " + std::to_string(kShortPassphrase) +
                      " characters is quickly guessed by whoever gets the encrypted keys\n");
    }
    // Made by the process that prints (the first of a job), before anything is searched for:
    // a name already taken is refused while nothing is lost by it.
    LineSink sink;
    if (options.output && !quietErrors)
        if (const std::string error = sink.create(*options.output); !error.empty()) return fail(error);
    // Built here once, before a job is joined; the workers and the results share it.
    setUpPhase("building the matcher");
    const auto filter = MatchFilter::shared(searchConfig(options));

    std::unique_ptr<Cluster> cluster;
    if (options.mpi) {
        setUpPhase("joining the job");
        try {
            cluster = Cluster::join();
        } catch (const std::exception& e) {
            return fail(e.what());
        }
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    return Search(options, cluster.get(), {passphrase.text.data(), passphrase.text.size()}, started,
                  watch ? &*watch : nullptr, sink)
        .run();
}

}  // namespace orlim::cli
