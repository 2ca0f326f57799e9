// qzv.qzv: the archiver the system runs to pack and unpack its ".rar" packages. It accepts the
// two command lines the system uses (see QzvOptions.h) and writes ZIP archives enciphered with
// AES-256 under the given password.

#include "tools/qzv/QzvArchive.h"
#include "tools/qzv/QzvOptions.h"

#include <clocale>
#include <langinfo.h>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // Names travel as UTF-8 inside the archive and on disk; a "C" locale would make libarchive
    // refuse every name outside ASCII.
    std::setlocale(LC_ALL, "");
    if (std::string(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = ParseQzvArguments(arguments);
    if (const std::string *error = std::get_if<std::string>(&parsed)) {
        QzvReporter(QzvQuiet(arguments)).error(*error);
        return QzvExit::kUserError;
    }
    const QzvOptions &options = std::get<QzvOptions>(parsed);
    const QzvReporter reporter(options.quiet);
    return options.command == QzvOptions::Command::Add ? AddToArchive(options, reporter)
                                                       : ExtractFromArchive(options, reporter);
}
