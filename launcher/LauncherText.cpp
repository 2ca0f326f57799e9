/*
 * Turns text into upper-case hexadecimal UTF-16 groups, bare or each preceded by a backslash-u,
 * both built from one four-digit formatter.
 */
#include "launcher/LauncherText.h"

namespace {

QString Group(char16_t unit)
{
    // Zero-padded to four digits: 'a' (0x61) gives 0061.
    return QStringLiteral("%1").arg(static_cast<uint>(unit), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString StrtoUnicode(const QString &text)
{
    QString out;
    out.reserve(text.size() * 4);
    for (const QChar unit : text)
        out += Group(unit.unicode());
    return out;
}

QString UnicodeEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() * 6);
    for (const QChar unit : text)
        out += QStringLiteral("\\u") + Group(unit.unicode());
    return out;
}
