// The code-set editor from a terminal: the own code sets, creating one, and the codes of a set,
// with the code dialog's checks and messages.
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"
#include "apps/ledgerhall-cli/EditorOptions.h"

#include "codes/CodeSetEditor.h"
#include "metadata/OpenStructure.h"
#include "users/LoginStructure.h"

#include "common/DatabaseError.h"
#include "common/QueryHelpers.h"

namespace {

// An own code set, as the window lists them (never GB or ZB); null after saying why.
TDBTable *OwnCodeSet(const QString &name, CliPrinter &printer)
{
    // Entries without a Table are skipped. A missing model gives the same "no code set" error as
    // an unknown name.
    const auto model = LoginOpenStructure();
    if (model) {
        for (const TCodeSetTreeEntry &entry : CodeSetTreeEntries(*model)) {
            if (entry.Table && SameName(entry.Id, name))
                return entry.Table;
        }
    }
    printer.error(QStringLiteral("no code set %1 of this organisation (codeset-list shows them)").arg(name));
    return nullptr;
}

// Lists every entry that has a table, as ParentId, Id and the escaped caption; only the caption
// passes through printable.
class CodeSetListCommand final : public CliCommand
{
public:
    CodeSetListCommand()
        : CliCommand(QStringLiteral("codeset-list"), QStringLiteral("the code sets of this organisation"),
                     CliGate::Administrator)
    {
        setDetails(QStringLiteral("Each line: BUSINESS, NAME, CAPTION, tab-separated; the standard businesses "
                                  "GB and ZB are never listed."));
    }

protected:
    int run(const QCommandLineParser &, const CliContext &context) override
    {
        const auto model = LoginOpenStructure();
        // A missing model fails here without a message of its own.
        if (!model)
            return CliExit::Failed;
        for (const TCodeSetTreeEntry &entry : CodeSetTreeEntries(*model)) {
            if (entry.Table)
                context.printer.result(QStringList{entry.ParentId, entry.Id, CliPrinter::printable(entry.Caption)}
                                           .join(QLatin1Char('\t')));
        }
        return CliExit::Ok;
    }
};

// Creates a code set under the chosen business (KZ unless --business is given) through
// TCodeSetEditor and prints the new table's name.
class CodeSetCreateCommand final : public CliCommand
{
public:
    CodeSetCreateCommand()
        : CliCommand(QStringLiteral("codeset-create"), QStringLiteral("creates a code set of this organisation"),
                     CliGate::Administrator)
        , m_remarks(ValueOption("remarks", "TEXT", "the description (代码集描述)"))
        , m_business(ValueOption("business", "TYPE", "the code-set business (default KZ)"))
    {
        addArgument(QStringLiteral("NUMBER"), QStringLiteral("the code set's number, KZ followed by letters or digits"));
        addArgument(QStringLiteral("NAME"), QStringLiteral("its name (代码集名称)"));
        addOption(m_remarks);
        addOption(m_business);
        setDetails(QStringLiteral("The new table has the layout every code set shares; its items are copied "
                                  "from GB10301."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList args = parser.positionalArguments();
        const auto model = LoginOpenStructure();
        const QString businessType = parser.isSet(m_business) ? parser.value(m_business) : QStringLiteral("KZ");
        TBusiness *business = model ? model->FindBusiness(businessType) : nullptr;
        // Refused when there is no model or no such business, when the business is not a code
        // group, or when it is GB or ZB, so only own businesses can receive a set.
        if (!business || !business->IsCodeGroup || SameName(businessType, QStringLiteral("GB"))
            || SameName(businessType, QStringLiteral("ZB"))) {
            context.printer.error(QStringLiteral("no code-set business %1 for own code sets").arg(businessType));
            return CliExit::Failed;
        }
        TCodeSetEditor editor(SharedConnection(), context.printer.prompter());
        // Without --remarks the value is an empty string.
        const TDBTable *created = editor.CreateCodeSet(*business, {args.at(0), args.at(1), parser.value(m_remarks)});
        // When the editor leaves LastError empty, nothing more is printed here.
        if (!created) {
            if (!editor.LastError().isEmpty())
                context.printer.error(editor.LastError());
            return CliExit::Failed;
        }
        context.printer.result(created->Name);
        return CliExit::Ok;
    }

private:
    QCommandLineOption m_remarks;
    QCommandLineOption m_business;
};

// Loads the rows through the editor; the code, name and parent code are escaped, while Inino, Leaf
// and Invalid are printed as stored.
class CodeListCommand final : public CliCommand
{
public:
    CodeListCommand()
        : CliCommand(QStringLiteral("code-list"), QStringLiteral("every code of an own code set, in use or not"),
                     CliGate::Administrator)
    {
        addArgument(QStringLiteral("SET"), QStringLiteral("the code set's number"));
        setDetails(QStringLiteral("Each line, by order number: CODE, CODE_NAME, SUP_CODE, ININO, leaf (是/否), "
                                  "INVALID, tab-separated."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const TDBTable *table = OwnCodeSet(parser.positionalArguments().at(0), context.printer);
        if (!table)
            return CliExit::Failed;
        TCodeSetEditor editor(SharedConnection(), context.printer.prompter());
        try {
            for (const TCodeRow &row : editor.LoadCodes(table->Name))
                context.printer.result(QStringList{CliPrinter::printable(row.Code), CliPrinter::printable(row.Name),
                                                   CliPrinter::printable(row.SupCode), row.Inino, row.Leaf, row.Invalid}
                                           .join(QLatin1Char('\t')));
        } catch (const DatabaseError &error) {
            context.printer.error(error.text());
            return CliExit::Failed;
        }
        return CliExit::Ok;
    }
};

// Passes the set's table name, code, name, order and parent to AddCode. Options that are not given
// arrive as empty strings; the defaults named in their help text are not filled in here.
class CodeAddCommand final : public CliCommand
{
public:
    CodeAddCommand()
        : CliCommand(QStringLiteral("code-add"), QStringLiteral("adds a code to an own code set"),
                     CliGate::Administrator)
        , m_parent(ValueOption("parent", "CODE", "the code it is placed below (none: a top code)"))
        , m_order(ValueOption("order", "DIGITS", "its order number (代码项序号; default 1)"))
    {
        addArgument(QStringLiteral("SET"), QStringLiteral("the code set's number"));
        addArgument(QStringLiteral("CODE"), QStringLiteral("the new code (代码项编号)"));
        addArgument(QStringLiteral("NAME"), QStringLiteral("its name (代码项名称)"));
        addOption(m_parent);
        addOption(m_order);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList args = parser.positionalArguments();
        const TDBTable *table = OwnCodeSet(args.at(0), context.printer);
        if (!table)
            return CliExit::Failed;
        TCodeSetEditor editor(SharedConnection(), context.printer.prompter());
        if (!editor.AddCode({table->Name, args.at(1), args.at(2), parser.value(m_order), parser.value(m_parent)})) {
            if (!editor.LastError().isEmpty())
                context.printer.error(editor.LastError());
            return CliExit::Failed;
        }
        return CliExit::Ok;
    }

private:
    QCommandLineOption m_parent;
    QCommandLineOption m_order;
};

// Changes a code's name. Without --order it first reads the stored row so that the order number is
// kept.
class CodeEditCommand final : public CliCommand
{
public:
    CodeEditCommand()
        : CliCommand(QStringLiteral("code-edit"), QStringLiteral("renames a code of an own code set"),
                     CliGate::Administrator)
        , m_order(ValueOption("order", "DIGITS", "a new order number (default: the stored one)"))
    {
        addArgument(QStringLiteral("SET"), QStringLiteral("the code set's number"));
        addArgument(QStringLiteral("CODE"), QStringLiteral("the code"));
        addArgument(QStringLiteral("NAME"), QStringLiteral("its new name"));
        addOption(m_order);
        setDetails(QStringLiteral("The code keeps its number, parent and flags."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList args = parser.positionalArguments();
        const TDBTable *table = OwnCodeSet(args.at(0), context.printer);
        if (!table)
            return CliExit::Failed;
        TCodeSetEditor editor(SharedConnection(), context.printer.prompter());
        QString order = parser.value(m_order);
        // isSet is true even for "--order=" with an empty value, so an explicitly empty order is
        // passed on without reading the stored one.
        if (!parser.isSet(m_order)) {
            try {
                const std::optional<TCodeRow> stored = editor.ReadCode(table->Name, args.at(1));
                // A code that is not found gives an empty order, and ChangeCode then decides the
                // outcome.
                order = stored ? stored->Inino : QString();
            } catch (const DatabaseError &error) {
                context.printer.error(error.text());
                return CliExit::Failed;
            }
        }
        // The last field is passed empty.
        if (!editor.ChangeCode({table->Name, args.at(1), args.at(2), order, {}})) {
            if (!editor.LastError().isEmpty())
                context.printer.error(editor.LastError());
            return CliExit::Failed;
        }
        return CliExit::Ok;
    }

private:
    QCommandLineOption m_order;
};

// Unlike the other commands, its result comes from DeleteCode alone and LastError is not printed
// here.
class CodeDeleteCommand final : public CliCommand
{
public:
    CodeDeleteCommand()
        : CliCommand(QStringLiteral("code-delete"), QStringLiteral("deletes a code that has no codes below it"),
                     CliGate::Administrator)
    {
        addArgument(QStringLiteral("SET"), QStringLiteral("the code set's number"));
        addArgument(QStringLiteral("CODE"), QStringLiteral("the code"));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList args = parser.positionalArguments();
        const TDBTable *table = OwnCodeSet(args.at(0), context.printer);
        if (!table)
            return CliExit::Failed;
        TCodeSetEditor editor(SharedConnection(), context.printer.prompter());
        return editor.DeleteCode(table->Name, args.at(1)) ? CliExit::Ok : CliExit::Failed;
    }
};

} // namespace

// The order of the pushes is the order these commands appear in the help.
void addCodeSetCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<CodeSetListCommand>());
    commands.push_back(std::make_unique<CodeSetCreateCommand>());
    commands.push_back(std::make_unique<CodeListCommand>());
    commands.push_back(std::make_unique<CodeAddCommand>());
    commands.push_back(std::make_unique<CodeEditCommand>());
    commands.push_back(std::make_unique<CodeDeleteCommand>());
}
