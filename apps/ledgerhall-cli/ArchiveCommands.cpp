// Packing a folder into the program's archive format and unpacking one, with the installation's
// archive password, for administrators who inspect or prepare packages and backups by hand.
#include "apps/ledgerhall-cli/CliCommand.h"

#include "common/ConsolePrompter.h"
#include "packages/format/archive/FileCompress.h"

#include <cstdio>

namespace {

int archivePack(const QStringList &args)
{
    bool levelOk = args.size() == 2;
    const int level = args.size() == 3 ? args.at(2).toInt(&levelOk) : 2;
    if (!levelOk || level < 1 || level > 4) {
        std::fprintf(stderr, "usage: archive-pack FOLDER ARCHIVE [LEVEL 1-4]\n");
        return CliExit::Usage;
    }
    ConsolePrompter prompter;
    // Unlike PackArchive, the folder stays: a person at a terminal does not expect it to go.
    if (!TFileCompress(prompter).CompressFolder(args.at(0), args.at(1), level, true,
                                                ArchivePassword())) {
        std::fprintf(stderr, "ledgerhall-cli: packing %s failed\n", qUtf8Printable(args.at(0)));
        return CliExit::Failed;
    }
    return CliExit::Ok;
}

int archiveUnpack(const QStringList &args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: archive-unpack ARCHIVE FOLDER\n");
        return CliExit::Usage;
    }
    ConsolePrompter prompter;
    if (!UnpackArchive(args.at(0), args.at(1), ArchivePassword(), prompter)) {
        // A wrong password is the one failure the unpacker itself does not word.
        std::fprintf(stderr, "ledgerhall-cli: %s was not unpacked (damaged, or packed with "
                             "another archive password)\n",
                     qUtf8Printable(args.at(0)));
        return CliExit::Failed;
    }
    return CliExit::Ok;
}

} // namespace

QList<CliCommand> archiveCommands()
{
    return {
        {"archive-pack", "FOLDER ARCHIVE [LEVEL]  (the program's archive format; LEVEL 1-4, default 2)",
         archivePack},
        {"archive-unpack", "ARCHIVE FOLDER  (unpacks a .sue, .cj or .dwbf archive)", archiveUnpack},
    };
}
