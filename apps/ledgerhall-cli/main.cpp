/*
 * Starts a Qt core application and lets the command registry run the arguments after the program
 * name; its result is the exit code.
 */
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ledgerhall-cli"));
    CliPrinter printer;
    const CliRegistry registry;
    return registry.run(QCoreApplication::arguments().mid(1), printer);
}
