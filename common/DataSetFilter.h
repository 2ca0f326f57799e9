#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The client-side filter of a query's rows, in the syntax of ADO's Filter property, which the
// windows use for quick searches over rows already fetched:
//
//   CODE LIKE '%12%' or CODE_ABR2 like '%党%'      AND / OR, parentheses, case-insensitive words
//   USEFUL = 0 AND [ORG NAME] <> 'x'                 = <> != < > <= >= LIKE; [..] quotes a name
//   D0127 = NULL                                     NULL compares as "is (not) null"
//
// LIKE patterns take '%' and '*' for any run of characters. Text compares without regard to
// case, as ADO does; numbers compare as numbers when both sides are numbers. A field that the
// row does not have makes its comparison false.
//
// How the values of a set of rows take part in a filter's comparisons.
struct DataSetFilterOptions
{
    // A timestamp takes part as the text "yyyy-MM-dd HH:mm:ss" (".zzz" added when it has
    // milliseconds), which orders like the time and equals a literal written that way.
    // Without it a timestamp takes part as QVariant's text of it.
    bool timestampsAsText = false;
};

// Every set of rows in the house (the query object, the record set) filters through this one
// parser; where their values differ in form, an option says how a value takes part.
class DataSetFilter
{
public:
    struct Node;
    using FieldLookup = std::function<std::optional<QVariant>(const QString &field)>;
    // The column of a field in a row layout; -1 when the layout has no such field.
    using ColumnLookup = std::function<int(const QString &field)>;

    using Options = DataSetFilterOptions;

    // Parentheses nest at most this deep; a deeper text is refused with a message.
    static constexpr int MaxParenthesesDepth = 100;

    // Nothing when the text is not a valid filter; then *error, when given, says why if there
    // is more to say than that (else it is empty). An empty text matches every row.
    static std::optional<DataSetFilter> parse(const QString &text, Options options = {},
                                              QString *error = nullptr);

    // True for the filter of an empty text, which lets every row through.
    bool isEmpty() const { return !m_root; }
    bool matches(const FieldLookup &lookup) const;

    // The filter tied to one layout of columns: each field it names is looked up once, and
    // rows are then tested by position. Bind again when the columns change.
    class Bound
    {
    public:
        bool matches(const QList<QVariant> &row) const;

    private:
        friend class DataSetFilter;
        std::shared_ptr<const Node> m_root;
        std::vector<int> m_columns; // by the slot of each comparison
        Options m_options;
    };
    Bound bind(const ColumnLookup &columnOf) const;

private:
    std::shared_ptr<const Node> m_root;
    QList<QString> m_fields; // the field of each comparison, by its slot
    Options m_options;
};
