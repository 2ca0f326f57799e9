// The password digest as the user table stores it, for administrators who repair a login by
// hand.
#include "apps/ledgerhall-cli/CliInput.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "common/MD5_2.h"

namespace {

class DigestCommand final : public CliCommand
{
public:
    DigestCommand()
        : CliCommand(QStringLiteral("digest"),
                     QStringLiteral("the password digest as the user table stores it (MD5 of the GBK bytes)"))
    {
        addArgument(QStringLiteral("TEXT"),
                    QStringLiteral("the text; without it, or '-', one line of standard input"), true);
        setDetails(QStringLiteral("Give a password on standard input, so that it stays out of the "
                                  "process list and the\nshell history:  ledgerhall-cli digest < file"));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList args = parser.positionalArguments();
        // Without TEXT the text comes from standard input, so that a password stays off the
        // command line (and out of the process list and the shell history).
        const QString text = args.isEmpty() || args.front() == QLatin1String("-") ? readInputLine()
                                                                                 : args.front();
        if (!fitsGbk(text))
            context.printer.message(QStringLiteral("warning: characters GBK cannot hold count as '?', "
                                                   "as they did when the stored digests were made"));
        context.printer.result(TMd5Digest::DigestText(text));
        return CliExit::Ok;
    }
};

} // namespace

void addDigestCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<DigestCommand>());
}
