// The password digest as the user table stores it, for administrators who repair a login by
// hand, and the reading of a secret from standard input that the commands share.
#include "apps/ledgerhall-cli/CliCommand.h"

#include "common/GbkText.h"
#include "common/MD5_2.h"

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

namespace {

int digest(const QStringList &args)
{
    if (args.size() > 1) {
        std::fprintf(stderr, "usage: digest [TEXT | -]\n");
        return CliExit::Usage;
    }
    // Without TEXT the text comes from standard input, so that a password stays off the
    // command line (and out of the process list and the shell history).
    const QString text = args.isEmpty() || args.front() == QLatin1String("-") ? readInputLine()
                                                                             : args.front();
    if (!fitsGbk(text))
        std::fprintf(stderr, "warning: characters GBK cannot hold count as '?', as they did "
                             "when the stored digests were made\n");
    const QByteArray line = TMd5Digest::DigestText(text).toLatin1() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
    return CliExit::Ok;
}

} // namespace

QList<CliCommand> digestCommands()
{
    return {
        {"digest", "[TEXT | -]  (MD5 of the GBK bytes; no TEXT or '-' reads one line from stdin)",
         digest},
    };
}
