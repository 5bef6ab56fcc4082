// orlim-cli search: the window's search without the window, on the same engine and filter.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/crypto/self_check.h"
#include "core/difficulty/difficulty.h"
#include "core/engine/key_producers.h"
#include "l10n/app_localizations.h"
#include "core/engine/vanity_engine.h"
#include "core/pattern/pattern.h"
#include "core/state/results_notifier.h"

namespace orlim::cli {

namespace {

constexpr int kSearchEndedEarly = 1;
constexpr int kSelfCheckFailed = 3;

struct SearchOptions {
    Network network = Network::btc;
    bool haveNetwork = false;
    std::string prefix, suffix, contains;
    bool ignoreCase = false;
    std::int64_t threads = 0;
    std::int64_t count = 1;
    double duration = 0;  // 0: no limit
};

int fail(const std::string& message) {
    std::fprintf(stderr, "orlim-cli search: %s\n", message.c_str());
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
        "         [--contains T] [--ignore-case] [--threads N] [--count N] [--duration SECONDS]\n"
        "\n"
        "Generates independent random keys until enough addresses match, and prints each match\n"
        "as soon as it is found: network, address and private key, separated by tabs.\n"
        "  --prefix P      text after the network's leading characters (%s),\n"
        "                  so --network eth --prefix dead looks for 0xdead...\n"
        "  --suffix S      text the address must end with\n"
        "  --contains T    text the address must contain\n"
        "  --ignore-case   compare without regard to case\n"
        "  --threads N     workers, 1 to 16 (default: the number of processors)\n"
        "  --count N       stop after N matches (default 1)\n"
        "  --duration S    stop after S seconds\n"
        "Exit status: 0 when N matches were found, 1 when the duration or a signal ended the\n"
        "search first, 2 for bad input, 3 when a result failed its independent re-derivation,\n"
        "4 when standard output could not take a line (a full disk, say).\n",
        networkChoices().c_str(), quotedLeadingChars().c_str());
}

template <class T>
bool parseNumber(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

VanityConfig searchConfig(const SearchOptions& o) {
    return VanityConfig(o.network, Pattern::prefixFromField(o.network, o.prefix), o.suffix, o.contains,
                        !o.ignoreCase, o.threads);
}

/** The whole UTF-8 character that starts at byte `i`. */
std::string utf8CharAt(const std::string& text, std::size_t i) {
    std::size_t len = 1;
    while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
    return text.substr(i, len);
}

/** Parses the arguments; returns -1 to go on, or the exit status to end with. */
int parseOptions(int argc, char** argv, SearchOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool inlineValue = false;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        const auto takeValue = [&](std::string_view& v) -> bool {
            if (inlineValue) {
                v = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--help" || arg == "-h") {
            printSearchHelp();
            return std::fflush(stdout) == 0 ? 0 : reportOutputFailure("search", errno);
        } else if (arg == "--ignore-case") {
            if (inlineValue) return fail("--ignore-case takes no value");
            o.ignoreCase = true;
        } else if (arg == "--network") {
            if (!takeValue(v)) return fail("--network needs a value (" + networkCodes() + ")");
            if (!parseNetwork(v, o.network))
                return fail("unknown network '" + printable(v) + "' for --network (use " + networkCodes() + ")");
            o.haveNetwork = true;
        } else if (arg == "--prefix" || arg == "--suffix" || arg == "--contains") {
            if (!takeValue(v)) return fail(std::string(arg) + " needs a value");
            (arg == "--prefix" ? o.prefix : arg == "--suffix" ? o.suffix : o.contains) = v;
        } else if (arg == "--threads") {
            if (!takeValue(v)) return fail("--threads needs a value (1 to 16)");
            if (!parseNumber(v, o.threads) || o.threads < 1 || o.threads > 16)
                return fail("--threads must be a whole number from 1 to 16, not '" + printable(v) + "'");
        } else if (arg == "--count") {
            if (!takeValue(v)) return fail("--count needs a value");
            if (!parseNumber(v, o.count) || o.count < 1 || o.count > 1'000'000'000)
                return fail("--count must be a whole number from 1 to 1000000000, not '" + printable(v) + "'");
        } else if (arg == "--duration") {
            if (!takeValue(v)) return fail("--duration needs a value in seconds");
            if (!parseNumber(v, o.duration) || !(o.duration > 0) || o.duration > 1e9)
                return fail("--duration must be a positive number of seconds, not '" + printable(v) + "'");
        } else {
            return fail("unknown option '" + printable(arg) + "'; try --help");
        }
    }
    if (!o.haveNetwork) return fail("missing --network (" + networkCodes() + ")");
    if (o.threads == 0)
        o.threads = std::clamp<std::int64_t>(std::thread::hardware_concurrency(), 1, 16);
    const VanityConfig config = searchConfig(o);
    const Difficulty d = estimateDifficulty(config);
    const std::size_t lead = leadingChars(o.network).size();
    const struct {
        const char* option;
        const PatternVerdict& verdict;
        const std::string& field;  // as the filter sees it
        std::size_t typedFrom;     // where the user's own text begins in it
    } fields[] = {{"--prefix", d.prefix, config.prefix(), lead},
                  {"--suffix", d.suffix, config.suffix(), 0},
                  {"--contains", d.contains, config.contains(), 0}};
    for (const auto& f : fields) {
        if (f.verdict.probability > 0) continue;
        std::string why = std::string(f.option) + " can never match a " +
                          std::string(shortName(o.network)) + " address";
        if (f.verdict.badCharIndex && *f.verdict.badCharIndex >= f.typedFrom)
            why += ": '" + printable(utf8CharAt(f.field, *f.verdict.badCharIndex)) + "' cannot stand there";
        else if (!f.verdict.badCharIndex)
            why += ": it is longer than any address";
        if (!o.ignoreCase) why += " (case is distinguished; see --ignore-case)";
        return fail(why);
    }
    if (d.prefixSuffixClash)
        return fail("--prefix and --suffix can never match one " + std::string(shortName(o.network)) +
                    " address together: it is too short for both, and where they overlap they "
                    "differ" + std::string(o.ignoreCase ? "" : " (case is distinguished; see --ignore-case)"));
    return -1;
}

std::string formatRate(double keysPerSecond) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", keysPerSecond);
    return buf;
}

/** The search run: engine, window and filter, and the printing of matches as they arrive. */
class Search {
public:
    explicit Search(const SearchOptions& o)
        : options_(o), engine_(fastProducers(Report::matches)), window_(&engine_),
          config_(searchConfig(o)) {
        window_.setConfig(config_);
        QObject::connect(&window_, &ResultsNotifier::filteredChanged,
                         [this](FilteredChange c) { printNewMatches(c); });
    }

    int run() {
        interactive_ = ::isatty(STDERR_FILENO) == 1;
        printEstimate();
        elapsed_.start();
        if (options_.duration > 0)
            deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(options_.duration));
        engine_.start(config_);

        // Signals only set a flag, and the deadline is a point on the monotonic clock (a timer
        // of the whole duration would overflow Qt's milliseconds after 24.8 days); both are
        // looked at here, between whole lines.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] { (void)limitReached(); });
        poll.start(20);
        QTimer progress;
        QObject::connect(&progress, &QTimer::timeout, [this] { printProgress(); });
        if (interactive_) progress.start(1000);

        QCoreApplication::exec();
        printSummary();
        return status_;
    }

private:
    void printEstimate() {
        const double p = estimateDifficulty(config_).p;
        // A short sample before the workers start; it builds the shared table they need anyway.
        const double speed = measureKeysPerSecondPerWorker(config_, Report::matches, std::chrono::milliseconds(50)) *
                             static_cast<double>(std::min<std::int64_t>(
                                 options_.threads, std::max(1u, std::thread::hardware_concurrency())));
        const double seconds = keysForHalfChance(p) / speed;
        std::fprintf(stderr, "Difficulty: 1 in %.4g; a 50%% chance takes %.4g keys, about %s at %s keys/s\n",
                     1.0 / p, keysForHalfChance(p), AppLocalizationsEn().formatDuration(seconds).toStdString().c_str(), formatRate(speed).c_str());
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
            const GeneratorResult& r = window_.filteredAt(i);
            if (!crypto::rederivesTo(r)) {
                std::fprintf(stderr,
                             "\norlim-cli search: INTERNAL ERROR: a result did not match its "
                             "independent re-derivation; it was not printed. Please report this.\n");
                finish(kSelfCheckFailed);
                return;
            }
            int error = 0;
            const WriteOutcome outcome = writeSecretLine(
                {displayName(r.network()), "\t", r.address(), "\t", r.privateKey().view(), "\n"}, error);
            if (outcome == WriteOutcome::interrupted) {
                finish(kSearchEndedEarly);
                return;
            }
            if (outcome == WriteOutcome::failed) {
                finish(reportOutputFailure("search", error));
                return;
            }
            ++found_;  // counted only once the whole line was taken
        }
        if (found_ >= options_.count) finish(0);
    }

    void finish(int status) {
        if (finished_) return;
        finished_ = true;
        status_ = status;
        engine_.stop();
        QCoreApplication::quit();
    }

    [[nodiscard]] double seconds() const { return static_cast<double>(elapsed_.nsecsElapsed()) / 1e9; }

    void printProgress() {
        const double s = seconds();
        std::fprintf(stderr, "\r\033[K%lld keys checked, %s keys/s, %lld found, %.0f s",
                     static_cast<long long>(engine_.totalHashes()),
                     formatRate(static_cast<double>(engine_.totalHashes()) / s).c_str(),
                     static_cast<long long>(found_), s);
        std::fflush(stderr);
    }

    void printSummary() {
        const double s = seconds();
        // The engine's own total also holds the batch whose matches ended the search.
        const auto checked = static_cast<long long>(engine_.totalHashes());
        std::fprintf(stderr, "%s%lld keys checked in %.1f s (%s keys/s), %lld found%s\n",
                     interactive_ ? "\r\033[K" : "", checked, s,
                     formatRate(static_cast<double>(checked) / s).c_str(),
                     static_cast<long long>(found_),
                     status_ == kOutputFailed       ? ", output failed"
                     : stopSignal                   ? ", stopped by signal"
                     : status_ == kSearchEndedEarly ? ", time is up"
                                                    : "");
    }

    SearchOptions options_;
    // Only matches are printed, so the workers drop every other key as soon as that is certain.
    VanityEngine engine_;
    ResultsNotifier window_;
    VanityConfig config_;
    using Clock = std::chrono::steady_clock;
    QElapsedTimer elapsed_;
    std::optional<Clock::time_point> deadline_;
    std::int64_t found_ = 0;
    bool interactive_ = false;
    bool finished_ = false;
    int status_ = kSearchEndedEarly;
};

}  // namespace

int runSearch(int argc, char** argv) {
    SearchOptions options;
    if (const int status = parseOptions(argc, argv, options); status >= 0) return status;

    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    installStopHandlers();
    return Search(options).run();
}

}  // namespace orlim::cli
