// "help" and "help COMMAND": the program's help or one command's, on standard output.
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

namespace {

// Prints either the program's general help or one command's help as UTF-8 bytes on the result
// stream.
class HelpCommand final : public CliCommand
{
public:
    // Only a reference to the registry is kept, so the registry must outlive this command.
    explicit HelpCommand(const CliRegistry &registry)
        : CliCommand(QStringLiteral("help"), QStringLiteral("this list, or the help of one command"))
        , m_registry(registry)
    {
        addArgument(QStringLiteral("COMMAND"), QStringLiteral("the command whose arguments and options to show"),
                    true);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList arguments = parser.positionalArguments();
        // With no argument, the registry's general help is printed.
        if (arguments.isEmpty()) {
            context.printer.resultBytes(m_registry.generalHelp().toUtf8());
            return CliExit::Ok;
        }
        // find returns null for an unknown name, and that becomes a usage error naming it.
        const CliCommand *command = m_registry.find(arguments.front());
        if (!command)
            return usageError(context.printer, QStringLiteral("unknown command '%1'").arg(arguments.front()));
        context.printer.resultBytes(command->helpText().toUtf8());
        return CliExit::Ok;
    }

private:
    const CliRegistry &m_registry;
};

} // namespace

void addHelpCommand(CliCommandList &commands, const CliRegistry &registry)
{
    commands.push_back(std::make_unique<HelpCommand>(registry));
}
