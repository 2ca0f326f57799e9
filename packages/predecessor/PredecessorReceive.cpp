/*
 * Receives a predecessor return package into an empty database in two halves that pass a
 * TPredecessorOutcome between them. Receive vets the package and the table list, unpacks, and runs
 * the conversion and the receive record in one transaction, then the follow-ups up to the party
 * positions. Finish repeats the party positions for the matched leaders and numbers the leaders.
 * It then reports the elapsed time, may run the information tidy, and may set the user's
 * organisation. WritePredecessorLog turns a finished outcome into a log row.
 */
#include "packages/predecessor/PredecessorReceive.h"

#include "packages/manifest/ManifestPackage.h"
#include "packages/predecessor/PredecessorFollowUps.h"
#include "packages/predecessor/PredecessorTables.h"

#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"
#include "common/uLogInsert.h"
#include "upkeep/InfoTidy.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNotEmptyText = u"接收返还信息或组织数据返还，数据库不能存在数据，请先清空库中的数据"_s;
const QString kWrongTypeText = u"【信息接收】功能只能接收信息返还信息或组织数据返还"_s;
const QString kCancelledText = u"操作已取消！"_s;

} // namespace

TPredecessorChoice ChoosePredecessorPackage(const QString &path, IPrompter &prompter)
{
    TPredecessorChoice choice;
    // Each refusal stores its message, shows it, and answers the choice with accepted still false.
    const auto refuse = [&](const QString &message) {
        choice.message = message;
        prompter.ShowInfo(message);
        return choice;
    };
    if (!QFileInfo(path).isFile())
        return refuse(u"没有找到文件包\""_s + path + u"\""_s);
    TReceivedPackage package;
    // The package is opened here only to read its manifest; Receive opens it again itself.
    if (!package.Open(path))
        return refuse(InvalidPackageText());
    choice.info = package.Info();
    const QString type = choice.info.DataType();
    if (type != QStringView(kPredecessorReturnType) && type != QStringView(kPredecessorOrgReturnType))
        return refuse(kWrongTypeText);
    choice.accepted = true;
    return choice;
}

TPredecessorReceive::TPredecessorReceive(QSqlDatabase db, IPrompter &prompter, IProgressSink &progress)
    : m_db(std::move(db)), m_prompter(prompter), m_progress(progress)
{
}

QString TPredecessorReceive::ElapsedMessage(qint64 elapsedMs)
{
    // Whole seconds are truncated. Example: 3725500 ms gives 3725 s, hours 1, minutes (3725 / 60)
    // % 60 = 2 and seconds 5, so the text gets an hour part, 2分 and 5秒. Below an hour the hour
    // part is left out, and hours are not wrapped at 24.
    const qint64 seconds = elapsedMs / 1000;
    const qint64 hours = seconds / 3600;
    QString text = u"数据转换成功！用时 "_s;
    if (hours > 0)
        text += u"%1小时 "_s.arg(hours);
    return text + u"%1分 %2秒 "_s.arg((seconds / 60) % 60).arg(seconds % 60);
}

TPredecessorOutcome TPredecessorReceive::Receive(const TPredecessorRequest &request)
{
    TPredecessorOutcome outcome;
    outcome.request = request;
    outcome.startedMs = QDateTime::currentMSecsSinceEpoch();
    // Both refuse and fail show their message and return the outcome as filled so far; fail puts
    // the general receive-failed text before the reason.
    const auto refuse = [&](const QString &message) {
        outcome.result = TPredecessorOutcome::Result::Refused;
        outcome.error = message;
        m_prompter.ShowInfo(message);
        return outcome;
    };
    const auto fail = [&](const QString &reason) {
        outcome.result = TPredecessorOutcome::Result::Failed;
        outcome.error = reason;
        m_prompter.ShowInfo(ReceiveFailedText() + u"\n"_s + reason);
        return outcome;
    };

    TPredecessorChoice choice = ChoosePredecessorPackage(request.packagePath, m_prompter);
    // ChoosePredecessorPackage has already shown its message, so it is copied here without going
    // through refuse, which would show it a second time.
    if (!choice.accepted) {
        outcome.result = TPredecessorOutcome::Result::Refused;
        outcome.error = choice.message;
        return outcome;
    }
    TReceivedPackage package;
    QStringList tables;
    try {
        // Any row in D01 means the database already holds organisations, and the receive needs an
        // empty one.
        if (Sql::AnyRow(m_db, u"SELECT * FROM D01 ORDER BY D0107"_s))
            return refuse(kNotEmptyText);
        if (!package.Open(request.packagePath))
            return refuse(InvalidPackageText());
        outcome.info = package.Info();
        // A table name that fails its checks throws DatabaseError, which ends in fail with that
        // text.
        tables = CheckedPredecessorTables(m_db, outcome.info.Tables());
    } catch (const DatabaseError &error) {
        return fail(error.text());
    }
    if (tables.isEmpty())
        return fail(u"数据包中没有信息集"_s);

    // The range is the number of checked tables plus two: tables + 1 is set after the commit, and
    // tables + 2 at the end of Finish.
    m_progress.setRange(0, static_cast<int>(tables.size()) + 2);
    m_progress.setValue(0);
    m_progress.setText(u"正在解压缩的文件是: "_s + PackageBaseName(QFileInfo(request.packagePath).fileName()) + u"..."_s);
    TManifestArchiver archiver;
    archiver.program = request.archiver;
    archiver.password = request.password;
    // A failed unpack counts as cancelled only when the progress sink says so; otherwise the
    // package's error text is the failure. The database has not been written to yet.
    if (!package.Unpack(archiver, &m_progress)) {
        if (m_progress.cancelled()) {
            outcome.result = TPredecessorOutcome::Result::Cancelled;
            m_prompter.ShowInfo(kCancelledText);
            return outcome;
        }
        return fail(package.ErrorText());
    }

    try {
        SqlTransaction transaction(m_db);
        // The conversion finds each table's unpacked file through the package, which lives until
        // Receive returns and so outlives the conversion.
        TPredecessorConversion conversion(
            m_db, [&package](const QString &table) { return package.TableFile(table); }, outcome.info.OrgCode(), m_progress);
        outcome.conversion = conversion.Run(tables);
        if (outcome.conversion.cancelled) {
            outcome.result = TPredecessorOutcome::Result::Cancelled;
            m_prompter.ShowInfo(kCancelledText);
            return outcome; // the transaction rolls back
        }
        // The new receive ID is the largest existing ID plus one, so 1 for an empty table; the
        // date is stored as text in yyyy.MM.dd form.
        TAdoQuery last = Sql::Open(m_db, u"SELECT ISNULL( MAX(ID),0) FROM SYS_DATARECEIVE_INFO"_s);
        last.first();
        Sql::Exec(m_db, u"insert into SYS_DATARECEIVE_INFO(ID,RECEIVEDATE) VALUES (:ID,:RECEIVEDATE)"_s,
                  {{u"ID"_s, QVariant(last.value(0).toInt() + 1)},
                   {u"RECEIVEDATE"_s, QVariant(QDate::currentDate().toString(u"yyyy.MM.dd"_s))}});
        if (request.checkOnly) {
            // Counted before the rollback, so a dry run still reports how many leadership entries
            // would need matching.
            TAdoQuery waiting = Sql::Open(m_db, u"SELECT COUNT(*) FROM D30_TMP WHERE D3004A IS NULL OR D3004A = ''"_s);
            waiting.first();
            outcome.unmatchedLeaders = waiting.value(0).toInt();
            outcome.result = TPredecessorOutcome::Result::Done;
            return outcome; // a dry run: the transaction rolls back
        }
        transaction.Commit();
    } catch (const DatabaseError &error) {
        return fail(error.text());
    }
    m_progress.setValue(static_cast<int>(tables.size()) + 1);

    // The follow-ups run on the committed data, each statement on its own. Their failures are only
    // collected, and the result stays Done even when some fail.
    TPredecessorFollowUps followUps(m_db, outcome.info.OrgCode(), m_progress, QDate::currentDate().year());
    followUps.RunBeforeMatching();
    outcome.steps = followUps.steps();
    outcome.failures = followUps.failures();
    try {
        outcome.unmatchedLeaders = followUps.UnmatchedLeaders();
    } catch (const DatabaseError &error) {
        // This failure carries no step label, unlike the follow-ups' own failures.
        outcome.failures.append(error.text());
    }
    outcome.result = TPredecessorOutcome::Result::Done;
    return outcome;
}

TPredecessorOutcome TPredecessorReceive::Finish(const TPredecessorOutcome &received, const QStringList &matchedMembers)
{
    // Works on a copy, so the caller's outcome from Receive is left unchanged; steps and failures
    // of this half are appended to those of Receive.
    TPredecessorOutcome outcome = received;
    TPredecessorFollowUps followUps(m_db, outcome.info.OrgCode(), m_progress, QDate::currentDate().year());
    followUps.RedoPartyPositions(matchedMembers);
    followUps.NumberLeaders();
    outcome.steps += followUps.steps();
    outcome.failures += followUps.failures();
    m_progress.setValue(static_cast<int>(outcome.info.Tables().size()) + 2);

    // Measured from Receive's start, so the time includes the pause for the leadership matching
    // between the halves.
    outcome.elapsedMs = QDateTime::currentMSecsSinceEpoch() - outcome.startedMs;
    m_prompter.ShowInfo(ElapsedMessage(outcome.elapsedMs));

    // A package large against what the database held gets the information tidy.
    const qint64 weight = static_cast<qint64>(outcome.info.ItemCount().trimmed().toInt()) * outcome.request.changeDegree;
    if (outcome.request.tidy && weight >= std::max<qint64>(outcome.request.initRecordCount, outcome.conversion.membersBefore)) {
        m_progress.setText(u"正在进行信息整理..."_s);
        outcome.steps.append(u"正在进行信息整理..."_s);
        const TTidyOutcome tidy = InfoTidy(m_db, outcome.request.photoFolder, m_progress);
        for (const QString &failure : tidy.failures)
            outcome.failures.append(u"信息整理："_s + failure);
        // A tidy that stopped early adds one more failure, with InfoTidyMessage's text.
        if (!tidy.ranToEnd)
            outcome.failures.append(u"信息整理："_s + InfoTidyMessage(tidy));
    }
    // Only the information-return type with a known user sets the login organisation; an
    // organisation-data return leaves PLATUSER alone.
    if (outcome.info.DataType() == QStringView(kPredecessorReturnType) && !outcome.request.userId.isEmpty()) {
        outcome.steps.append(u"本单位设为 "_s + outcome.info.OrgCode());
        try {
            Sql::Exec(m_db, u"UPDATE PLATUSER SET ORGCODE = :ORGCODE WHERE USERID = :USERID"_s,
                      {{u"ORGCODE"_s, QVariant(outcome.info.OrgCode())}, {u"USERID"_s, QVariant(outcome.request.userId)}});
        } catch (const DatabaseError &error) {
            outcome.failures.append(u"本单位："_s + error.text());
        }
    }
    return outcome;
}

QString WritePredecessorLog(const QString &connectionName, const QString &userId, const TPredecessorOutcome &outcome)
{
    // Refusals write no row; Failed and Cancelled outcomes are logged with 1, Done with 0.
    if (outcome.result == TPredecessorOutcome::Result::Refused)
        return QString();
    try {
        TLogInsert log(connectionName);
        log.SetUser(userId);
        log.WritePackageOperation(u"接收《Ashgrove》信息"_s, outcome.info.OrgCode(), u"ALL"_s, u"所有信息"_s,
                                  outcome.done() ? 0 : 1);
    } catch (const DatabaseError &error) {
        // A log failure leaves the outcome as it is; the caller only gets the error text.
        return error.text();
    }
    return QString();
}
