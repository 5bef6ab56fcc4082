// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "cli/output.h"

namespace orlim::cli {

// Turns argv into a CommandLine by looking each argument up in a table of OptionSpec, and reports
// the first mistake as a message. A command calls read, which parses and deals with help or an
// error, and later checkRules for the rules between options. The names, values and operands stored
// are views into argv, so argv must outlive the CommandLine. parse appends to it and looks for
// repeats in it, so it should start empty.
bool CommandLine::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
}

std::optional<std::string_view> CommandLine::value(std::string_view name) const {
    // The first match wins; further values of a repeatable option are found by walking `options`.
    // A flag that was given yields an empty view, not nullopt.
    for (const Option& o : options)
        if (o.name == name) return o.value;
    return std::nullopt;
}

OptionParser::OptionParser(std::vector<OptionSpec> options, std::vector<OptionRule> rules, std::string unknownPrefix,
                           std::string unknownSuffix, bool operands)
    : options_(std::move(options)), rules_(std::move(rules)), unknownPrefix_(std::move(unknownPrefix)),
      unknownSuffix_(std::move(unknownSuffix)), operands_(operands) {}

const OptionSpec* OptionParser::find(std::string_view name) const {
    const auto it = std::find_if(options_.begin(), options_.end(), [&](const OptionSpec& s) { return s.name == name; });
    return it == options_.end() ? nullptr : &*it;
}

std::string OptionParser::unknown(std::string_view argument) const {
    return unknownPrefix_ + "'" + printable(argument) + "'" + unknownSuffix_;
}

std::string OptionParser::parse(int argc, char** argv, CommandLine& out) const {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            return {};
        }
        if (arg == "-" || !arg.starts_with("-")) {
            if (!operands_) return unknown(arg);
            out.operands.push_back(arg);
            continue;
        }
        // Kept optional so that "--x=" (a value, but empty) differs from "--x" (no value yet).
        std::optional<std::string_view> inlineValue;
        // Split at the first '=': "--x=a=b" gives the name "--x" and the value "a=b". The value
        // must be taken before `arg` is cut to the name.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const OptionSpec* spec = find(arg);
        if (!spec) return unknown(arg);
        if (!spec->repeatable && out.has(arg)) return std::string(arg) + " is given more than once; it takes one value";
        std::string_view value;
        if (spec->kind == ValueKind::flag) {
            if (inlineValue) return std::string(arg) + " takes no value";
        } else {
            // Taking the next argument advances i, so the loop never reads it as an option. The
            // test on argc keeps argv[++i] within the arguments.
            const bool given = inlineValue || i + 1 < argc;
            if (given) value = inlineValue ? *inlineValue : std::string_view(argv[++i]);
            if (!given || (spec->kind == ValueKind::file && value.empty()))
                return !spec->missingValue.empty() ? spec->missingValue
                       : spec->kind == ValueKind::file ? std::string(arg) + " needs a file"
                                                        : std::string(arg) + " needs a value";
        }
        out.options.push_back({arg, value});
    }
    return {};
}

std::optional<int> OptionParser::read(int argc, char** argv, CommandLine& out,
                                     const std::function<int(const std::string&)>& fail, void (*printHelp)(),
                                     const char* command) const {
    // A mistake before --help is reported instead of the help, since parse stops at whichever
    // comes first.
    if (const std::string error = parse(argc, argv, out); !error.empty()) return fail(error);
    if (!out.help) return std::nullopt;
    printHelp();
    return std::fflush(stdout) == 0 ? 0 : reportOutputFailure(command, errno);
}

std::string OptionParser::checkRules(const CommandLine& line) const {
    // The order of the rules decides which message is shown when several are broken. An option
    // given with an empty value counts as given.
    for (const OptionRule& r : rules_) {
        const bool broken = r.kind == OptionRule::Kind::required ? !line.has(r.option)
                            : r.kind == OptionRule::Kind::needs  ? line.has(r.option) && !line.has(r.other)
                                                                 : line.has(r.option) && line.has(r.other);
        if (broken) return r.message;
    }
    return {};
}

}  // namespace orlim::cli
