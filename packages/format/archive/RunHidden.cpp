#include "packages/format/archive/FileCompress.h"

#include "packages/format/archive/ArchiverCommandLine.h"
#include "common/CommandLine.h"

#include <QFileInfo>
#include <QProcessEnvironment>

namespace {

const QString kArchiverName = QStringLiteral("qzv.qzv");
const QString kArchiverPasswordVariable = QStringLiteral("QZV_PASSWORD");

} // namespace

bool RunHidden(const QString &CommandLine)
{
    QStringList arguments = SplitArchiverCommandLine(CommandLine);
    if (arguments.isEmpty())
        return false;
    const QString program = FindProgram(arguments.first());
    if (program.isEmpty())
        return false;

    // The archiver's password moves from its command line, which every user of the machine can
    // read in the process list, into its environment, which only its owner can.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(kArchiverPasswordVariable);
    if (QFileInfo(program).fileName() == kArchiverName) {
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            QString &argument = arguments[i];
            if (argument.size() > 3
                && argument.startsWith(QStringLiteral("-hp"), Qt::CaseInsensitive)) {
                environment.insert(kArchiverPasswordVariable, argument.mid(3));
                argument.truncate(3);
            }
        }
    }

    // Only a program that cannot be started counts as a failure; its exit code is not examined.
    return RunProgram(program, arguments.mid(1), environment).has_value();
}
