#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// The client-side filter of a query's rows, in the syntax of ADO's Filter property, which the
// windows use for quick searches over rows already fetched:
//
//   CODE LIKE '%12%' or CODE_ABR2 like '%党%'      AND / OR, parentheses, case-insensitive words
//   USEFUL = 0 AND [ORG NAME] <> 'x'                 = <> != < > <= >= LIKE; [..] quotes a name
//   D0127 = NULL                                     NULL compares as "is (not) null"
//
// LIKE patterns take '%' and '*' for any run of characters. Text compares without regard to
// case, as ADO does; numbers compare as numbers when both sides are numbers.
class DataSetFilter
{
public:
    using FieldLookup = std::function<std::optional<QVariant>(const QString &field)>;

    // Nothing when the text is not a valid filter. An empty text matches every row.
    static std::optional<DataSetFilter> parse(const QString &text);

    // A field that the row does not have makes its comparison false.
    bool matches(const FieldLookup &lookup) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};
