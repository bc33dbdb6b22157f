/*
 * Turns a command's argument list into positionals and name/value option pairs, checked against a
 * table of OptionSpec. Options are matched by name or alias and always stored under the name, in
 * command-line order, so has, value and values only need a linear scan of that list. The number
 * parsers require the whole text to be a number within the given range, and report failures as
 * UsageError. lowercase and trimmed are small helpers for option text.
 */
#include "cli_args.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "cli_errors.h"

bool ParsedArgs::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

std::optional<std::string> ParsedArgs::value(std::string_view name) const {
    // The loop keeps overwriting, so the last occurrence wins. The result is nullopt when the
    // option is absent, and an empty string for an option that takes no value.
    std::optional<std::string> found;
    for (const auto& [key, val] : options)
        if (key == name) found = val;
    return found;
}

std::vector<std::string> ParsedArgs::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [key, val] : options)
        if (key == name) found.push_back(val);
    return found;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, std::span<const OptionSpec> options,
                     std::string_view command) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" or empty string is shorter than two characters, so it is a positional, as is
        // everything after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Help is recognised before the table lookup, so it works for every command whatever
        // options it declares.
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            continue;
        }
        // The split is at the first '=': "--rate=48000" gives "--rate" and "48000". With no '=',
        // npos makes substr take the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string given = arg.substr(0, equals);
        const auto option = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) {
            return o.name == given || (!o.alias.empty() && o.alias == given);
        });
        if (option == options.end())
            throw UsageError("unknown option '" + given + "' for " + std::string(command) +
                             " (see 'marvex help " + std::string(command) + "')");
        const std::string name(option->name);
        // The check uses the stored name, so giving an alias and its long form counts as a repeat.
        if (!option->repeatable && parsed.has(name)) throw UsageError(name + " given twice");
        std::string value;
        if (option->takesValue) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken even when it starts with '-': "--block -5" gives the
                // value "-5", which the range check then judges.
                value = args[++i];
            } else {
                throw UsageError(name + " needs a value");
            }
        } else if (equals != std::string::npos) {
            throw UsageError(name + " takes no value");
        }
        parsed.options.emplace_back(name, value);
    }
    return parsed;
}

namespace {
std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

template <typename T>
std::string rangeText(T min, T max) {
    std::ostringstream out;
    out << min << " to " << max;
    return out.str();
}
}  // namespace

// from_chars accepts no leading '+' or white space, and the ptr check rejects trailing text such
// as "12x". A value beyond long long sets an error code, so it gets the same "whole number"
// message rather than the range one.
long long parseInteger(std::string_view text, std::string_view what, long long min, long long max) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw UsageError(std::string(what) + " needs a whole number, not " + quoted(text));
    if (value < min || value > max)
        throw UsageError(std::string(what) + " must be " + rangeText(min, max) + ", not " + quoted(text));
    return value;
}

double parseNumber(std::string_view text, std::string_view what, double min, double max) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The float form of from_chars can parse "inf" and "nan"; isfinite turns those into the "needs
    // a number" error.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        throw UsageError(std::string(what) + " needs a number, not " + quoted(text));
    if (value < min || value > max)
        throw UsageError(std::string(what) + " must be " + rangeText(min, max) + ", not " + quoted(text));
    return value;
}

bool isIndexText(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only ASCII A–Z change; every other byte, including UTF-8 sequences, is copied unchanged.
std::string lowercase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return out;
}

// The result is a view into text, so it must not outlive the string it came from.
std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}
