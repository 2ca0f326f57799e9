// send-infosets and receive-infosets: the information-set distribution from a terminal.
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "common/ProgressSink.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "packages/distribution/ImportArchitect.h"
#include "packages/distribution/SendArchitect.h"
#include "packages/format/archive/FileCompress.h"
#include "users/LoginStructure.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Both distribution commands pack and unpack through this archiver. Its password is read from the
// ini file the context names when one was given, and otherwise from ArchivePassword() called
// without a path.
TManifestArchiver ArchiverFor(const CliContext &context)
{
    TManifestArchiver archiver;
    archiver.password = context.iniPath.isEmpty() ? ArchivePassword() : ArchivePassword(context.iniPath);
    return archiver;
}

// Packs the chosen own information sets into one package, under the administrator gate; only sets
// that appear in the sendable list can be chosen.
class SendInfoSetsCommand final : public CliCommand
{
public:
    SendInfoSetsCommand()
        : CliCommand(u"send-infosets"_s,
                     u"packs this organisation's own information sets for its subordinates (信息集下发)"_s,
                     CliGate::Administrator)
        , m_out(u"out"_s, u"the package to write (a trailing .rar is added when missing)"_s, u"FILE.rar"_s)
        , m_table(u"table"_s, u"an own set to send (repeatable)"_s, u"NAME"_s)
        , m_all(u"all"_s, u"every own set in use"_s)
    {
        addOption(m_out);
        addOption(m_table);
        addOption(m_all);
        setDetails(u"The sets are those the window lists: in use, of owner type otSelf. The package\n"
                   "holds their metadata rows, the look-ups of their items and the KZ code tables\n"
                   "those use; an existing FILE is replaced only by a complete package.\n"
                   "Prints the package's table list."_s);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        CliPrinter &printer = context.printer;
        // Both a missing --out and a wrong choice of sets are usage errors. The equality test
        // catches both wrong cases at once: neither --all nor --table gives false == false, and
        // both together give true == true.
        if (!parser.isSet(m_out) || parser.isSet(m_all) == parser.isSet(m_table)) {
            printer.error(u"give --out FILE.rar and either --table NAME ... or --all"_s);
            return CliExit::Usage;
        }
        // A null structure ends the command as failed; nothing is printed here.
        const auto selection = LoginCustomStructure();
        if (!selection)
            return CliExit::Failed;
        // Every --table name is checked against this list, so a name that is not an own set in use
        // can never reach the sender.
        const QList<TSendChoice> sendable = AllSendable(SendableSets(*selection));
        QList<TSendChoice> chosen;
        if (parser.isSet(m_all)) {
            chosen = sendable;
        } else {
            // Names are matched without regard to case. The first unknown name stops the command
            // before anything is written. A name given twice is appended to the choice twice.
            for (const QString &name : parser.values(m_table)) {
                const auto found = std::find_if(sendable.cbegin(), sendable.cend(), [&](const TSendChoice &c) {
                    return c.tableName.compare(name, Qt::CaseInsensitive) == 0;
                });
                if (found == sendable.cend()) {
                    printer.error(name + u": not an own information set in use"_s);
                    return CliExit::Failed;
                }
                chosen.append(*found);
            }
        }
        // The sender works on the shared connection and asks or reports through the printer's
        // prompter.
        TSendArchitect sender(SharedConnection(), printer.prompter());
        sender.SetArchiver(ArchiverFor(context));
        // The package names the logged-in organisation by code and name from the session. A failed
        // send returns Failed without a message of its own here.
        if (!sender.Send(chosen, Session().LoginOrgCode, Session().LoginOrgName, parser.value(m_out)))
            return CliExit::Failed;
        // Prints the package's tables joined by '+', for example "A01+A02".
        printer.result(sender.Tables().join(u'+'));
        return CliExit::Ok;
    }

private:
    QCommandLineOption m_out;
    QCommandLineOption m_table;
    QCommandLineOption m_all;
};

// Receives a superior's distribution package into the database under the administrator gate; with
// --check-only it does every step and then rolls the work back.
class ReceiveInfoSetsCommand final : public CliCommand
{
public:
    ReceiveInfoSetsCommand()
        : CliCommand(u"receive-infosets"_s,
                     u"receives an information-set distribution of a superior (信息集接收)"_s,
                     CliGate::Administrator)
        , m_checkOnly(u"check-only"_s, u"do every step and roll it back"_s)
    {
        addArgument(u"FILE.rar"_s, u"the distribution package"_s);
        addOption(m_checkOnly);
        setDetails(u"All in one transaction: the rows the package's conditions select are replaced,\n"
                   "code tables emptied or created, missing set tables created. Prints the\n"
                   "received tables, then the tables created."_s);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        CliPrinter &printer = context.printer;
        TImportArchitect importer(SharedConnection(), printer.prompter());
        importer.SetArchiver(ArchiverFor(context));
        // Opens the package named by the first positional argument. When that fails the command
        // stops before anything is received.
        if (!importer.Choose(parser.positionalArguments().front()))
            return CliExit::Failed;
        const bool checkOnly = parser.isSet(m_checkOnly);
        // The check-only flag goes to Receive itself, so the same steps run whether or not the
        // result is kept. A failure prints the importer's own error text.
        if (!importer.Receive(Session().LoginOrgCode, LoginOpenStructure().get(), checkOnly)) {
            printer.error(importer.ErrorText());
            return CliExit::Failed;
        }
        // Prints two result lines, the received tables first and then the created ones, each
        // joined by '+'.
        printer.result(u"received: "_s + importer.ReceivedTables().join(u'+'));
        printer.result(u"created: "_s + importer.CreatedTables().join(u'+'));
        if (checkOnly)
            printer.message(u"check only: nothing was changed"_s);
        return CliExit::Ok;
    }

private:
    QCommandLineOption m_checkOnly;
};

} // namespace

// Adds the send command first and then the receive command.
void addDistributionCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<SendInfoSetsCommand>());
    commands.push_back(std::make_unique<ReceiveInfoSetsCommand>());
}
