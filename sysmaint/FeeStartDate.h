#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class IPrompter;

// The date from which party fees are due, per organisation (feeconfig: begindate "yyyymmdd",
// D0107). Setting it for an organisation sets it for its whole subtree.
class TFeeStartDate
{
public:
    TFeeStartDate(const QSqlDatabase &db, IPrompter &prompter);

    // The stored start date of the organisation; nothing when it has none or what is stored is
    // no date. Rises.
    std::optional<QDate> Read(const QString &orgCode) const;

    // Replaces the start date of the organisation and every organisation below it in one
    // transaction. An empty code is refused ("请选择要设置的单位"); success says "设置完成", a
    // failure is reported and leaves the former dates.
    bool Apply(const QString &orgCode, const QDate &date);

    QString LastError() const { return m_lastError; }

private:
    QSqlDatabase m_db;
    IPrompter &m_prompter;
    QString m_lastError;
};

// "yyyymmdd" as a date; nothing for anything else.
std::optional<QDate> FeeDateFromText(const QString &text);
