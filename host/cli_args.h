// Splitting a command's arguments into positionals and options, and strict
// number parsing for option values.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct OptionSpec {
    std::string_view name;  // with the leading dashes, e.g. "--block"
    bool takesValue = true;
    bool repeatable = false;
    std::string_view alias = {};  // a short form, e.g. "-y"; parsed as `name`
};

struct ParsedArgs {
    std::vector<std::string> positionals;
    std::vector<std::pair<std::string, std::string>> options;  // in command-line order
    bool help = false;

    bool has(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
};

// Accepts "--name value" and "--name=value"; an alias stands for its option's
// name; "-h"/"--help" set help; "--" ends the options. Throws UsageError for unknown or repeated options and missing
// values; the message names the command.
ParsedArgs parseArgs(const std::vector<std::string>& args, std::span<const OptionSpec> options,
                     std::string_view command);

// Whole-string parses with a range check; UsageError names `what` (e.g. "--block").
long long parseInteger(std::string_view text, std::string_view what, long long min, long long max);
double parseNumber(std::string_view text, std::string_view what, double min, double max);

// True when text is a non-empty run of decimal digits.
bool isIndexText(std::string_view text);

std::string lowercase(std::string_view text);
// The text without leading and trailing white space.
std::string_view trimmed(std::string_view text);
