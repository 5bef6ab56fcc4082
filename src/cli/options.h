// SPDX-License-Identifier: MIT
// The command line of every orlim-cli command, read by one table-driven parser.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlim::cli {

/** What an option takes. Every kind but `flag` takes one value, as "--x V" or "--x=V". */
enum class ValueKind : std::uint8_t {
    flag,    // nothing: "--x=V" is refused
    text,    // any text, also an empty one
    number,  // a number, which the command reads and bounds itself
    file,    // a file name, not empty
};

struct OptionSpec {
    std::string_view name;  // "--network"
    ValueKind kind;
    bool repeatable = false;  // --prefix adds an alternative each time; others take one value
    std::string missingValue = {};  // the complaint when the value is missing; "--x needs a value" by default
};

/** A rule between options, checked once the command has read their values. */
struct OptionRule {
    enum class Kind : std::uint8_t {
        required,  // `option` must be given
        needs,     // `option` given, `other` must be too
        excludes,  // `option` and `other` never go together
    };
    Kind kind;
    std::string_view option;
    std::string_view other;  // empty for `required`
    std::string message;
};

/** The arguments, read: the options in the order given, and the other arguments. */
struct CommandLine {
    struct Option {
        std::string_view name;
        std::string_view value;  // empty for a flag
    };
    std::vector<Option> options;
    std::vector<std::string_view> operands;  // arguments that are no option; "-" is one
    bool help = false;                       // --help or -h: nothing after it was read

    [[nodiscard]] bool has(std::string_view name) const;
    /** The value of an option that takes one, if given. */
    [[nodiscard]] std::optional<std::string_view> value(std::string_view name) const;
};

class OptionParser {
public:
    /**
     * `unknownPrefix` and `unknownSuffix` frame the complaint about an argument no option has:
     * "unknown option '--x'; try --help". `operands`: whether the command takes arguments that
     * are no options (a key, a partial key); without, each is refused as unknown.
     */
    OptionParser(std::vector<OptionSpec> options, std::vector<OptionRule> rules, std::string unknownPrefix,
                 std::string unknownSuffix, bool operands = false);

    /**
     * Reads argv[1…]: the complaint about the first argument that is wrong (an unknown option, a
     * missing value, a value given to a flag, a second value for an option that takes one), or
     * empty. A value is always the next argument, whatever it looks like ("--passphrase-file -").
     */
    [[nodiscard]] std::string parse(int argc, char** argv, CommandLine& out) const;

    /**
     * What every command does first: parse, and on a wrong argument end with `fail`'s status; on
     * --help print `printHelp`'s text and end with 0, or with the output failure status when it
     * could not be flushed (a closed pipe must not look like help that was read). Empty when the
     * command goes on with `out`; the rules are left to the command, which may first want to
     * judge the values themselves.
     */
    [[nodiscard]] std::optional<int> read(int argc, char** argv, CommandLine& out,
                                          const std::function<int(const std::string&)>& fail,
                                          void (*printHelp)(), const char* command) const;

    /** The first rule that `line` breaks, as its message; empty when it keeps them all. */
    [[nodiscard]] std::string checkRules(const CommandLine& line) const;

private:
    [[nodiscard]] const OptionSpec* find(std::string_view name) const;
    [[nodiscard]] std::string unknown(std::string_view argument) const;

    std::vector<OptionSpec> options_;
    std::vector<OptionRule> rules_;
    std::string unknownPrefix_, unknownSuffix_;
    bool operands_;
};

}  // namespace orlim::cli
