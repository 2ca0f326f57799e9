// The filter parser meets text typed by users and passed on the command line: whatever its
// shape, it answers with a filter or a refusal, and deep or long texts neither overflow the
// stack nor change what AND and OR mean.
#include "common/DataSetFilter.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// Wraps inner in depth pairs of parentheses; nested(2) gives "((A = 1))".
QString nested(int depth, const QString &inner = QStringLiteral("A = 1"))
{
    return QString(depth, u'(') + inner + QString(depth, u')');
}

// Joins terms comparisons with the keyword; chain(3, "OR") gives "A = 0 OR A = 1 OR A = 2".
QString chain(int terms, const char *keyword)
{
    QStringList parts;
    for (int i = 0; i < terms; ++i)
        parts << QStringLiteral("A = %1").arg(i);
    return parts.join(QStringLiteral(" %1 ").arg(QLatin1String(keyword)));
}

// Binds the column names A, B and C to indexes 0, 1 and 2, and any other name to the -1 that
// indexOf returns; the cases below expect a comparison on such a name to be false. A failed parse
// is recorded as a test failure, printing only the first 80 characters, and counts as no match.
bool matchesRow(const QString &text, const QList<QVariant> &row)
{
    const std::optional<DataSetFilter> filter = DataSetFilter::parse(text);
    EXPECT_TRUE(filter.has_value()) << qPrintable(text.left(80));
    if (!filter)
        return false;
    const QList<QString> columns = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    return filter->bind([&](const QString &field) { return static_cast<int>(columns.indexOf(field)); })
        .matches(row);
}

// Exactly the limit is accepted and one level more is refused, with an error that names the limit.
// The fifth case reaches the limit through limit-1 outer pairs plus one pair inside an OR branch,
// so depth is counted across branches.
TEST(DataSetFilter, ParenthesesNestOnlyToTheLimitAndADeeperTextSaysWhy)
{
    const int limit = DataSetFilter::MaxParenthesesDepth;
    const struct
    {
        QString text;
        bool valid;
    } cases[] = {
        {nested(limit), true},
        {nested(limit + 1), false},
        {nested(10000), false},
        {QString(100000, u'('), false},
        {nested(limit - 1, QStringLiteral("(A = 1) OR ") + nested(1)), true},
        {QStringLiteral("A = 1 AND ") + nested(limit + 1), false},
    };
    for (const auto &c : cases) {
        QString error;
        const std::optional<DataSetFilter> filter = DataSetFilter::parse(c.text, {}, &error);
        // Only the length is printed, because some texts reach 100000 characters.
        EXPECT_EQ(filter.has_value(), c.valid) << c.text.size();
        if (!c.valid) {
            EXPECT_TRUE(error.contains(QString::number(limit))) << qPrintable(error);
        }
    }
    // A plain syntax error must clear the error string rather than leave the earlier "stale" text
    // in it.
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(DataSetFilter::parse(QStringLiteral("A = "), {}, &error));
    EXPECT_TRUE(error.isEmpty()) << "a plain syntax error has nothing more to say";
}

TEST(DataSetFilter, LongChainsOfAndOrEvaluateWithoutDeepRecursion)
{
    // As a nested chain this would recurse once per term.
    constexpr int Terms = 25000;
    // Terms run from 0 to Terms-1. A = 24999 matches the last OR term, A = 25000 matches none, and
    // no single value can satisfy all 25000 AND terms.
    EXPECT_TRUE(matchesRow(chain(Terms, "OR"), {Terms - 1, 0, 0}));
    EXPECT_FALSE(matchesRow(chain(Terms, "OR"), {Terms, 0, 0}));
    EXPECT_FALSE(matchesRow(chain(Terms, "AND"), {5, 0, 0}));
}

TEST(DataSetFilter, AndBindsTighterThanOrAndParenthesesRegroup)
{
    // Rows give A, B and C in that order. The first pair shows that {1,0,0} matches A = 1 OR (B =
    // 1 AND C = 1), while the parenthesised form also needs C = 1.
    const struct
    {
        const char *text;
        QList<QVariant> row;
        bool matches;
    } cases[] = {
        {"A = 1 OR B = 1 AND C = 1", {1, 0, 0}, true},
        {"(A = 1 OR B = 1) AND C = 1", {1, 0, 0}, false},
        {"A = 1 AND B = 1 OR C = 1", {0, 0, 1}, true},
        {"A = 1 AND (B = 1 OR C = 1)", {0, 0, 1}, false},
        {"A = 1 AND B = 1 AND C = 1", {1, 1, 1}, true},
        {"A = 1 AND B = 1 AND C = 1", {1, 1, 0}, false},
        {"A = 2 OR B = 2 OR C = 1", {1, 1, 1}, true},
        {"((A = 1)) AND ((B = 0 OR (C = 1)))", {1, 5, 1}, true},
        {"NOSUCH = 1 OR A = 1", {1, 0, 0}, true},
        {"NOSUCH = 1 AND A = 1", {1, 0, 0}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchesRow(QString::fromUtf8(c.text), c.row), c.matches) << c.text;
}

} // namespace
