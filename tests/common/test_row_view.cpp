// The rows both the query object and the record set walk: the cursor at its ends, the filter
// switched on and off, locate, column names, and a set without rows.
#include "common/RowView.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// ID, CODE, NAME; ids 1..n, codes "00<id>", names as given (NULL where empty).
RowView codes(const QList<const char *> &names)
{
    // Ids count from 1 and codes follow them. For example, {"a", nullptr} gives {1, "001", "a"}
    // and {2, "002", NULL}, and a null pointer becomes an invalid QVariant, which filters and
    // locate treat as NULL.
    QList<RowView::Row> rows;
    for (int i = 0; i < names.size(); ++i) {
        const QVariant name = names.at(i) == nullptr ? QVariant() : QVariant(QString::fromUtf8(names.at(i)));
        rows.append({i + 1, QStringLiteral("00%1").arg(i + 1), name});
    }
    RowView view;
    view.reset({QStringLiteral("ID"), QStringLiteral("CODE"), QStringLiteral("NAME")}, rows);
    return view;
}

// Walks from first() until eof() and collects the ID column, so the list is exactly the rows the
// cursor visits, with any filter in force.
QList<int> idsForward(RowView &view)
{
    QList<int> ids;
    for (view.first(); !view.eof(); view.next())
        ids << view.value(0).toInt();
    return ids;
}

// The mirror walk from last() until bof(), used to check that prior() visits the same rows in
// reverse.
QList<int> idsBackward(RowView &view)
{
    QList<int> ids;
    for (view.last(); !view.bof(); view.prior())
        ids << view.value(0).toInt();
    return ids;
}

// For 0, 1 and 3 rows: a new set stands on position 0, and it reports bof and eof only when empty.
// Position runs from -1 before the first row to the count past the last. Steps beyond either end
// stay there with no current row, and one step back lands on the end row. setPosition accepts only
// 0 to count-1: with 3 rows, -1 and 3 fail and 2 succeeds.
TEST(RowView, CursorStopsJustPastEitherEndAndHasNoRowThere)
{
    const struct
    {
        int rows;
        QList<int> forward;
    } cases[] = {{0, {}}, {1, {1}}, {3, {1, 2, 3}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        RowView view = codes(QList<const char *>(c.rows, "x"));
        EXPECT_EQ(view.bof(), c.rows == 0) << "a new set stands on its first row";
        EXPECT_EQ(view.eof(), c.rows == 0);
        EXPECT_EQ(idsForward(view), c.forward);
        QList<int> backward = c.forward;
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(idsBackward(view), backward);

        // Past the end, further steps stay there, and one step back is the last row again.
        view.last();
        for (int i = 0; i < 3; ++i)
            view.next();
        EXPECT_TRUE(view.eof());
        // Past the end, position equals the row count: 3 for three rows, 0 for an empty set.
        EXPECT_EQ(view.position(), c.rows);
        EXPECT_EQ(view.current(), nullptr);
        EXPECT_FALSE(view.value(0).isValid());
        view.prior();
        // With no rows the step back still finds no row, and the invalid value converts to 0,
        // which is why 0 is expected there.
        EXPECT_EQ(view.value(0).toInt(), c.rows == 0 ? 0 : c.rows);

        // Before the start likewise.
        view.first();
        for (int i = 0; i < 3; ++i)
            view.prior();
        EXPECT_TRUE(view.bof());
        EXPECT_EQ(view.position(), -1);
        EXPECT_EQ(view.current(), nullptr);
        view.next();
        EXPECT_EQ(view.value(0).toInt(), c.rows == 0 ? 0 : 1);

        EXPECT_FALSE(view.setPosition(-1));
        EXPECT_FALSE(view.setPosition(c.rows));
        EXPECT_EQ(view.setPosition(c.rows - 1), c.rows > 0);
    }
}

// A filter is checked when set, but it decides nothing until setFiltered(true). NAME = NULL
// matches the NULL name, so ids 2 and 3 are seen. While filtered, count and value(row, column) use
// positions among the rows seen: seen row 1 is id 3, and seen row 2 does not exist. totalCount
// still counts all four rows.
TEST(RowView, FilterDecidesOnlyWhileSwitchedOnAndKeepsItsTextWhenANewOneIsBad)
{
    RowView view = codes({"党委", "第一支部", nullptr, "机关"});
    ASSERT_TRUE(view.setFilter(QStringLiteral("NAME LIKE '%支部' OR NAME = NULL")));
    EXPECT_EQ(idsForward(view), (QList<int>{1, 2, 3, 4})) << "set, but not switched on";

    view.setPosition(3);
    view.setFiltered(true);
    EXPECT_EQ(view.position(), 0) << "switching moves to the first row seen";
    EXPECT_EQ(idsForward(view), (QList<int>{2, 3}));
    EXPECT_EQ(view.count(), 2);
    EXPECT_EQ(view.totalCount(), 4);
    EXPECT_EQ(view.value(1, 0).toInt(), 3) << "rows are addressed among the rows seen";
    EXPECT_FALSE(view.value(2, 0).isValid());

    // Each text is malformed or compares NULL with >. setFilter answers false and leaves both the
    // old text and the rows seen unchanged.
    for (const char *bad : {"NAME LIKE", "(ID = 1", "ID = 1 OR", "NAME > NULL"}) {
        EXPECT_FALSE(view.setFilter(QString::fromUtf8(bad))) << bad;
        EXPECT_EQ(view.filter(), QStringLiteral("NAME LIKE '%支部' OR NAME = NULL"));
        EXPECT_EQ(idsForward(view), (QList<int>{2, 3})) << bad;
    }

    // New rows meet the filter in force.
    view.reset(view.columns(), {{7, QStringLiteral("007"), QStringLiteral("二支部")},
                                {8, QStringLiteral("008"), QStringLiteral("团委")}});
    // reset keeps the filter and its switch, so of the two new rows only the name ending in 支部 is
    // seen.
    EXPECT_EQ(idsForward(view), (QList<int>{7}));

    view.setFiltered(false);
    EXPECT_EQ(idsForward(view), (QList<int>{7, 8}));
    // Blank text is accepted as a filter and, switched on, lets every row through.
    ASSERT_TRUE(view.setFilter(QStringLiteral("   ")));
    view.setFiltered(true);
    EXPECT_EQ(idsForward(view), (QList<int>{7, 8})) << "an empty filter lets every row through";
}

// The filter is applied when setFiltered(true) is called, not on each change. A row edited out of
// the match, or appended without matching, stays in view until the filter is switched on again.
TEST(RowView, AddedAndEditedRowsStayInViewUntilTheFilterIsAppliedAgain)
{
    RowView view = codes({"a", "b", "c", "d"});
    ASSERT_TRUE(view.setFilter(QStringLiteral("ID >= 2 AND TAG = NULL")));
    view.setFiltered(true);
    EXPECT_EQ(idsForward(view), (QList<int>{})) << "TAG is no column yet, so nothing matches";

    // A new column is found by the filter the next time it is applied.
    view.addColumn(QStringLiteral("tag"));
    // Switching on again applies the filter to the new column, whose NULLs let ids 2 to 4 through.
    // The lower-case name tag matches TAG because column names ignore case.
    view.setFiltered(true);
    EXPECT_EQ(idsForward(view), (QList<int>{2, 3, 4}));

    // setValue takes the row among the rows seen, then the column: seen row 0 is id 2, and column
    // 3 is the new tag column.
    ASSERT_TRUE(view.setValue(0, 3, QStringLiteral("x"))); // row 2 no longer matches
    view.append({9});                                      // does not match either
    EXPECT_EQ(view.value(view.position(), 0).toInt(), 9) << "the added row is current";
    EXPECT_TRUE(view.value(3).isNull()) << "filled up with NULL to the columns";
    EXPECT_EQ(idsForward(view), (QList<int>{2, 3, 4, 9}));

    // Removing keeps the other rows where they were, seen or not.
    ASSERT_TRUE(view.setPosition(1));
    // Seen position 1 is id 3. After it is removed, the next seen row, id 4, becomes current.
    ASSERT_TRUE(view.removeCurrent());
    EXPECT_EQ(view.value(0).toInt(), 4) << "the next row becomes current";
    view.last();
    // The last seen row is id 9. Removing it leaves the cursor past the end, where removeCurrent
    // has nothing left to remove.
    ASSERT_TRUE(view.removeCurrent());
    EXPECT_TRUE(view.eof());
    EXPECT_FALSE(view.removeCurrent());
    view.setFiltered(true);
    // Reapplying the filter drops id 2, whose tag is now x. Unfiltered, ids 1, 2 and 4 remain, so
    // id 1, which was never seen, was untouched by the removals.
    EXPECT_EQ(idsForward(view), (QList<int>{4}));
    view.setFiltered(false);
    EXPECT_EQ(idsForward(view), (QList<int>{1, 2, 4}));
}

// Each case starts on id 2 and searches from the first seen row: a hit moves the cursor there, and
// a miss leaves it on id 2. NULL matches only NULL, the empty text matches only the empty name, a
// number is compared as its text, and an unknown column (index -1) finds nothing.
TEST(RowView, LocateComparesTextWithOrWithoutCaseAmongTheRowsSeen)
{
    RowView view = codes({"Alpha", "alpha", nullptr, "", "BETA"});
    const struct
    {
        const char *column;
        QVariant value;
        Qt::CaseSensitivity cs;
        int found; // id; 0: none
    } cases[] = {
        {"NAME", QStringLiteral("alpha"), Qt::CaseSensitive, 2},
        {"NAME", QStringLiteral("alpha"), Qt::CaseInsensitive, 1},
        {"name", QStringLiteral("beta"), Qt::CaseInsensitive, 5},
        {"NAME", QStringLiteral("beta"), Qt::CaseSensitive, 0},
        {"NAME", QVariant(), Qt::CaseSensitive, 3},      // NULL finds only NULL
        {"NAME", QStringLiteral(""), Qt::CaseSensitive, 4}, // the empty text is a value
        {"ID", 4, Qt::CaseSensitive, 4},                 // other values compare as text
        {"ID", QStringLiteral("4"), Qt::CaseSensitive, 4},
        {"MISSING", QStringLiteral("x"), Qt::CaseSensitive, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value.toString().toStdString());
        ASSERT_TRUE(view.setPosition(1));
        EXPECT_EQ(view.locate(view.columnIndex(QString::fromUtf8(c.column)), c.value, c.cs), c.found != 0);
        EXPECT_EQ(view.value(0).toInt(), c.found != 0 ? c.found : 2) << "a miss leaves the cursor";
    }

    // With ID > 1 switched on, id 1 is hidden, so the case-blind search for ALPHA lands on id 2 at
    // seen position 0.
    ASSERT_TRUE(view.setFilter(QStringLiteral("ID > 1")));
    view.setFiltered(true);
    EXPECT_TRUE(view.locate(2, QStringLiteral("ALPHA"), Qt::CaseInsensitive));
    EXPECT_EQ(view.value(0).toInt(), 2) << "the hidden first row is passed over";
    EXPECT_EQ(view.position(), 0);
    // locateIf tests one column with a predicate and moves to the first seen row that passes, here
    // id 5.
    EXPECT_TRUE(view.locateIf(0, [](const QVariant &v) { return v.toInt() % 5 == 0; }));
    EXPECT_EQ(view.value(0).toInt(), 5);
}

// columnIndex ignores case, for the non-ASCII names too, but does not trim blanks. Of the
// duplicates code and CODE, the first (index 0) wins. reset fits each row to the column count,
// padding a short row with NULL and cutting a long one.
TEST(RowView, ColumnNamesCompareWithoutCaseAndTheFirstOfANameWins)
{
    RowView view;
    view.reset({QStringLiteral("code"), QStringLiteral("CODE"), QStringLiteral("Straße"), QStringLiteral("名称")},
               {{1, 2, 3}, {4, 5, 6, 7, 8}});
    const struct
    {
        const char *name;
        int index;
    } cases[] = {
        {"code", 0}, {"CODE", 0}, {"Code", 0}, {"STRAßE", 2}, {"straße", 2},
        {"名称", 3}, {" code", -1}, {"", -1}, {"NONE", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(view.columnIndex(QString::fromUtf8(c.name)), c.index) << c.name;
    EXPECT_TRUE(view.value(0, 3).isNull()) << "a short row is filled up with NULL";
    EXPECT_FALSE(view.value(1, 4).isValid()) << "a long row is cut to the columns";
    EXPECT_EQ(view.value(1, 3).toInt(), 7);
}

// Timestamps compare with text in filters only when timestampsAsText is set. With it, a UTC value
// matches its text down to the milliseconds and #date# literals compare too. Ordering is by text,
// so 2013-03-01 is not below '2013', and NULL passes T = NULL. Without the option every filter is
// still accepted, but the plain text match finds no row.
TEST(RowView, TimestampsTakePartInFiltersAsTextWhenTheOptionSaysSo)
{
    const QList<RowView::Row> rows = {
        {1, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC)},
        {2, QDateTime(QDate(2013, 3, 1), QTime(0, 0, 0, 500), Qt::UTC)},
        {3, QVariant()},
    };
    const struct
    {
        const char *filter;
        QList<int> asText;
    } cases[] = {
        {"T = '2001-02-03 04:05:06'", {1}},
        {"T = '2013-03-01 00:00:00.500'", {2}},
        {"T >= #2001-02-03#", {1, 2}},
        {"T < '2013' OR T = NULL", {1, 3}},
    };
    for (const bool asText : {false, true}) {
        RowView view(DataSetFilterOptions{.timestampsAsText = asText});
        view.reset({QStringLiteral("ID"), QStringLiteral("T")}, rows);
        view.setFiltered(true);
        for (const auto &c : cases) {
            ASSERT_TRUE(view.setFilter(QString::fromUtf8(c.filter))) << c.filter;
            if (asText) {
                EXPECT_EQ(idsForward(view), c.asText) << c.filter;
            }
        }
        ASSERT_TRUE(view.setFilter(QStringLiteral("T = '2001-02-03 04:05:06'")));
        EXPECT_EQ(view.count(), asText ? 1 : 0) << "without the option the text has a T";
    }
}

// Both a set never reset and one with columns but no rows answer every question empty. The cursor
// is both bof and eof with no current row, values are invalid, and setValue, locate and
// removeCurrent fail.
TEST(RowView, ASetWithoutRowsAnswersEveryQuestionWithNothing)
{
    for (const bool withColumns : {false, true}) {
        SCOPED_TRACE(withColumns ? "columns, no rows" : "nothing at all");
        RowView view;
        if (withColumns)
            view.reset({QStringLiteral("ID")}, {});
        ASSERT_TRUE(view.setFilter(QStringLiteral("ID = 1")));
        view.setFiltered(true);
        EXPECT_EQ(view.count(), 0);
        EXPECT_TRUE(view.isEmpty());
        EXPECT_TRUE(view.bof());
        EXPECT_TRUE(view.eof());
        view.next();
        EXPECT_TRUE(view.eof());
        view.last();
        view.prior();
        EXPECT_TRUE(view.bof());
        EXPECT_EQ(view.current(), nullptr);
        EXPECT_FALSE(view.value(0).isValid());
        EXPECT_FALSE(view.setValue(0, 0, 1));
        EXPECT_FALSE(view.locate(0, 1));
        EXPECT_FALSE(view.removeCurrent());
        EXPECT_TRUE(view.rowsSeen().isEmpty());
    }

    // clear() drops columns, rows and the filter text; whether the filter is on stays.
    RowView view = codes({"a"});
    ASSERT_TRUE(view.setFilter(QStringLiteral("ID = 2")));
    view.setFiltered(true);
    // clear() keeps the filtered switch but drops the filter text, so the later reset is filtered
    // by an empty filter and shows both rows.
    view.clear();
    EXPECT_EQ(view.columnCount(), 0);
    EXPECT_TRUE(view.filter().isEmpty());
    EXPECT_TRUE(view.filtered());
    view.reset({QStringLiteral("ID")}, {{1}, {2}});
    EXPECT_EQ(view.count(), 2);
}

} // namespace
