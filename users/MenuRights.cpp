/*
 * Reads and writes the per-menu rights in MenuPurview for the rights grid. Load builds one query
 * that joins MenuPurview once per menu and turns each purview text into marks through MarksOf. The
 * grid edits marks through SetAccess and SetFull, which keep full implying access. Save turns the
 * marks back into purview text through Purview and writes them in one transaction, inserting a row
 * wherever the update found none. The connection, the viewer that limits which users appear and
 * the prompter that reports the save all come from the constructor.
 */
#include "users/MenuRights.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

namespace {

// Menus are identified in MenuPurview by their index as text: menu 3 gives "3".
QString MenuId(int menu)
{
    return QString::number(menu);
}

} // namespace

TMenuRights::TMenuRights(const QSqlDatabase &db, TUserViewer viewer, IPrompter &prompter)
    : m_db(db)
    , m_viewer(std::move(viewer))
    , m_prompter(prompter)
{
}

QList<TRightsRow> TMenuRights::Load() const
{
    // One read with a join per menu. The rows are read straight from the user tables rather
    // than through a shared scratch table, which two administrators opening the grid at once
    // would rebuild under each other.
    QString sql = QStringLiteral("SELECT a.userid, b.d0101");
    QString joins;
    // With kMenuCount 7 this adds columns p0 to p6 over aliases m0 to m6. Each is a LEFT JOIN, so
    // a user without a row for a menu still appears, with a null purview.
    for (int menu = 0; menu < kMenuCount; ++menu) {
        const QString alias = QStringLiteral("m") + MenuId(menu);
        sql += QStringLiteral(", ") + alias + QStringLiteral(".purview AS p") + MenuId(menu);
        joins += QStringLiteral(" LEFT JOIN MenuPurview ") + alias + QStringLiteral(" ON ") + alias
                 + QStringLiteral(".userid = a.userid AND ") + alias + QStringLiteral(".menuid = '") + MenuId(menu)
                 + QStringLiteral("'");
    }
    sql += QStringLiteral(" FROM PLATUSER a LEFT JOIN d01 b ON a.orgcode = b.d0107") + joins;
    Sql::Params params;
    // The viewer adds its visibility condition on alias a and appends the parameters it needs to
    // params, so the same params must go to Sql::Open.
    sql += QStringLiteral(" WHERE ") + m_viewer.VisibleUsers(QStringLiteral("a"), params);
    sql += QStringLiteral(" ORDER BY a.userid");

    TAdoQuery query = Sql::Open(m_db, sql, params);
    QList<TRightsRow> rows;
    for (query.first(); !query.eof(); query.next()) {
        TRightsRow row;
        row.userId = query.value(0).toString();
        row.orgName = query.value(1).toString();
        for (int menu = 0; menu < kMenuCount; ++menu)
            row.menus[static_cast<size_t>(menu)] = MarksOf(query.value(2 + menu).toString());
        rows.append(row);
    }
    return rows;
}

void TMenuRights::SetAccess(TMenuMarks &marks, bool on)
{
    marks.access = on;
    if (!on)
        marks.full = false;
}

void TMenuRights::SetFull(TMenuMarks &marks, bool on)
{
    marks.full = on;
    if (on)
        marks.access = true;
}

QString TMenuRights::Purview(const TMenuMarks &marks)
{
    if (!marks.access)
        return QStringLiteral("2");
    return marks.full ? QStringLiteral("0") : QStringLiteral("1");
}

TMenuMarks TMenuRights::MarksOf(const QString &purview)
{
    if (purview == QLatin1String("0"))
        return {true, true};
    if (purview == QLatin1String("1"))
        return {true, false};
    return {};
}

bool TMenuRights::Save(const QList<TRightsRow> &rows)
{
    // An empty login name in the first row refuses the whole save before any transaction opens.
    // Empty names in later rows are only skipped.
    if (rows.isEmpty() || rows.front().userId.isEmpty())
        return false;
    try {
        SqlTransaction transaction(m_db);
        for (const TRightsRow &row : rows) {
            if (row.userId.isEmpty())
                continue;
            for (int menu = 0; menu < kMenuCount; ++menu) {
                const Sql::Params params{{QStringLiteral("PURVIEW"), Purview(row.menus[static_cast<size_t>(menu)])},
                                         {QStringLiteral("MENUID"), MenuId(menu)},
                                         {QStringLiteral("USERID"), row.userId}};
                const int changed = Sql::Exec(m_db,
                                              QStringLiteral("update MenuPurview set purview = :PURVIEW "
                                                             "where menuid = :MENUID and userid = :USERID"),
                                              params);
                // A user made elsewhere may lack his rows: the marks shown are made real.
                if (changed == 0) {
                    Sql::Exec(m_db,
                              QStringLiteral("insert into MenuPurview (userid,menuid,purview) "
                                             "values (:USERID,:MENUID,:PURVIEW)"),
                              params);
                }
            }
        }
        transaction.Commit();
    } catch (const DatabaseError &error) {
        // The failure message is the fixed prefix, a full-width colon, then the database error's
        // text. Commit is reached only when every statement succeeded.
        m_prompter.ShowInfo(kSaveFailedMessage + QStringLiteral("：") + error.text());
        return false;
    }
    // The success notice comes only after Commit has returned.
    m_prompter.ShowInfo(kSavedMessage);
    return true;
}
