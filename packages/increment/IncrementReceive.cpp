/*
 * Receives an incremental package, unpacked in a work folder, into the database.
 * ReceiveIncrementalPackage runs IncrementReceiver::Run through ReceiveInTransaction and then
 * hands the file work Run gathered to EndReceive. Run checks the package version against
 * INCREMENTVERSION, deletes the rows the list files name, bulk-inserts each table file, queues
 * photo copies and organisation-life folders in a TFilesAfterCommit, and last raises the version
 * counter by one. Every organisation code read from the package must lie in the package
 * organisation's subtree, or TReceiveRefusal is raised. The set-based deletes and the paid-month
 * update share one temporary table, INC_KEYS, which is created and dropped in turn.
 */
#include "packages/increment/IncrementReceive.h"

#include "common/DatabaseError.h"
#include "common/OdbcBulk.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SqlNames.h"
#include "packages/format/datafile/QryXml.h"
#include "packages/format/recordset/RecordSet.h"
#include "packages/format/recordset/RecordSetRows.h"
#include "packages/format/recordset/RecordSetValueText.h"
#include "packages/format/recordset/RecordSetXml.h"
#include "packages/increment/FilesAfterCommit.h"
#include "packages/increment/IncrementQuery.h"
#include "packages/increment/IncrementTables.h"
#include "packages/increment/ReceivedFileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// One text for both CheckVersion during the receive and CheckIncrementalVersion before it, so the
// two refusals read the same.
const QString kVersionMismatch = QStringLiteral("上报增量数据包与库中数据版本不一致,请进行全库上报接收。");

// Tables whose rows reach their organisation through a DLIFE record's DLIFECODE rather than a
// D0107 of their own; the name is compared as already upper-cased.
bool IsOrgLifeTable(const QString &t)
{
    return t == u"FACTMEMBERS" || t == u"SHOULDMEMBERS" || t == u"DLIFEACCESSORIES";
}

// A table file of the package as it was read: its values stay in the file's text until asked
// for, so that tens of thousands of rows cost no value objects of their own.
struct TableFile
{
    QList<RecordSetField> fields;
    RecordSetRows rows;

    // The first field of that name, without regard to case; -1 when there is none.
    int fieldIndex(const QString &name) const
    {
        for (int f = 0; f < fields.size(); ++f)
            if (fields.at(f).name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        return -1;
    }
    // The value's text as a loaded record set gives it (QVariant::toString of its value).
    QString text(int row, int field) const
    {
        // A field index of -1, as fieldIndex gives for a missing column, reads as an empty text
        // just like NULL, so a file without D0107 yields empty organisation codes.
        if (field < 0 || rows.isNull(row, field))
            return {};
        if (RecordSetValueText::isPlainText(fields.at(field).type))
            return rows.text(row, field);
        return rows.value(row, field).toString();
    }
    // The text a value is bound as: a text as the file spells it, an integer spelt the one way
    // it is formatted as it is, anything else formatted from its value; empty for NULL.
    void appendBound(OdbcBulk::TextRows &out, int row, int field, QString &scratch) const
    {
        if (rows.isNull(row, field)) {
            out.append(QStringView());
            return;
        }
        const FieldType type = fields.at(field).type;
        if (RecordSetValueText::isPlainText(type)) {
            scratch = rows.text(row, field);
            out.append(scratch);
            return;
        }
        // Integers whose stored digits already have the one form that formatting produces skip the
        // value round trip, with each ASCII byte widened into a stack buffer. IsPlainDecimal
        // allows at most a sign and 20 digits, so 21 characters fit the 24 slots. For example,
        // "-42" is bound as it stands, while "007" falls through to format.
        if (kindOf(type) == FieldKind::Integer) {
            const QByteArrayView digits = rows.bytes(row, field);
            if (IsPlainDecimal(digits)) {
                char16_t wide[24];
                for (qsizetype i = 0; i < digits.size(); ++i)
                    wide[i] = char16_t(digits[i]);
                out.append(QStringView(wide, digits.size()));
                return;
            }
        }
        // Text types and plain integers have already returned; everything else, integers such as
        // "+5" or "007" included, is formatted from the parsed value through the caller's scratch
        // string.
        scratch = RecordSetValueText::format(rows.value(row, field), type);
        out.append(scratch);
    }

private:
    // "0" or an optional minus and digits without a leading zero: the text an integer formats as.
    static bool IsPlainDecimal(QByteArrayView text)
    {
        // Traced: "0" has sign 0 and one digit, so it passes the leading-zero test; "-0" fails
        // because a sign stands before the zero; "12a" fails the digit loop; "" or a lone "-"
        // fails on digits <= 0.
        const qsizetype sign = text.startsWith('-') ? 1 : 0;
        const qsizetype digits = text.size() - sign;
        if (digits <= 0 || digits > 20 || (text[sign] == '0' && (digits > 1 || sign > 0)))
            return false;
        for (qsizetype i = sign; i < text.size(); ++i)
            if (text[i] < '0' || text[i] > '9')
                return false;
        return true;
    }
};

// One receive of one package: Run is called once, writes the row counts into the caller's outcome
// and leaves the after-commit file work in Files(). The request and the outcome are held by
// reference.
class IncrementReceiver
{
public:
    IncrementReceiver(const TIncrementReceiveRequest &request, const QSqlDatabase &db,
                      IProgressSink &progress, TIncrementReceiveOutcome &outcome)
        : m_request(request)
        , m_db(db)
        , m_progress(progress)
        , m_outcome(outcome)
        , m_folder(request.workFolder.endsWith(u'/') ? request.workFolder : request.workFolder + u'/')
    {
    }

    void Run()
    {
        TQryXml info(false);
        if (!info.Open(m_folder))
            throw TReceiveRefusal{info.ErrorText()};
        // Only the exact text "0" switches photos or attachments off; any other text, an empty one
        // included, lets them be collected when their folder exists.
        m_outPhoto = info.GetInfo(QStringLiteral("outphoto")) != u"0";
        m_outOrgLife = info.GetInfo(QStringLiteral("outorglife")) != u"0";
        if (m_request.packageOrgCode.isEmpty())
            throw TReceiveRefusal{QStringLiteral("数据包没有组织编码")};

        // An empty package version skips this check and also the counter increase at the end, so
        // such a package leaves INCREMENTVERSION untouched.
        if (!m_request.packageVersion.isEmpty())
            CheckVersion();
        // Deletes run before inserts so the rows the package replaces are cleared first; file
        // collection comes after the inserts because LiveOrgFolder and the DLIFE lookup read D01
        // and DLIFE as the package leaves them.
        DeleteIncrementalRows();
        InsertIncrementalRows();
        CollectIncrementalPhotos();
        CollectIncrementalAttachments();
        // Reached only when every step before it has returned, so the counter moves by exactly one
        // per versioned package, inside the same ReceiveInTransaction call as the row changes.
        if (!m_request.packageVersion.isEmpty())
            Sql::Exec(m_db, QStringLiteral("update INCREMENTVERSION set IVERSION = IVERSION + 1 WHERE D0107 = :O"),
                      {{QStringLiteral("O"), m_request.packageOrgCode}});
    }

    const TFilesAfterCommit &Files() const { return m_files; }

private:
    // The pumping and cancellation point, called per entry or before each statement; cancelling
    // raises TReceiveCancelled out of Run.
    void Step()
    {
        m_progress.processEvents();
        if (m_progress.cancelled())
            throw TReceiveCancelled{};
    }

    // Refused when the organisation has no INCREMENTVERSION row, the trimmed package version is
    // not an integer, the stored value is NULL, or the two differ; package " 7 " passes only
    // against IVERSION 7.
    void CheckVersion()
    {
        QSqlQuery row = IncrementQuery::Run(m_db, QStringLiteral("select IVERSION from INCREMENTVERSION where D0107 = :O"),
                                            {{QStringLiteral("O"), m_request.packageOrgCode}});
        bool number = false;
        const int version = m_request.packageVersion.trimmed().toInt(&number);
        if (!row.next() || !number || row.value(0).isNull() || row.value(0).toInt() != version)
            throw TReceiveRefusal{kVersionMismatch};
    }

    void RequireInSubtree(const QString &code, const QString &where)
    {
        if (!ReceivedFileNames::IsInSubtree(code, m_request.packageOrgCode))
            throw TReceiveRefusal{QStringLiteral("%1 中的组织 %2 不在数据包组织 %3 之下")
                                      .arg(where, code, m_request.packageOrgCode)};
    }

    // A list file, or nothing when the package lacks it.
    bool LoadList(RecordSet &list, const QString &name)
    {
        const QString path = m_folder + name;
        if (!QFileInfo(path).isFile())
            return false;
        if (!list.loadXml(path))
            throw TReceiveRefusal{name + QStringLiteral(": ") + list.errorString()};
        return true;
    }

    // A table file the package has (checked before), read as it stands.
    void LoadTable(TableFile &file, const QString &name)
    {
        const QString path = m_folder + name;
        QFile device(path);
        QString error;
        if (!device.open(QIODevice::ReadOnly))
            error = QStringLiteral("无法打开文件 %1：%2").arg(path, device.errorString());
        else if (RecordSetXml::read(device, file.fields, file.rows, &error))
            return;
        throw TReceiveRefusal{name + QStringLiteral(": ") + error};
    }

    QString Text(const RecordSet &list, int row, const QString &field) const
    {
        return list.value(row, field).toString();
    }

    void RunStatement(const QString &table, const TBoundStatement &statement)
    {
        if (!statement.sql.isEmpty())
            Delete(table, statement.sql, statement.params);
    }

    // A DELETE on the table, its rows counted for the outcome.
    void Delete(const QString &table, const QString &sql, const Sql::Params &params = {})
    {
        // Only positive counts are added, so a table stays out of rowsDeleted until some statement
        // removes a row from it.
        const int rows = Sql::Exec(m_db, sql, params);
        if (rows > 0)
            m_outcome.rowsDeleted[table] += rows;
    }

    void DeleteIncrementalRows()
    {
        const QStringList order = IncrementTables::DeleteOrder();
        RecordSet orgs;
        if (LoadList(orgs, QStringLiteral("org.xml"))) {
            m_progress.setText(QStringLiteral("正在处理组织数据..."));
            m_progress.setRange(0, orgs.rowCount());
            for (int i = 0; i < orgs.rowCount(); ++i) {
                m_progress.setValue(i + 1);
                Step();
                // Each org.xml entry must lie in the package subtree before anything of it is
                // deleted.
                const QString code = Text(orgs, i, QStringLiteral("D0107"));
                RequireInSubtree(code, QStringLiteral("org.xml"));
                // deltag "1" removes the organisation from every table in delete order, its
                // members and organisation life included; any other flag clears only its own rows
                // in D01, D03, D30, D05 and D16, ahead of the inserts.
                if (Text(orgs, i, QStringLiteral("deltag")) == u"1") {
                    for (const QString &table : order)
                        RunStatement(table, IncrementalDeleteStatement(table, code, QStringLiteral("1"), {}, {}, {}));
                } else {
                    for (const QString &table : {QStringLiteral("D01"), QStringLiteral("D03"), QStringLiteral("D30"), QStringLiteral("D05"), QStringLiteral("D16")})
                        Delete(table, QStringLiteral("delete from ") + table + QStringLiteral(" where D0107 = :O"),
                               {{QStringLiteral("O"), code}});
                }
            }
        }

        TableFile members;
        if (QFileInfo(m_folder + QStringLiteral("member.xml")).isFile()) {
            LoadTable(members, QStringLiteral("member.xml"));
            const int memberCount = members.rows.rowCount();
            m_progress.setText(QStringLiteral("正在处理人员数据..."));
            m_progress.setRange(0, memberCount);
            // The entries that name a member are deleted together, one statement per table
            // through a key table; an entry without a member (a whole organisation's members)
            // one by one.
            OdbcBulk::TextRows keys(2);
            // Missing fields give -1, which text reads as empty, so an entry without an A0000
            // field counts as a whole-organisation entry.
            const int orgField = members.fieldIndex(QStringLiteral("D0107"));
            const int memberField = members.fieldIndex(QStringLiteral("A0000"));
            const int flagField = members.fieldIndex(QStringLiteral("deltag"));
            for (int i = 0; i < memberCount; ++i) {
                const QString code = members.text(i, orgField);
                const QString member = members.text(i, memberField);
                RequireInSubtree(code, QStringLiteral("member.xml"));
                // An entry naming a member adds its (A0000, D0107) pair to keys in that column
                // order, which matches the KeyTable call below.
                if (!member.isEmpty()) {
                    keys.append(member);
                    keys.append(code);
                    continue;
                }
                // The flag is passed through unchanged: only "1" yields statements, so a
                // member-less entry with any other flag deletes nothing.
                const QString flag = members.text(i, flagField);
                for (const QString &table : order)
                    RunStatement(table, IncrementalDeleteStatement(table, code, flag, {}, {}, {}));
            }
            if (!keys.isEmpty()) {
                Step();
                QList<std::pair<QString, QString>> deletes;
                // A01 loses a member's row only under the organisation the entry names, while
                // every other member table loses all rows of that member; tables in the order that
                // are neither are left alone here.
                for (const QString &table : order) {
                    if (table == u"A01")
                        deletes.append({table, QStringLiteral("DELETE FROM A01 USING INC_KEYS k WHERE A01.A0000 = k.A0000 AND A01.A0160 = k.D0107")});
                    else if (IncrementTables::IsMemberTable(table))
                        deletes.append({table, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE A0000 IN (SELECT A0000 FROM INC_KEYS)")});
                }
                KeyTable({QStringLiteral("A0000"), QStringLiteral("D0107")}, keys);
                DeleteWithKeys({}, deletes);
            }
            m_progress.setValue(memberCount);
        }

        RecordSet lives;
        if (LoadList(lives, QStringLiteral("life.xml"))) {
            m_progress.setText(QStringLiteral("正在处理组织生活数据..."));
            m_progress.setRange(0, lives.rowCount());
            Step();
            // Codes are collected without a per-entry subtree check; the WHERE clauses below do
            // the limiting instead.
            const int codeField = lives.fieldIndex(QStringLiteral("DLIFECODE"));
            OdbcBulk::TextRows codes(1);
            for (int i = 0; i < lives.rowCount(); ++i)
                codes.append(lives.value(i, codeField).toString());
            KeyTable({QStringLiteral("DLIFECODE")}, codes);
            // Only records of the package organisation's subtree can be reached.
            const QString reached = QStringLiteral(" WHERE DLIFECODE IN (SELECT DLIFECODE FROM INC_KEYS) AND DLIFECODE IN (SELECT DLIFECODE FROM DLIFE WHERE D0107 = :O OR D0107 LIKE :BELOW)");
            // The three child tables are deleted first because their condition looks up DLIFE; if
            // DLIFE were removed first, their rows could no longer be reached.
            QList<std::pair<QString, QString>> deletes;
            for (const QString &table : {QStringLiteral("FACTMEMBERS"), QStringLiteral("SHOULDMEMBERS"), QStringLiteral("DLIFEACCESSORIES")})
                deletes.append({table, QStringLiteral("DELETE FROM ") + table + reached});
            deletes.append({QStringLiteral("DLIFE"), QStringLiteral("DELETE FROM DLIFE WHERE DLIFECODE IN (SELECT DLIFECODE FROM INC_KEYS) AND (D0107 = :O OR D0107 LIKE :BELOW)")});
            DeleteWithKeys({{QStringLiteral("O"), m_request.packageOrgCode},
                            {QStringLiteral("BELOW"), Sql::BelowPattern(m_request.packageOrgCode)}},
                           deletes);
            m_progress.setValue(lives.rowCount());
        }

        DeleteDues(QStringLiteral("fee.xml"), QStringLiteral("正在处理党费数据..."), QStringLiteral("C04"), QStringLiteral("C0421"));
        DeleteDues(QStringLiteral("spfee.xml"), QStringLiteral("正在处理大额党费数据..."), QStringLiteral("C20"), QStringLiteral("C2001"));
    }

    // Each entry of the list removes its member's dues row of one month (or one large-dues key).
    void DeleteDues(const QString &file, const QString &label, const QString &table, const QString &key)
    {
        RecordSet dues;
        if (!LoadList(dues, file))
            return;
        m_progress.setText(label);
        m_progress.setRange(0, dues.rowCount());
        Step();
        // Each entry becomes an (organisation, member, key) triple, the key being C0421 for
        // fee.xml or C2001 for spfee.xml, stored under the generic column K.
        const int orgField = dues.fieldIndex(QStringLiteral("D0107"));
        const int memberField = dues.fieldIndex(QStringLiteral("A0000"));
        const int keyField = dues.fieldIndex(key);
        OdbcBulk::TextRows keys(3);
        for (int i = 0; i < dues.rowCount(); ++i) {
            const QString code = dues.value(i, orgField).toString();
            RequireInSubtree(code, file);
            keys.append(code);
            keys.append(dues.value(i, memberField).toString());
            keys.append(dues.value(i, keyField).toString());
        }
        KeyTable({QStringLiteral("D0107"), QStringLiteral("A0000"), QStringLiteral("K")}, keys);
        // For example, a fee.xml entry (001, M1, 202301) removes the C04 rows with D0107 001,
        // A0000 M1 and C0421 202301.
        DeleteWithKeys({}, {{table, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" t USING INC_KEYS k WHERE t.D0107 = k.D0107 AND t.A0000 = k.A0000 AND t.")
                                    + key + QStringLiteral(" = k.K")}});
        m_progress.setValue(dues.rowCount());
    }

    // The keys of a set-based delete as the temporary table INC_KEYS (text columns), analysed so
    // that the planner knows its size and hashes the smaller side instead of probing row by row.
    // DeleteWithKeys drops it; the transaction's end would.
    void KeyTable(const QStringList &columns, const OdbcBulk::TextRows &rows)
    {
        QStringList definitions;
        for (const QString &column : columns)
            definitions.append(column + QStringLiteral(" text"));
        // ON COMMIT DROP leaves nothing behind when a failure skips the explicit drop.
        Sql::Exec(m_db, QStringLiteral("CREATE TEMP TABLE INC_KEYS (") + definitions.join(QStringLiteral(", ")) + QStringLiteral(") ON COMMIT DROP"));
        QString error;
        if (!OdbcBulk::InsertRows(m_db, QStringLiteral("INC_KEYS"), columns, rows, QList<bool>(columns.size(), true), &error))
            throw DatabaseError(error);
        Sql::Exec(m_db, QStringLiteral("ANALYZE INC_KEYS"));
    }

    // Runs the DELETE statements that read their keys from INC_KEYS, counting what each removed,
    // then drops the key table. Each is a statement of its own: as parts of one statement with
    // data-modifying WITH parts (one trip instead of one each) they took the server longer than
    // the trips they saved.
    void DeleteWithKeys(const Sql::Params &params, const QList<std::pair<QString, QString>> &deletes)
    {
        for (const auto &[table, sql] : deletes) {
            Step();
            Delete(table, sql, params);
        }
        // Dropped right after its last statement, because the next KeyTable call in the same
        // transaction creates INC_KEYS again, and that would fail while this table still exists.
        Sql::Exec(m_db, QStringLiteral("DROP TABLE INC_KEYS"));
    }

    // The column of a received table that names the row's organisation, if it has one.
    static QString OrgColumnOf(const QString &table)
    {
        // Any other table gives an empty name, which fieldIndex does not find, so its rows get no
        // subtree check during the insert.
        if (table == u"A01")
            return QStringLiteral("A0160");
        if (table.startsWith(u'D') || table == u"C04" || table == u"C20")
            return QStringLiteral("D0107");
        return {};
    }

    void InsertIncrementalRows()
    {
        for (const auto &entry : IncrementTables::InsertTables()) {
            if (!QFileInfo(m_folder + entry.table + QStringLiteral(".xml")).isFile())
                continue;
            // The columns an unquoted name reaches, asked in one question.
            const QSet<QString> live = Sql::LiveColumnsOf(m_db, Sql::CheckedIdentifier(entry.table, QStringLiteral("信息集")));
            if (live.isEmpty())
                throw DatabaseError(QStringLiteral("库中没有表 %1").arg(entry.table));
            TableFile rows;
            LoadTable(rows, entry.table + QStringLiteral(".xml"));
            const int rowCount = rows.rows.rowCount();
            m_progress.setText(QStringLiteral("正在导入") + entry.label + QStringLiteral("数据..."));
            m_progress.setRange(0, rowCount);
            m_progress.setValue(0);
            Step();

            QStringList columns;
            QList<int> fieldIndexes;
            // File fields are matched to live columns by upper-cased name, first occurrence only:
            // fields "a0000", "A0000" and one the table lacks give the single column A0000, read
            // from the first of them.
            for (int f = 0; f < rows.fields.size(); ++f) {
                const QString name = rows.fields.at(f).name.toUpper();
                if (live.contains(name) && !columns.contains(name)) {
                    columns.append(name);
                    fieldIndexes.append(f);
                }
            }
            // A file with no usable column or no rows is loaded but then skipped, with no insert
            // and no paid-month update.
            if (columns.isEmpty() || rowCount == 0)
                continue;
            const int orgField = rows.fieldIndex(OrgColumnOf(entry.table));
            // Only C04 with both A0000 and C0401 present drives the paid-month update; paidOrder
            // keeps members in first-seen order, since QHash order is unspecified.
            const bool dues = entry.table == u"C04";
            const int duesMember = dues ? rows.fieldIndex(QStringLiteral("A0000")) : -1;
            const int duesPaid = dues ? rows.fieldIndex(QStringLiteral("C0401")) : -1;
            QHash<QString, QString> paidUpTo;
            QStringList paidOrder;

            OdbcBulk::TextRows texts(int(columns.size()));
            QString scratch;
            for (int r = 0; r < rowCount; ++r) {
                if (orgField >= 0)
                    RequireInSubtree(rows.text(r, orgField), entry.table + QStringLiteral(".xml"));
                for (const int f : fieldIndexes)
                    rows.appendBound(texts, r, f, scratch);
                if (duesMember >= 0 && duesPaid >= 0) {
                    const QString member = rows.text(r, duesMember);
                    if (!paidUpTo.contains(member))
                        paidOrder.append(member);
                    // Later rows overwrite earlier ones, so the value kept is the member's last in
                    // file order, not the largest: (M1, 202301) then (M1, 202212) keeps 202212.
                    paidUpTo.insert(member, rows.rows.isNull(r, duesPaid)
                                                ? QString()
                                                : RecordSetValueText::format(rows.rows.value(r, duesPaid), rows.fields.at(duesPaid).type));
                }
            }
            QString error;
            if (!OdbcBulk::InsertRows(m_db, entry.table, columns, texts, QList<bool>(columns.size(), true), &error))
                throw DatabaseError(entry.table + QStringLiteral(": ") + error);
            m_outcome.rowsInserted[entry.table] += texts.rowCount();
            m_progress.setValue(rowCount);

            // The member's latest paid month follows the received dues; the last row read wins.
            if (!paidOrder.isEmpty()) {
                OdbcBulk::TextRows paid(2);
                for (const QString &member : paidOrder) {
                    paid.append(member);
                    paid.append(paidUpTo.value(member));
                }
                KeyTable({QStringLiteral("A0000"), QStringLiteral("A0193")}, paid);
                // Sets A0193 of every A01 row whose member appears in the received dues.
                Sql::Exec(m_db, QStringLiteral("update A01 set A0193 = p.A0193 from INC_KEYS p where A01.A0000 = p.A0000"));
                Sql::Exec(m_db, QStringLiteral("DROP TABLE INC_KEYS"));
            }
        }
    }

    // The organisation's folder below the photo root, for an organisation the database now has.
    QString LiveOrgFolder(const QString &code)
    {
        // The organisation is looked up after the inserts, so one the package just added counts;
        // an unknown one gives an empty folder, and the callers skip its files.
        if (!Sql::AnyRow(m_db, QStringLiteral("select D0107 from D01 where D0107 = :O"), {{QStringLiteral("O"), code}}))
            return {};
        const QString folder = ReceivedFileNames::OrgPhotoFolder(m_request.photoRoot, code);
        // An empty name from OrgPhotoFolder means the code cannot serve as a folder name, and that
        // refuses the whole receive instead of skipping the photo.
        if (folder.isEmpty())
            throw TReceiveRefusal{QStringLiteral("组织编码不能用作文件夹名：%1").arg(code)};
        return folder;
    }

    void CollectIncrementalPhotos()
    {
        // Photos are taken only when the package says so and carries a photo folder; a missing
        // pic.xml then also ends this step quietly.
        if (!m_outPhoto || !QFileInfo(m_folder + QStringLiteral("photo")).isDir())
            return;
        RecordSet pictures;
        if (!LoadList(pictures, QStringLiteral("pic.xml")))
            return;
        m_progress.setText(QStringLiteral("正在处理照片数据..."));
        QHash<QString, QString> folders;
        for (int i = 0; i < pictures.rowCount(); ++i) {
            // Only entries whose DELTAG is exactly "0" bring a photo; any other value, an empty
            // one included, is passed over.
            if (Text(pictures, i, QStringLiteral("DELTAG")) != u"0")
                continue;
            const QString code = Text(pictures, i, QStringLiteral("D0107"));
            RequireInSubtree(code, QStringLiteral("pic.xml"));
            const QString member = Text(pictures, i, QStringLiteral("A0000"));
            const QString name = ReceivedFileNames::MemberPhotoName(member);
            if (name.isEmpty())
                throw TReceiveRefusal{QStringLiteral("人员编码不能用作文件名：%1").arg(member)};
            // Caches the folder per organisation, empty results too, so D01 is asked once per
            // code.
            if (!folders.contains(code))
                folders.insert(code, LiveOrgFolder(code));
            const QString folder = folders.value(code);
            const QString source = m_folder + QStringLiteral("photo/") + name;
            // A photo named in pic.xml but absent from the package folder is skipped, as is one
            // whose organisation D01 lacks; the copy is only queued in m_files here.
            if (folder.isEmpty() || !QFileInfo(source).isFile())
                continue;
            m_files.AddCopy(source, folder + QStringLiteral("/MemberPic/") + name);
        }
    }

    void CollectIncrementalAttachments()
    {
        if (!m_outOrgLife || !QFileInfo(m_folder + QStringLiteral("orglife")).isDir())
            return;
        RecordSet attachments;
        // Unlike the other lists, a missing DLIFEACCESSORIES.xml is a refusal when the orglife
        // folder exists.
        if (!LoadList(attachments, QStringLiteral("DLIFEACCESSORIES.xml")))
            throw TReceiveRefusal{QStringLiteral("数据包有 orglife 文件夹却没有 DLIFEACCESSORIES.xml")};
        m_progress.setText(QStringLiteral("正在处理组织生活附件..."));
        // The records the package carries: those of its attachment rows and of its DLIFE rows.
        QStringList records;
        QHash<QString, QList<TFilesAfterCommit::TFolderFile>> files;
        for (int i = 0; i < attachments.rowCount(); ++i) {
            const QString record = Text(attachments, i, QStringLiteral("dlifecode"));
            const QString code = Text(attachments, i, QStringLiteral("acccode"));
            // Both codes become path parts (a folder and a file name), so either one failing
            // IsSafeName refuses the receive.
            if (!ReceivedFileNames::IsSafeName(record) || !ReceivedFileNames::IsSafeName(code))
                throw TReceiveRefusal{QStringLiteral("组织生活附件的编码不能用作文件名：%1 %2").arg(record, code)};
            if (!records.contains(record))
                records.append(record);
            const QString source = m_folder + QStringLiteral("orglife/") + code;
            // Only attachments whose file is present in the package are listed for their record.
            if (QFileInfo(source).isFile())
                files[record].append({source, code});
        }
        RecordSet lives;
        // DLIFE.xml records join the list even without attachments, so files.value gives them an
        // empty file list below.
        if (LoadList(lives, QStringLiteral("DLIFE.xml"))) {
            for (int i = 0; i < lives.rowCount(); ++i) {
                const QString record = Text(lives, i, QStringLiteral("DLIFECODE"));
                if (!ReceivedFileNames::IsSafeName(record))
                    throw TReceiveRefusal{QStringLiteral("组织生活编码不能用作文件夹名：%1").arg(record)};
                if (!records.contains(record))
                    records.append(record);
            }
        }
        for (const QString &record : records) {
            Step();
            // The owner is read from DLIFE after the inserts; a record the database lacks is
            // skipped, and one owned outside the package subtree refuses the receive.
            QSqlQuery owner = IncrementQuery::Run(m_db, QStringLiteral("select D0107 from DLIFE where dlifecode = :C"),
                                                  {{QStringLiteral("C"), record}});
            if (!owner.next())
                continue;
            const QString code = owner.value(0).toString();
            RequireInSubtree(code, QStringLiteral("DLIFE"));
            const QString folder = LiveOrgFolder(code);
            if (folder.isEmpty())
                continue;
            m_files.AddFolderReplacement(folder + QStringLiteral("/orglife/") + record, files.value(record));
        }
    }

    const TIncrementReceiveRequest &m_request;
    QSqlDatabase m_db;
    IProgressSink &m_progress;
    TIncrementReceiveOutcome &m_outcome;
    QString m_folder;
    bool m_outPhoto = false;
    bool m_outOrgLife = false;
    TFilesAfterCommit m_files;
};

} // namespace

// Builds one bound DELETE for one table and one package entry, or an empty statement when the
// entry removes nothing there; the table name is upper-cased first, and deleteFlag counts only as
// "1". For example, ("c04", "001", "0", "M1", "202301", "") gives DELETE FROM C04 WHERE D0107 = :O
// AND A0000 = :M AND C0421 = :K.
TBoundStatement IncrementalDeleteStatement(const QString &table, const QString &orgCode,
                                           const QString &deleteFlag, const QString &memberId,
                                           const QString &duesKey, const QString &largeDuesKey)
{
    const QString t = table.toUpper();
    const bool deleted = deleteFlag == u"1";
    const QString o = QStringLiteral("O");
    const QString m = QStringLiteral("M");
    // Checked before the 'D' prefix rule because DLIFEACCESSORIES starts with D but reaches its
    // organisation only through DLIFE.
    if (IsOrgLifeTable(t))
        return memberId.isEmpty() && deleted
            ? TBoundStatement{QStringLiteral("DELETE FROM ") + t + QStringLiteral(" where DLIFECODE in (select DLIFECODE from DLIFE WHERE DLIFE.D0107 = :O)"), {{o, orgCode}}}
            : TBoundStatement{};
    if (t.startsWith(u'D'))
        return memberId.isEmpty() && deleted
            ? TBoundStatement{QStringLiteral("DELETE from ") + t + QStringLiteral(" WHERE D0107 = :O"), {{o, orgCode}}}
            : TBoundStatement{};
    // A member id narrows A01 to that member under that organisation; without one, only a deleted
    // organisation (flag "1") clears all of its members.
    if (t == u"A01") {
        if (!memberId.isEmpty())
            return {QStringLiteral("DELETE FROM A01 WHERE A0000 = :M AND A0160 = :O"), {{m, memberId}, {o, orgCode}}};
        return deleted ? TBoundStatement{QStringLiteral("DELETE FROM A01 WHERE A0160 = :O"), {{o, orgCode}}} : TBoundStatement{};
    }
    if (t == u"C04" || t == u"C20") {
        const QString &key = t == u"C04" ? duesKey : largeDuesKey;
        const QString keyColumn = t == u"C04" ? QStringLiteral("C0421") : QStringLiteral("C2001");
        // A dues key takes precedence over the deleted flag; a member id alone, with no key,
        // yields nothing for C04 and C20.
        if (!key.isEmpty())
            return {QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE D0107 = :O AND A0000 = :M AND ") + keyColumn + QStringLiteral(" = :K"),
                    {{o, orgCode}, {m, memberId}, {QStringLiteral("K"), key}}};
        return memberId.isEmpty() && deleted
            ? TBoundStatement{QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE D0107 = :O"), {{o, orgCode}}}
            : TBoundStatement{};
    }
    if (IncrementTables::IsMemberTable(t)) {
        // A member id with any dues key set gives no statement here; whole-organisation deletes go
        // through the organisation's A01 rows, so A01 must still hold them when this runs.
        if (!memberId.isEmpty() && duesKey.isEmpty() && largeDuesKey.isEmpty())
            return {QStringLiteral("DELETE FROM ") + t + QStringLiteral(" where a0000 = :M"), {{m, memberId}}};
        if (memberId.isEmpty() && deleted)
            return {QStringLiteral("DELETE FROM ") + t + QStringLiteral(" where a0000 in (select a0000 from A01 WHERE A01.A0160 = :O)"), {{o, orgCode}}};
    }
    return {};
}

int ReceiveIncrementalPackage(const TIncrementReceiveRequest &request, const QSqlDatabase &db,
                              IProgressSink &progress, IPrompter &prompter,
                              TIncrementReceiveOutcome *outcome)
{
    TIncrementReceiveOutcome local;
    TIncrementReceiveOutcome &result = outcome != nullptr ? *outcome : local;
    result = {};
    IncrementReceiver receiver(request, db, progress, result);
    // Returns -1 when ReceiveInTransaction reports failure; otherwise returns EndReceive's result,
    // which is handed the collected file work, the two success texts and a callback that empties
    // both row counts.
    if (!ReceiveInTransaction(db, request.checkOnly, result, [&receiver] { receiver.Run(); }))
        return -1;
    return EndReceive(result, request.checkOnly, receiver.Files(),
                      {QStringLiteral("接收成功"), QStringLiteral("接收成功，但以下文件未能写入：\n")}, prompter,
                      [&result] {
                          result.rowsDeleted.clear();
                          result.rowsInserted.clear();
                      });
}

// Checks a package before it is received, and an empty text means it may go ahead. The version
// must not be blank, the package organisation must lie in the login organisation's subtree, and
// the version must equal the stored IVERSION; "12" passes against 12 but fails against 11 or a
// missing row.
QString CheckIncrementalVersion(const QSqlDatabase &db, const QString &packageOrgCode,
                                const QString &packageVersion, const QString &loginOrgCode)
{
    if (packageVersion.trimmed().isEmpty())
        return QStringLiteral("当前数据包版本不正确，请用最新的数据包");
    if (!ReceivedFileNames::IsInSubtree(packageOrgCode, loginOrgCode))
        return QStringLiteral("党组织编码不匹配。");
    QSqlQuery row = IncrementQuery::Run(db, QStringLiteral("select IVERSION from INCREMENTVERSION where D0107 = :O"),
                                        {{QStringLiteral("O"), packageOrgCode}});
    bool number = false;
    const int version = packageVersion.trimmed().toInt(&number);
    if (!row.next() || !number || row.value(0).isNull() || row.value(0).toInt() != version)
        return kVersionMismatch;
    return {};
}
