// receive-predecessor: receives a return package of the predecessor system (接收《Ashgrove》信息).
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/uSystemInfo.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "packages/predecessor/LeaderMatching.h"
#include "packages/predecessor/PredecessorReceive.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// A leadership entry and the member chosen for it: "ORG:NAME=A0000".
struct TLeaderChoice
{
    // Compared with the candidate's entryOrg.
    QString org;
    // Compared with the candidate's name.
    QString name;
    // Compared with the candidate's memberId.
    QString member;
};

// The steps of the receive as lines on standard error.
class TStepPrinter final : public IProgressSink
{
public:
    // Progress sink that shows only text: a text equal to the previous one is not printed again,
    // and the range and value calls are ignored, so no bar is drawn.
    explicit TStepPrinter(CliPrinter &printer) : m_printer(printer) {}
    void setText(const QString &text) override
    {
        if (text != m_last)
            m_printer.message(text);
        m_last = text;
    }
    void setRange(int, int) override {}
    void setValue(int) override {}

private:
    CliPrinter &m_printer;
    QString m_last;
};

// The head of the line has the same ORG:NAME=A0000 shape that --leader takes, so it can be passed
// back as a choice; the entry organisation name, sex, birth and member organisation name follow in
// parentheses.
QString LineText(const TLeaderCandidate &line)
{
    return u"%1:%2=%3 (%4, %5, %6, %7)"_s.arg(line.entryOrg, line.name, line.memberId, line.entryOrgName, line.sex,
                                               line.born, line.memberOrgName);
}

// WritePredecessorLog returns error text, which is empty on success; a log failure is printed but
// never changes the exit code.
void WriteLog(const CliContext &context, const TPredecessorOutcome &outcome)
{
    const QString error = WritePredecessorLog(QString::fromLatin1(kSharedConnectionName), Session().LoginUserId, outcome);
    if (!error.isEmpty())
        context.printer.error(u"the operation log was not written: "_s + error);
}

// Parses the --leader choices, then receives the package, with the conversion in one transaction.
// A check-only run stops after reporting. Otherwise the command matches the leadership entries to
// the choices, passes the imported members to Finish, logs the result and prints any failures.
class ReceivePredecessorCommand final : public CliCommand
{
public:
    ReceivePredecessorCommand()
        : CliCommand(u"receive-predecessor"_s, u"receives a return package of the predecessor system Ashgrove (接收《Ashgrove》信息)"_s,
                     CliGate::AdministratorOnServer)
    {
        addArgument(u"FILE"_s, u"the package (.rar: manifest and archive)"_s);
        addOption({u"check-only"_s, u"unpack and convert in a transaction that is rolled back; nothing changes"_s});
        addOption({u"leader"_s, u"the member who holds a leadership entry that names several members: ORG:NAME=A0000 (repeatable)"_s,
                   u"ORG:NAME=A0000"_s});
        setDetails(u"The database must hold no organisation. The conversion runs in one transaction; the follow-up\n"
                   "steps after it are listed one by one, with every statement that failed. Leadership entries\n"
                   "whose name fits several members are listed as ORG:NAME=A0000 lines and left unmatched unless\n"
                   "--leader chooses for them."_s);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        // ORG runs up to the first colon, NAME up to the next '=', and MEMBER is the rest. For
        // example, "a:b:c=d" gives org "a", name "b:c" and member "d".
        static const QRegularExpression shape(u"^([^:]+):([^=]+)=(.+)$"_s);
        QList<TLeaderChoice> choices;
        for (const QString &value : parser.values(u"leader"_s)) {
            const QRegularExpressionMatch match = shape.match(value);
            // A malformed --leader is a usage error raised before the package is touched.
            if (!match.hasMatch())
                return usageError(context.printer, u"--leader wants ORG:NAME=A0000, not "_s + value);
            choices.append({match.captured(1), match.captured(2), match.captured(3)});
        }

        TPredecessorRequest request;
        request.packagePath = parser.positionalArguments().at(0);
        request.checkOnly = parser.isSet(u"check-only"_s);
        request.password = context.iniPath.isEmpty() ? ArchivePassword() : ArchivePassword(context.iniPath);
        request.userId = Session().LoginUserId;
        request.photoFolder = PhotoFolder();
        // ChangeDegree and InitRecordCount replace the request's own values only when they are
        // positive.
        if (const TSystemInfo *info = TSystemInfo::instance()) {
            if (info->ChangeDegree > 0)
                request.changeDegree = info->ChangeDegree;
            if (info->InitRecordCount > 0)
                request.initRecordCount = info->InitRecordCount;
        }

        TStepPrinter steps(context.printer);
        TPredecessorReceive receive(SharedConnection(), context.printer.prompter(), steps);
        const TPredecessorOutcome received = receive.Receive(request);
        // A failed receive is logged unless it was only a check; a check writes no log in either
        // case.
        if (!received.done()) {
            if (!request.checkOnly)
                WriteLog(context, received);
            return CliExit::Failed;
        }
        // A check ends here, before leader matching and Finish.
        if (request.checkOnly) {
            context.printer.result(u"check only: %1 members, %2 leadership entries to match; nothing was changed"_s
                                       .arg(received.conversion.receivedMembers.size())
                                       .arg(received.unmatchedLeaders));
            return CliExit::Ok;
        }

        bool allChosen = true;
        QStringList matched;
        // Without unmatched leaders, matched stays empty and Finish is called with it.
        if (received.unmatchedLeaders > 0) {
            TLeaderMatching matching(SharedConnection());
            QList<TLeaderCandidate> lines;
            try {
                // If the candidates cannot be read, the error is printed and lines stays empty, so
                // every --leader choice is then reported as having no entry, and the exit becomes
                // Failed.
                lines = matching.Candidates();
            } catch (const DatabaseError &error) {
                context.printer.error(error.text());
            }
            QList<bool> checked(lines.size(), false);
            for (const TLeaderChoice &choice : std::as_const(choices)) {
                bool found = false;
                // The search does not stop at the first hit: every line with the same org, name
                // and member gets checked.
                for (int i = 0; i < lines.size(); ++i) {
                    const TLeaderCandidate &line = lines.at(i);
                    if (line.entryOrg == choice.org && line.name == choice.name && line.memberId == choice.member) {
                        checked[i] = true;
                        found = true;
                    }
                }
                // A choice that fits no line makes the exit Failed, but the remaining choices and
                // the import still go ahead.
                if (!found) {
                    allChosen = false;
                    context.printer.error(u"no leadership entry to match for "_s + choice.org + u":"_s + choice.name
                                          + u"="_s + choice.member);
                }
            }
            // Import runs even when nothing is checked. NothingChecked does not count as failure;
            // any other result short of Imported makes the exit Failed.
            const TLeaderMatchOutcome outcome = matching.Import(lines, checked, context.printer.prompter());
            if (outcome.result == TLeaderMatchOutcome::Result::Imported)
                matched = outcome.members;
            else if (outcome.result != TLeaderMatchOutcome::Result::NothingChecked)
                allChosen = false;
            // Lines left unchecked are printed as unmatched; if Import did not import, every line
            // is printed.
            for (int i = 0; i < lines.size(); ++i)
                if (!checked.at(i) || outcome.result != TLeaderMatchOutcome::Result::Imported)
                    context.printer.message(u"unmatched leader: "_s + LineText(lines.at(i)));
        }

        // Finish receives the imported members, or an empty list when nothing was imported, and
        // its outcome is what gets logged.
        const TPredecessorOutcome finished = receive.Finish(received, matched);
        WriteLog(context, finished);
        for (const QString &failure : finished.failures)
            context.printer.message(u"failed: "_s + failure);
        context.printer.result(u"received %1 members of %2 (%3)"_s.arg(finished.conversion.receivedMembers.size())
                                   .arg(finished.info.OrgName(), finished.info.OrgCode()));
        // Ok needs every --leader choice to be found, the import not to have failed, and Finish to
        // report no failures.
        return allChosen && finished.failures.isEmpty() ? CliExit::Ok : CliExit::Failed;
    }
};

} // namespace

void addReceivePredecessorCommand(CliCommandList &commands)
{
    commands.push_back(std::make_unique<ReceivePredecessorCommand>());
}
