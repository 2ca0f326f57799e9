#include "common/SqlFragment.h"

namespace Sql {

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('&')
           || c == QLatin1Char('$');
}

} // namespace

bool IsSoundFragment(const QString &fragment)
{
    bool quoted = false;
    int depth = 0;
    for (qsizetype i = 0; i < fragment.size(); ++i) {
        const QChar c = fragment.at(i);
        const QChar previous = i > 0 ? fragment.at(i - 1) : QChar();
        const QChar next = i + 1 < fragment.size() ? fragment.at(i + 1) : QChar();
        // Refused wherever they stand, inside quoted text too.
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            return false;
        if (c == QLatin1Char('$') && (IsWordChar(previous) || IsWordChar(next)))
            return false;
        if (c == QLatin1Char('\'')) {
            // A quote that opens text right after a word is a prefixed string (E'', U&'', ...).
            if (!quoted && IsWordChar(previous))
                return false;
            quoted = !quoted; // a doubled quote toggles twice and stays inside
            continue;
        }
        if (quoted)
            continue;
        if (c == QLatin1Char(';') || (c == QLatin1Char('-') && next == QLatin1Char('-'))
            || (c == QLatin1Char('/') && next == QLatin1Char('*')))
            return false;
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
    }
    return !quoted && depth == 0;
}

} // namespace Sql
