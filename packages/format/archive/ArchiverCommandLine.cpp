/*
 * Moves a password given as "-hp<password>" out of the archiver's arguments and into its
 * environment; RunArchiver hands this setup to RunHiddenWithExitCode.
 */
#include "packages/format/archive/ArchiverCommandLine.h"

#include <QFileInfo>

namespace {

const QString kArchiverName = QStringLiteral("qzv.qzv");
const QString kArchiverPasswordVariable = QStringLiteral("QZV_PASSWORD");
const QString kPasswordSwitch = QStringLiteral("-hp");

} // namespace

void PrepareArchiverStart(const QString &programPath, QStringList &arguments,
                          QProcessEnvironment &environment)
{
    // Removed before the name check, so only the archiver gets a QZV_PASSWORD.
    environment.remove(kArchiverPasswordVariable);
    if (QFileInfo(programPath).fileName() != kArchiverName)
        return;
    for (QString &argument : arguments) {
        // A bare "-hp" is left alone; "-HPabc" (6 > 3 characters, any case) sends "abc" to the
        // variable and keeps "-HP".
        if (argument.size() > kPasswordSwitch.size()
            && argument.startsWith(kPasswordSwitch, Qt::CaseInsensitive)) {
            environment.insert(kArchiverPasswordVariable, argument.mid(kPasswordSwitch.size()));
            argument.truncate(kPasswordSwitch.size());
        }
    }
}

ProgramOutcome RunArchiver(const QString &CommandLine, const ProgramLimits &limits)
{
    return RunHiddenWithExitCode(CommandLine, limits, PrepareArchiverStart);
}
