// Packing a folder into the program's archive format and unpacking one, with the installation's
// archive password, for administrators who inspect or prepare packages and backups by hand.
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "packages/format/archive/FileCompress.h"

namespace {

// The archive password of the settings file the command works with: --ini, else the run's
// settings file ($MARROWFIELD_INI, else statistics.ini beside the program).
QString archivePassword(const CliContext &context)
{
    return context.iniPath.isEmpty() ? ArchivePassword() : ArchivePassword(context.iniPath);
}

// The unpack limit of the same settings file.
TUnpackLimits unpackLimits(const CliContext &context)
{
    return TUnpackLimits::FromSettings(context.iniPath.isEmpty() ? SettingsFilePath() : context.iniPath);
}

// Why an archive was not unpacked, in the words of a terminal line.
QString unpackCause(TUnpackOutcome outcome)
{
    switch (outcome) {
    case TUnpackOutcome::WrongPassword:
        return QStringLiteral("it was packed with another archive password");
    case TUnpackOutcome::Damaged:
        return QStringLiteral("it is damaged");
    case TUnpackOutcome::TooLarge:
        return QStringLiteral("it would unpack to more than the limit or the free space");
    case TUnpackOutcome::TooManyFiles:
        return QStringLiteral("it holds too many files");
    case TUnpackOutcome::WriteFailed:
        return QStringLiteral("its files could not be written into the folder");
    case TUnpackOutcome::Cancelled:
        return QStringLiteral("it was cancelled");
    case TUnpackOutcome::Done:
        break;
    }
    return {};
}

const QString kPasswordDetails = QStringLiteral(
    "The archive password is the one of the settings file (key ArchivePassword of\n"
    "[ValidDataBase], stored scrambled), else the shared default.");

class ArchivePackCommand final : public CliCommand
{
public:
    ArchivePackCommand()
        : CliCommand(QStringLiteral("archive-pack"),
                     QStringLiteral("packs a folder into the program's archive format (.sue, .cj, .dwbf)"))
    {
        addArgument(QStringLiteral("FOLDER"), QStringLiteral("the folder to pack; it stays"));
        addArgument(QStringLiteral("ARCHIVE"), QStringLiteral("the archive to write"));
        addArgument(QStringLiteral("LEVEL"),
                    QStringLiteral("1 stored, 2 fastest (the default), 3 zlib's default, 4 best"), true);
        setDetails(kPasswordDetails);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList args = parser.positionalArguments();
        bool levelOk = args.size() == 2;
        const int level = args.size() == 3 ? args.at(2).toInt(&levelOk) : 2;
        if (!levelOk || level < 1 || level > 4)
            return usageError(context.printer, QStringLiteral("LEVEL is 1, 2, 3 or 4"));
        // Unlike PackArchive, the folder stays: a person at a terminal does not expect it to go.
        if (!TFileCompress(context.printer.prompter())
                 .CompressFolder(args.at(0), args.at(1), level, true, archivePassword(context))) {
            context.printer.error(QStringLiteral("packing %1 failed").arg(args.at(0)));
            return CliExit::Failed;
        }
        return CliExit::Ok;
    }
};

class ArchiveUnpackCommand final : public CliCommand
{
public:
    ArchiveUnpackCommand()
        : CliCommand(QStringLiteral("archive-unpack"),
                     QStringLiteral("unpacks an archive of the program's format (.sue, .cj, .dwbf)"))
    {
        addArgument(QStringLiteral("ARCHIVE"), QStringLiteral("the archive to unpack"));
        addArgument(QStringLiteral("FOLDER"),
                    QStringLiteral("where the files go (created when missing; existing files are "
                                   "overwritten)"));
        setDetails(kPasswordDetails);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList args = parser.positionalArguments();
        const TUnpackOutcome outcome =
            UnpackArchiveWithOutcome(args.at(0), args.at(1), archivePassword(context),
                                     context.printer.prompter(), nullptr, unpackLimits(context));
        if (outcome != TUnpackOutcome::Done) {
            context.printer.error(QStringLiteral("%1 was not unpacked: %2")
                                      .arg(CliPrinter::printable(args.at(0)), unpackCause(outcome)));
            return CliExit::Failed;
        }
        return CliExit::Ok;
    }
};

} // namespace

void addArchiveCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<ArchivePackCommand>());
    commands.push_back(std::make_unique<ArchiveUnpackCommand>());
}
