/*
 * Cuts the SQL at each quote into plain and quoted stretches; only plain stretches go through
 * rewritePlainText, and quoted ones are copied unchanged.
 */
#include "common/DialectAdapter.h"

#include <QRegularExpression>

namespace DialectAdapter {

namespace {

QString rewritePlainText(const QString &text)
{
    // The name must not follow a word character, '$', '.' or '"', nor be followed by a word
    // character or '$', so "x.INFORMATION_SCHEMA.TABLES" and "INFORMATION_SCHEMA.TABLES_OLD" stay
    // as they are.
    static const QRegularExpression name(
        QStringLiteral("(?<![\\w$.\"])INFORMATION_SCHEMA\\s*\\.\\s*TABLES(?![\\w$])"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(name, QLatin1String(kInformationTablesView));
    return result;
}

} // namespace

QString adapt(const QString &sql)
{
    // Walk the text and rewrite only the stretches outside quotes.
    QString result;
    result.reserve(sql.size() + 16);
    qsizetype plainStart = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c != QLatin1Char('\'') && c != QLatin1Char('"')) {
            ++i;
            continue;
        }
        result += rewritePlainText(sql.mid(plainStart, i - plainStart));
        // A doubled quote inside the quoted text stands for the quote itself.
        qsizetype end = i + 1;
        while (end < sql.size()) {
            if (sql.at(end) == c) {
                if (end + 1 < sql.size() && sql.at(end + 1) == c) {
                    end += 2;
                    continue;
                }
                break;
            }
            ++end;
        }
        // An unclosed quote runs to the end of the text and is copied unchanged; qMin keeps end at
        // the text's size.
        end = qMin(end + 1, sql.size());
        result += sql.mid(i, end - i);
        i = end;
        plainStart = end;
    }
    result += rewritePlainText(sql.mid(plainStart));
    return result;
}

} // namespace DialectAdapter
