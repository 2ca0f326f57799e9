/*
 * Parses the archiver's RAR-style command line: a command word, then case-insensitive switches and
 * exactly two names, the archive and the target. QzvQuiet looks for -inul on its own, whether or
 * not the rest of the line parses. ParseQzvArguments returns either the filled QzvOptions or the
 * reason for refusal, with both names passed through NativePath.
 */
#include "tools/qzv/QzvOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string lower(std::string text)
{
    // Each byte is passed to tolower as unsigned char, so bytes above 0x7F never reach it as
    // negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

bool QzvQuiet(const std::vector<std::string> &arguments)
{
    // -inul counts in any position, even after "--", where ParseQzvArguments takes it as a name.
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string &a) { return lower(a) == "-inul"; });
}

std::string NativePath(std::string path)
{
    // "dir\\sub\\" becomes "dir/sub", and "///" becomes "/": a lone "/" is kept because at least
    // one character must remain.
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::variant<QzvOptions, std::string> ParseQzvArguments(const std::vector<std::string> &arguments)
{
    if (arguments.empty())
        return std::string("no command (a to add, e to extract)");
    QzvOptions options;
    const std::string command = lower(arguments.front());
    if (command == "a")
        options.command = QzvOptions::Command::Add;
    else if (command == "e")
        options.command = QzvOptions::Command::Extract;
    else
        return "unknown command '" + arguments.front() + "' (a to add, e to extract)";

    std::vector<std::string> names;
    bool switchesEnded = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // After "--" everything is a name, as is any word shorter than two characters, such as
        // "-".
        if (switchesEnded || argument.size() < 2 || argument.front() != '-') {
            names.push_back(argument);
            continue;
        }
        const std::string name = lower(argument);
        if (name == "--") {
            switchesEnded = true;
        } else if (name == "-ibck") {
            // Background running: there is no window to hide.
        } else if (name == "-o+") {
            options.overwrite = true;
        } else if (name == "-o-") {
            options.overwrite = false;
        } else if (name == "-df" && options.command == QzvOptions::Command::Add) {
            options.deleteAdded = true;
        } else if (name == "-ep") {
            options.namesWithoutPaths = true;
        } else if (name == "-inul") {
            options.quiet = true;
        } else if (name.rfind("-hp", 0) == 0) {
            if (argument.size() > 3) {
                options.password = argument.substr(3);
            } else {
                const char *fromEnvironment = std::getenv("QZV_PASSWORD");
                // A bare -hp takes the password from QZV_PASSWORD, and an empty value counts as
                // absent.
                if (fromEnvironment == nullptr || *fromEnvironment == '\0')
                    return std::string("-hp without a password and no QZV_PASSWORD");
                options.password = fromEnvironment;
            }
        } else {
            return "unexpected switch '" + argument + "'";
        }
    }
    // Switches and names may be interleaved, but exactly two names must remain.
    if (names.size() != 2)
        return std::string("expected an archive and ")
            + (options.command == QzvOptions::Command::Add ? "the files to add" : "a folder");
    options.archive = NativePath(names[0]);
    options.target = NativePath(names[1]);
    // NativePath leaves "" empty, so an empty argument is refused here.
    if (options.archive.empty() || options.target.empty())
        return std::string("empty archive or target name");
    return options;
}
