// The information-set editor from a terminal: listing the sets, showing one, and changing an
// own set or one of its items (with the in-use selection kept in step), as the window does.
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"
#include "apps/ledgerhall-cli/EditorOptions.h"

#include "metadata/EnumMapping.h"
#include "metadata/StructureEditor.h"
#include "users/LoginStructure.h"

#include "common/QueryHelpers.h"

namespace {

// The own set of that name, or null after saying why.
TDBTable *OwnInfoSet(const QString &name, CliPrinter &printer)
{
    // The returned table lives in the login's open structure and is not owned by the caller.
    const auto model = LoginOpenStructure();
    // A missing structure gives the same "no information set" message as an unknown name.
    TDBTable *table = model ? model->FindTable(name) : nullptr;
    // A table without a business, or one in a code group, does not count as an information set.
    if (!table || !table->Business() || table->Business()->IsCodeGroup) {
        printer.error(QStringLiteral("no information set %1").arg(name));
        return nullptr;
    }
    // Only sets this organisation defined may be changed; the message uses the table's own name as
    // stored.
    if (!IsSelfDefined(table->OwnerType)) {
        printer.error(QStringLiteral("%1 is not an information set of this organisation (otSelf); "
                                     "only those can be changed").arg(table->Name));
        return nullptr;
    }
    return table;
}

// Lists the information sets of every business except the code groups, one tab-separated line
// each; --own limits the list to the sets this organisation defined.
class InfoSetListCommand final : public CliCommand
{
public:
    InfoSetListCommand()
        : CliCommand(QStringLiteral("infoset-list"), QStringLiteral("the information sets, one per line"),
                     CliGate::Administrator)
        , m_own(QStringLiteral("own"), QStringLiteral("only the sets this organisation defined (otSelf)"))
    {
        addOption(m_own);
        setDetails(QStringLiteral("Each line: BUSINESS, NAME, CAPTION, OWNERTYPE, tab-separated."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const auto model = LoginOpenStructure();
        if (!model)
            return CliExit::Failed;
        // Code-group businesses are skipped, so code tables never show up in the list.
        for (int b = 0; b < model->BusinessCount(); ++b) {
            const TBusiness *business = model->Businesses(b);
            if (business->IsCodeGroup)
                continue;
            for (int t = 0; t < business->TableCount(); ++t) {
                const TDBTable *table = business->Tables(t);
                if (parser.isSet(m_own) && !IsSelfDefined(table->OwnerType))
                    continue;
                // Only the caption goes through printable; the business type, the name and the
                // owner-type text are printed as they are.
                context.printer.result(QStringList{business->BusinessType, table->Name,
                                                   CliPrinter::printable(table->Caption), table->OwnerTypeText()}
                                           .join(QLatin1Char('\t')));
            }
        }
        return CliExit::Ok;
    }

private:
    QCommandLineOption m_own;
};

// Prints one set's header line and then one line for each item that is not system managed.
class InfoSetShowCommand final : public CliCommand
{
public:
    InfoSetShowCommand()
        : CliCommand(QStringLiteral("infoset-show"), QStringLiteral("one information set and its items"),
                     CliGate::Administrator)
    {
        addArgument(QStringLiteral("SET"), QStringLiteral("the set's name, e.g. A01"));
        setDetails(QStringLiteral("The first line: NAME, CAPTION, ORDERNUM, single record (yes/no), REMARKS.\n"
                                  "Then one line per item that is not system managed: FIELDNAME, CAPTION, type, "
                                  "size, in use, nullable, key, statistics, code table."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        CliPrinter &printer = context.printer;
        const auto model = LoginOpenStructure();
        const QString name = parser.positionalArguments().at(0);
        // Unlike the edit commands, this lookup has no ownership or code-group check, so any table
        // the structure knows can be shown.
        const TDBTable *table = model ? model->FindTable(name) : nullptr;
        if (!table) {
            printer.error(QStringLiteral("no information set %1").arg(name));
            return CliExit::Failed;
        }
        // The enum mapping turns each field's type text into the text shown in the type column.
        const auto mapping = TMainFactory::UtilManager().LoadEnumMapping();
        printer.result(QStringList{table->Name, CliPrinter::printable(table->Caption), QString::number(table->OrderNum),
                                   YesNoText(table->IsSingleRecord), CliPrinter::printable(table->Remarks)}
                           .join(QLatin1Char('\t')));
        for (int i = 0; i < table->FieldCount(); ++i) {
            const TDBField *field = table->Fields(i);
            if (field->IsSystemManaged)
                continue;
            // The code-table column is empty for an item without a lookup.
            printer.result(QStringList{field->FieldName, CliPrinter::printable(field->Caption),
                                       mapping->TextOf(QStringLiteral("fieldType"), field->FieldTypeText()),
                                       QString::number(field->FieldSize), YesNoText(!field->NotUsedByAdmin),
                                       YesNoText(field->IsNullable), YesNoText(field->IsKey),
                                       YesNoText(field->IsStatRequired),
                                       field->Lookup ? field->Lookup->FromTable : QString()}
                               .join(QLatin1Char('\t')));
        }
        return CliExit::Ok;
    }
};

// Changes the caption, remarks, order or single-record flag of an own set; any option not given
// keeps its current value.
class InfoSetEditCommand final : public CliCommand
{
public:
    InfoSetEditCommand()
        : CliCommand(QStringLiteral("infoset-edit"),
                     QStringLiteral("changes an own information set's caption, description, order or single-record flag"),
                     CliGate::Administrator)
        , m_caption(ValueOption("caption", "TEXT", "the new caption (信息集名称)"))
        , m_remarks(ValueOption("remarks", "TEXT", "the new description (信息集描述)"))
        , m_order(ValueOption("order", "NUMBER", "the new order number (信息集序号)"))
        , m_single(ValueOption("single", "yes|no", "whether the set holds one record per person (单记录信息集)"))
    {
        addArgument(QStringLiteral("SET"), QStringLiteral("an information set of this organisation (otSelf)"));
        for (const QCommandLineOption *option : {&m_caption, &m_remarks, &m_order, &m_single})
            addOption(*option);
        setDetails(QStringLiteral("What is not given stays. The checks and messages are the set dialog's."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        TDBTable *table = OwnInfoSet(parser.positionalArguments().at(0), context.printer);
        if (!table)
            return CliExit::Failed;
        // The input starts from the set's current values, so only the options given change
        // anything. The order goes in as text, and SaveTable does the checks.
        TTableInput input{table->Name, table->Caption, table->Remarks, QString::number(table->OrderNum),
                          table->IsSingleRecord};
        if (parser.isSet(m_caption))
            input.Caption = parser.value(m_caption);
        if (parser.isSet(m_remarks))
            input.Remarks = parser.value(m_remarks);
        if (parser.isSet(m_order))
            input.OrderNum = parser.value(m_order);
        // An unreadable --single value is a usage error that is raised before the editor runs, so
        // nothing is saved.
        if (parser.isSet(m_single)) {
            const std::optional<bool> single = YesNoValue(parser.value(m_single));
            if (!single)
                return usageError(context.printer, QStringLiteral("--single is yes or no"));
            input.SingleRecord = *single;
        }
        // SaveTable makes the set dialog's checks and shows its messages through the prompter. A
        // false result fails the command.
        TStructureEditor editor(SharedConnection(), LoginCustomStructure(), context.printer.prompter());
        if (!editor.SaveTable(*table, input))
            return CliExit::Failed;
        context.printer.message(QStringLiteral("saved %1").arg(table->Name));
        return CliExit::Ok;
    }

private:
    QCommandLineOption m_caption;
    QCommandLineOption m_remarks;
    QCommandLineOption m_order;
    QCommandLineOption m_single;
};

// Changes one item of an own set, including its in-use flag and its code table.
class InfoItemEditCommand final : public CliCommand
{
public:
    InfoItemEditCommand()
        : CliCommand(QStringLiteral("infoitem-edit"),
                     QStringLiteral("changes an item of an own information set, putting it in or out of use"),
                     CliGate::Administrator)
        , m_caption(ValueOption("caption", "TEXT", "the new caption (信息项名称)"))
        , m_remarks(ValueOption("remarks", "TEXT", "the new description (信息项描述)"))
        , m_nullable(ValueOption("nullable", "yes|no", "whether the item may be empty (可以为空值)"))
        , m_stat(ValueOption("stat", "yes|no", "whether the item is a statistics item (设为统计项)"))
        , m_inUse(ValueOption("in-use", "yes|no", "whether the item is in use (引用); the exports follow it"))
        , m_codeTable(ValueOption("code-table", "NAME|none", "the code set the values come from, D01, or none"))
    {
        addArgument(QStringLiteral("SET"), QStringLiteral("an information set of this organisation (otSelf)"));
        addArgument(QStringLiteral("ITEM"), QStringLiteral("the item's name"));
        for (const QCommandLineOption *option : {&m_caption, &m_remarks, &m_nullable, &m_stat, &m_inUse, &m_codeTable})
            addOption(*option);
        setDetails(QStringLiteral("What is not given stays; type, length, key and owner never change. The item, "
                                  "its code table and the in-use selection are written in one transaction."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        CliPrinter &printer = context.printer;
        const QStringList args = parser.positionalArguments();
        TDBTable *table = OwnInfoSet(args.at(0), printer);
        if (!table)
            return CliExit::Failed;
        // A system-managed item is reported as if it did not exist.
        TDBField *field = table->FindField(args.at(1));
        if (!field || field->IsSystemManaged) {
            printer.error(QStringLiteral("no item %1 in %2").arg(args.at(1), table->Name));
            return CliExit::Failed;
        }
        // The input starts from the item's current values.
        TFieldInput input = FieldInputOf(*field);
        if (parser.isSet(m_caption))
            input.Caption = parser.value(m_caption);
        if (parser.isSet(m_remarks))
            input.Remarks = parser.value(m_remarks);
        // Each entry pairs a yes/no option with the input flag it sets. The loop writes through
        // the reference, and an unreadable value stops the command with a usage error naming the
        // option, for example "--stat is yes or no".
        const struct
        {
            const QCommandLineOption &option;
            bool &target;
        } flags[] = {{m_nullable, input.IsNullable}, {m_stat, input.IsStatRequired}, {m_inUse, input.InUse}};
        for (const auto &flag : flags) {
            if (!parser.isSet(flag.option))
                continue;
            const std::optional<bool> value = YesNoValue(parser.value(flag.option));
            if (!value)
                return usageError(printer, QStringLiteral("--%1 is yes or no").arg(flag.option.names().first()));
            flag.target = *value;
        }
        // LookupTable is cleared first, so "none" in any case leaves the item without a code
        // table. Any other name must equal a non-empty lookup choice, ignoring case, and is stored
        // upper-cased: "d01" becomes "D01".
        if (parser.isSet(m_codeTable)) {
            const QString wanted = parser.value(m_codeTable).trimmed();
            input.LookupTable.clear();
            if (wanted.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0) {
                bool known = false;
                // The loop visits every choice; once a match is found, the || keeps known true.
                for (const TChoice &choice : LookupChoices(*LoginOpenStructure()))
                    known = known || (!choice.Value.isEmpty() && choice.Value.compare(wanted, Qt::CaseInsensitive) == 0);
                if (!known) {
                    printer.error(QStringLiteral("no code set %1").arg(wanted));
                    return CliExit::Failed;
                }
                input.LookupTable = wanted.toUpper();
            }
        }
        TStructureEditor editor(SharedConnection(), LoginCustomStructure(), printer.prompter());
        // SaveField gets the data kind derived from the set's business type. The item, its code
        // table and the in-use selection are saved in one transaction.
        if (!editor.SaveField(*field, input, DataKind::OfBusiness(table->Business()->BusinessType)))
            return CliExit::Failed;
        printer.message(QStringLiteral("saved %1.%2").arg(table->Name, field->FieldName));
        return CliExit::Ok;
    }

private:
    QCommandLineOption m_caption;
    QCommandLineOption m_remarks;
    QCommandLineOption m_nullable;
    QCommandLineOption m_stat;
    QCommandLineOption m_inUse;
    QCommandLineOption m_codeTable;
};

} // namespace

// Adds the list, show, set-edit and item-edit commands in that order.
void addInfoSetCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<InfoSetListCommand>());
    commands.push_back(std::make_unique<InfoSetShowCommand>());
    commands.push_back(std::make_unique<InfoSetEditCommand>());
    commands.push_back(std::make_unique<InfoItemEditCommand>());
}
