/*
 * Reads and replaces the fee start date kept in feeconfig, one row per organisation code, with
 * dates stored as eight-digit yyyyMMdd text. FeeDateFromText turns stored text into a date and
 * refuses anything else, and Read relies on it so that a malformed row reads as no date. Apply
 * deletes the rows of the organisation and all its descendants, then inserts one fresh row for
 * each of them taken from D01. Both statements run inside one transaction that is committed only
 * after both have run. Database errors are caught, kept for LastError and shown through the
 * prompter.
 */
#include "sysmaint/FeeStartDate.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

namespace {

// An organisation and its descendants: codes grow by ".xxx" a level, so "001%" would also take
// a sibling such as "0010".
const QString kSubtree = QStringLiteral("(D0107 = :ORG or D0107 LIKE :BELOW)");

} // namespace

std::optional<QDate> FeeDateFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The length and digit checks come first, so text like "2024-1-1" or "+2024011" is refused
    // before parsing. For example, " 20240229 " trims to a valid date; "20230229" passes these
    // checks, but fromString gives an invalid date, so the answer is nothing.
    if (trimmed.size() != 8)
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

TFeeStartDate::TFeeStartDate(const QSqlDatabase &db, IPrompter &prompter)
    : m_db(db)
    , m_prompter(prompter)
{
}

std::optional<QDate> TFeeStartDate::Read(const QString &orgCode) const
{
    TAdoQuery query = Sql::Open(m_db, QStringLiteral("select begindate from feeconfig where D0107 =:ORG"),
                                {{QStringLiteral("ORG"), Sql::Text(orgCode)}});
    // Only the first matching row is used; with no row, eof is true and the answer is nothing.
    query.first();
    if (query.eof())
        return std::nullopt;
    return FeeDateFromText(query.value(0).toString());
}

bool TFeeStartDate::Apply(const QString &orgCode, const QDate &date)
{
    m_lastError.clear();
    if (orgCode.trimmed().isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请选择要设置的单位"));
        return false;
    }
    // ORG matches the organisation itself and BELOW, made by Sql::BelowPattern, matches its
    // descendants; kSubtree joins them, so both statements cover the same set of codes.
    const Sql::Params subtree{{QStringLiteral("ORG"), QVariant(orgCode)},
                              {QStringLiteral("BELOW"), Sql::BelowPattern(orgCode)}};
    try {
        SqlTransaction transaction(m_db);
        Sql::Exec(m_db, QStringLiteral("delete from feeconfig where ") + kSubtree, subtree);
        Sql::Params insert;
        // The date is written as yyyyMMdd text, the same form FeeDateFromText reads back.
        insert.append({QStringLiteral("BEGINDATE"), QVariant(date.toString(QStringLiteral("yyyyMMdd")))});
        insert.append(subtree);
        // One row is inserted per D01 organisation in the subtree, so organisations that had no
        // feeconfig row before also get the date. With no column list, the two selected values
        // fill feeconfig's columns in their declared order.
        Sql::Exec(m_db,
                  QStringLiteral("INSERT INTO feeconfig SELECT :BEGINDATE,D0107 FROM D01 WHERE ") + kSubtree,
                  insert);
        transaction.Commit();
    } catch (const DatabaseError &error) {
        m_lastError = error.text();
        m_prompter.ShowInfo(QStringLiteral("党费交纳初始日期设置失败：") + error.text());
        return false;
    }
    m_prompter.ShowInfo(QStringLiteral("设置完成"));
    return true;
}
