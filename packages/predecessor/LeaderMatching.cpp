/*
 * Lists the D30_TMP leadership entries that share a name with a member of status '4' or above, and
 * imports the user's choice among those namesakes. Candidates reads the lines. Import first asks
 * Conflict whether the checked lines tie one entry to two members. If they do not, it writes each
 * checked member into its entry in one transaction, copies those entries into D30 and removes them
 * from D30_TMP. Lines and check marks pair by index, and elements beyond the shorter list are
 * ignored.
 */
#include "packages/predecessor/LeaderMatching.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

TLeaderMatching::TLeaderMatching(QSqlDatabase db) : m_db(std::move(db)) {}

QList<TLeaderCandidate> TLeaderMatching::Candidates() const
{
    QList<TLeaderCandidate> lines;
    // Without a D30_TMP table nothing waits for matching, so an empty list is returned instead of
    // a query error.
    if (!Sql::LiveTableExists(m_db, u"D30_TMP"_s))
        return lines;
    // Each entry row is joined to every A01 member whose A0101 equals its name, so one entry
    // yields one line per namesake. Alias b supplies the entry's organisation name and d the
    // member's own organisation name.
    TAdoQuery query = Sql::Open(
        m_db, u"select  distinct a.d0107,a.d3004,a.d3017,a.d3011,b.d0101,c.a0104,c.a0107,c.a0184,c.a0000,d.d0101 as d0101c "
              "from D30_TMP a,d01 b,a01 c,d01 d where a.D3004 = c.A0101 and a.d0107 = b.d0107 and c.a0160 = d.d0107  "
              "AND c.A0159 >='4'  order by d0107,d3004"_s);
    for (query.first(); !query.eof(); query.next()) {
        TLeaderCandidate line;
        line.entryOrg = query.value(u"d0107"_s).toString();
        line.entryOrgName = query.value(u"d0101"_s).toString();
        line.name = query.value(u"d3004"_s).toString();
        // Only the code '1' gives 男; any other value, empty included, gives 女.
        line.sex = query.value(u"a0104"_s).toString() == u"1"_s ? u"男"_s : u"女"_s;
        line.born = query.value(u"a0107"_s).toString();
        line.idCard = query.value(u"a0184"_s).toString();
        line.memberId = query.value(u"a0000"_s).toString();
        line.memberOrgName = query.value(u"d0101c"_s).toString();
        lines.append(line);
    }
    return lines;
}

QString TLeaderMatching::Conflict(const QList<TLeaderCandidate> &lines, const QList<bool> &checked)
{
    QHash<QString, QString> chosen; // entry (organisation + name) -> member
    for (int i = 0; i < lines.size() && i < checked.size(); ++i) {
        if (!checked.at(i))
            continue;
        const TLeaderCandidate &line = lines.at(i);
        // The separator keeps organisation and name apart, so organisation 'AB' with name 'C' and
        // organisation 'A' with name 'BC' stay different keys.
        const QString entry = line.entryOrg + QChar(0x1F) + line.name;
        const auto found = chosen.constFind(entry);
        // The same member checked twice for one entry passes; only a different member fails.
        // Example: (001, 张三, m1) and (001, 张三, m2) both checked returns 张三.
        if (found != chosen.constEnd() && *found != line.memberId)
            return line.name;
        chosen.insert(entry, line.memberId);
    }
    return QString();
}

TLeaderMatchOutcome TLeaderMatching::Import(const QList<TLeaderCandidate> &lines, const QList<bool> &checked,
                                            IPrompter &prompter)
{
    TLeaderMatchOutcome outcome;
    const QString conflict = Conflict(lines, checked);
    if (!conflict.isEmpty()) {
        outcome.result = TLeaderMatchOutcome::Result::Refused;
        outcome.error = conflict + u" 只能选择一个"_s;
        prompter.ShowInfo(outcome.error);
        return outcome;
    }
    QStringList matched;
    for (int i = 0; i < lines.size() && i < checked.size(); ++i)
        if (checked.at(i) && !matched.contains(lines.at(i).memberId))
            matched.append(lines.at(i).memberId);
    // With nothing checked, the result stays NothingChecked and no prompt or transaction happens.
    if (matched.isEmpty())
        return outcome;

    try {
        SqlTransaction transaction(m_db);
        for (int i = 0; i < lines.size() && i < checked.size(); ++i) {
            if (!checked.at(i))
                continue;
            const TLeaderCandidate &line = lines.at(i);
            // Every D30_TMP row with this name and organisation takes the member, including
            // duplicate rows of one entry.
            Sql::Exec(m_db, u"UPDATE D30_TMP SET D3004A= :D3004A WHERE D3004 =:D3004 AND D0107 =:D0107"_s,
                      {{u"D3004A"_s, QVariant(line.memberId)}, {u"D3004"_s, QVariant(line.name)},
                       {u"D0107"_s, QVariant(line.entryOrg)}});
        }
        Sql::Params params;
        QStringList names;
        // Each member gets its own bound placeholder. For example, two members give "IN
        // (:M0,:M1)".
        for (int i = 0; i < matched.size(); ++i) {
            names.append(u":M%1"_s.arg(i));
            params.append({u"M%1"_s.arg(i), QVariant(matched.at(i))});
        }
        const QString list = names.join(u","_s);
        Sql::Exec(m_db, u"insert into D30 select * from D30_TMP where D3004A <> '' and D3004A is not null and D3004A IN ("_s + list + u")"_s,
                  params);
        // Entries taken are no longer waiting; a second import must not bring them twice.
        Sql::Exec(m_db, u"DELETE FROM D30_TMP WHERE D3004A IN ("_s + list + u")"_s, params);
        // Commit is reached only when every statement above succeeded; a DatabaseError skips it.
        transaction.Commit();
    } catch (const DatabaseError &error) {
        outcome.result = TLeaderMatchOutcome::Result::Failed;
        outcome.error = u"班子成员导入失败："_s + error.text();
        prompter.ShowInfo(outcome.error);
        return outcome;
    }
    outcome.result = TLeaderMatchOutcome::Result::Imported;
    // Every line's member is listed once, whether its line was checked or not.
    for (const TLeaderCandidate &line : lines)
        if (!outcome.members.contains(line.memberId))
            outcome.members.append(line.memberId);
    return outcome;
}
