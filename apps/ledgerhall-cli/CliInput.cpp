#include "apps/ledgerhall-cli/CliInput.h"

#include "common/GbkText.h"

#include <QByteArray>

#include <cstdio>

QString readInputLine()
{
    QByteArray line;
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
        line.append(static_cast<char>(c));
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

bool fitsGbk(const QString &text)
{
    return GbkText::decode(GbkText::encode(text)) == text;
}
