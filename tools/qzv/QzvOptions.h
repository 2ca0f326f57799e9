#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The command lines the system gives the archiver:
//   a -IBCK -o+ -df -ep -hp<password> -inul "archive" "pattern"
//   e -IBCK -o+ -ep -hp<password> -inul "archive" "folder\"
// Switches are matched without regard to case, in any order, before or after the two names.
// "-hp" with nothing after it takes the password from the environment variable QZV_PASSWORD,
// which is how the system's programs pass it, so that it never shows in the process list.
struct QzvOptions
{
    enum class Command { Add, Extract };

    Command command = Command::Add;
    bool overwrite = false;         // -o+ (-o- keeps existing files, the default)
    bool deleteAdded = false;       // -df, adding only
    bool namesWithoutPaths = false; // -ep
    bool quiet = false;             // -inul
    std::optional<std::string> password; // -hp
    std::string archive;            // native path
    std::string target;             // adding: the file or mask; extracting: the folder
};

// True when any argument is -inul, so that even a faulty command line stays silent.
bool QzvQuiet(const std::vector<std::string> &arguments);

// The options, or the text of the error.
std::variant<QzvOptions, std::string> ParseQzvArguments(const std::vector<std::string> &arguments);

// The system writes paths with "\"; on disk they are "/". Separators at the end go.
std::string NativePath(std::string path);
