#include "common/CommonFunctions.h"

#include <QRegularExpression>
#include <QUuid>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <thread>

void Delay(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool IsNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("\\A *[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)? *\\z"));
    if (!number.match(text).hasMatch())
        return false;
    // The pattern admits only ASCII, so Latin-1 is exact. The decimal point is always '.', so
    // the value is read in the C locale whatever locale the process runs in.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const QByteArray ascii = text.trimmed().toLatin1();
    char *end = nullptr;
    const double value = strtod_l(ascii.constData(), &end, cLocale);
    // Too small a number reads as zero and is still a number; too large a one is not.
    return !std::isinf(value);
}
