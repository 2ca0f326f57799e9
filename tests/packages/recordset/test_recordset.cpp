// The data set itself: the row walk, editing with conversion to the column's type, and the
// filter the code picker's quick search sets.
#include "tests/packages/recordset/RecordSetTestSupport.h"

#include <QBuffer>

namespace {

// Exercises RecordSet on its own, with no file or database. codes() builds a seven-column set of
// four rows through setFields and appendRow. The tests walk it with first, next, last and
// previous, position it with setPosition and locate, edit it with append, setValue and
// removeCurrent, and narrow it with setFilter. Values are converted to the column's type on the
// way in, and a refused value or filter leaves a message in errorString. A filter changes rowCount
// and what the walk visits but not totalRowCount, and saveXml writes only the rows in view.
RecordSet codes()
{
    RecordSetField id = RecordSetField::make(QStringLiteral("ID"), FieldType::Integer);
    id.nullable = false;
    RecordSet rs;
    rs.setFields({id, RecordSetField::make(QStringLiteral("CODE"), FieldType::VarWChar, 20),
                  RecordSetField::make(QStringLiteral("CODE_ABR2"), FieldType::VarWChar, 60),
                  RecordSetField::make(QStringLiteral("CODE_SPELLING"), FieldType::VarWChar, 100),
                  RecordSetField::make(QStringLiteral("NUM"), FieldType::Numeric),
                  RecordSetField::make(QStringLiteral("NOTE"), FieldType::VarWChar, 10),
                  RecordSetField::make(QStringLiteral("SINCE"), FieldType::DBTimeStamp)});
    // Values arrive in mixed forms, ints, strings and NULLs, and appendRow converts each to its
    // column's type: the text 2.5 becomes a Numeric, and the time stamps are read from text.
    const QList<QList<QVariant>> rows = {
        {1, QStringLiteral("001"), QStringLiteral("党委"), QStringLiteral("DW"), 10, QVariant(),
         QStringLiteral("2001-02-03 04:05:06")},
        {2, QStringLiteral("001.012"), QStringLiteral("第一支部"), QStringLiteral("DYZB"), QStringLiteral("2.5"), QStringLiteral("x"),
         QStringLiteral("2013-03-01 00:00:00.5")},
        {3, QStringLiteral("002"), QStringLiteral("O'Brien"), QStringLiteral("OB"), QVariant(), QStringLiteral(""), QVariant()},
        {4, QStringLiteral("003"), QStringLiteral("机关_1"), QStringLiteral("JG1"), -7, QStringLiteral("y"),
         QStringLiteral("1999-12-31 23:59:59")},
    };
    for (const QList<QVariant> &row : rows)
        EXPECT_TRUE(rs.appendRow(row)) << qPrintable(rs.errorString());
    // Leaves the returned set on its first row.
    rs.first();
    return rs;
}

// Walks the set from first to eof, so it moves the current row, and under a filter it sees only
// the rows in view.
QList<int> idsSeen(RecordSet &rs)
{
    QList<int> ids;
    for (rs.first(); !rs.eof(); rs.next())
        ids << rs.value(QStringLiteral("ID")).toInt();
    return ids;
}

TEST(RecordSet, WalksRowsForwardAndBackward)
{
    RecordSet rs = codes();
    EXPECT_EQ(idsSeen(rs), (QList<int>{1, 2, 3, 4}));
    QList<int> backwards;
    for (rs.last(); !rs.bof(); rs.previous())
        backwards << rs.value(0).toInt();
    EXPECT_EQ(backwards, (QList<int>{4, 3, 2, 1}));
    // Positions count from 0, so with four rows 4 is out of range.
    EXPECT_FALSE(rs.setPosition(4));
    EXPECT_TRUE(rs.setPosition(2));
    EXPECT_EQ(rs.value(QStringLiteral("code")).toString(), QStringLiteral("002"));
    // Both the column name and the text compare without regard to case: o'brien finds O'Brien in
    // row 2.
    EXPECT_TRUE(rs.locate(QStringLiteral("code_abr2"), QStringLiteral("o'brien")));
    EXPECT_EQ(rs.position(), 2);
    // The text 2.5 finds the Numeric value stored from the same text, in row 1.
    EXPECT_TRUE(rs.locate(QStringLiteral("NUM"), QStringLiteral("2.5")));
    EXPECT_EQ(rs.position(), 1);
    EXPECT_FALSE(rs.locate(QStringLiteral("CODE"), QStringLiteral("999")));
    EXPECT_FALSE(rs.locate(QStringLiteral("MISSING"), 1));

    RecordSet empty;
    empty.setFields(codes().fields());
    // A set with columns but no rows is at bof and eof at once; reads give NULL and edits are
    // refused.
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_TRUE(empty.value(0).isNull());
    EXPECT_FALSE(empty.setValue(0, 1));
    EXPECT_FALSE(empty.removeCurrent());
}

TEST(RecordSet, AppendsEditsAndRemovesRows)
{
    RecordSet rs = codes();
    ASSERT_TRUE(rs.setPosition(1));
    ASSERT_TRUE(rs.removeCurrent());
    EXPECT_EQ(rs.value(QStringLiteral("ID")).toInt(), 3); // the next row becomes current
    rs.last();
    ASSERT_TRUE(rs.removeCurrent());
    // Removing the last row leaves no next row, so the set ends at eof.
    EXPECT_TRUE(rs.eof());
    // append adds a row of NULLs and makes it current; the text 9 is then converted for the
    // Integer ID.
    rs.append();
    EXPECT_EQ(rs.rowCount(), 3);
    EXPECT_TRUE(rs.value(QStringLiteral("CODE")).isNull());
    EXPECT_TRUE(rs.setValue(QStringLiteral("ID"), QStringLiteral("9")));
    EXPECT_FALSE(rs.setValue(QStringLiteral("ID"), QVariant())) << "ID does not accept NULL";
    EXPECT_FALSE(rs.setValue(QStringLiteral("NOPE"), 1));
    EXPECT_EQ(idsSeen(rs), (QList<int>{1, 3, 9}));
    // Two values for seven columns are refused.
    EXPECT_FALSE(rs.appendRow({1, 2}));
}

TEST(RecordSet, ConvertsValuesToTheColumnType)
{
    // Integers take surrounding spaces and a whole double, but not a fraction or trailing text;
    // 4294967296 is 2^32, past a 32-bit Integer. Numeric keeps the digits as given, dropping only
    // the plus sign, so +0012.50 is stored as 0012.50. A comma decimal, yes for Boolean, an
    // impossible day and hex text for binary are refused, while a date-time given to a date column
    // loses its time.
    const struct
    {
        FieldType type;
        QVariant input;
        const char *stored; // show() of the stored value; nullptr: refused
    } cases[] = {
        {FieldType::Integer, QStringLiteral(" 12 "), "12"},
        {FieldType::Integer, 3.0, "3"},
        {FieldType::Integer, 1.5, nullptr},
        {FieldType::Integer, QStringLiteral("12abc"), nullptr},
        {FieldType::Integer, 4294967296LL, nullptr},
        {FieldType::TinyInt, 300, nullptr},
        {FieldType::UnsignedInt, -1, nullptr},
        {FieldType::UnsignedBigInt, QStringLiteral("18446744073709551615"), "18446744073709551615"},
        {FieldType::Single, 1e39, nullptr},
        {FieldType::Double, QStringLiteral("2.5E+3"), "2500"},
        {FieldType::Numeric, 2.25, "2.25"},
        {FieldType::Numeric, QStringLiteral("+0012.50"), "0012.50"},
        {FieldType::Currency, QStringLiteral("1,5"), nullptr},
        {FieldType::Boolean, QStringLiteral("True"), "true"},
        {FieldType::Boolean, 0, "false"},
        {FieldType::Boolean, QStringLiteral("yes"), nullptr},
        {FieldType::DBDate, QStringLiteral("2001-02-30"), nullptr},
        {FieldType::DBDate, QDateTime(QDate(2001, 2, 3), QTime(4, 5)), "2001-02-03"},
        {FieldType::DBTimeStamp, QStringLiteral("2001-02-03 04:05:06.5"), "2001-02-03T04:05:06.500"},
        {FieldType::DBTimeStamp, QDate(2001, 2, 3), "2001-02-03T00:00:00.000"},
        {FieldType::DBTime, QStringLiteral("25:00:00"), nullptr},
        {FieldType::GUID, QStringLiteral("not a guid"), nullptr},
        {FieldType::VarWChar, 42, "42"},
        {FieldType::VarBinary, QStringLiteral("00ff"), nullptr},
        {FieldType::VarBinary, QByteArray("\x00\xff", 2), "00ff"},
    };
    // Each case gets a fresh one-column set with one appended row, so earlier cases cannot affect
    // later ones.
    for (const auto &c : cases) {
        RecordSet rs;
        rs.setFields({RecordSetField::make(QStringLiteral("F"), c.type)});
        rs.append();
        const bool stored = rs.setValue(0, c.input);
        EXPECT_EQ(stored, c.stored != nullptr) << qPrintable(fieldTypeName(c.type)) << " " << qPrintable(c.input.toString());
        if (stored && c.stored) {
            EXPECT_EQ(show(rs.value(0)), QString::fromUtf8(c.stored)) << qPrintable(fieldTypeName(c.type));
        }
        // Each refusal must leave a message.
        if (!stored) {
            EXPECT_FALSE(rs.errorString().isEmpty());
        }
    }
}

TEST(RecordSet, FilterShowsTheRowsThatMatch)
{
    // Names and string values match without regard to case, and LIKE takes both % and * as
    // wildcards. A NULL NUM matches neither <> 10 nor > 2, so 10 and 2.5 are the values above 2. =
    // NULL and <> NULL test for NULL, and '' is a value, not NULL. # marks a date literal,
    // brackets wrap a column name, and a missing column matches no row instead of failing.
    const struct
    {
        const char *filter;
        QList<int> ids;
    } cases[] = {
        {"", {1, 2, 3, 4}},
        {"CODE = '001'", {1}},
        {"code = '001'", {1}},
        {"CODE_SPELLING = 'dw'", {1}},
        {" CODE LIKE '%12%' or CODE_ABR2 like '%党%' or CODE_SPELLING LIKE '%12%'", {1, 2}},
        {"CODE LIKE '001*'", {1, 2}},
        {"CODE_ABR2 LIKE '%_1'", {4}},
        {"CODE_SPELLING LIKE '%b%'", {2, 3}},
        {"CODE_ABR2 = 'O''Brien'", {3}},
        {"NUM <> 10", {2, 4}},
        {"NUM > 2", {1, 2}},
        {"NUM >= 2 AND NOTE <> NULL", {2}},
        {"NOTE = NULL", {1}},
        {"NOTE = ''", {3}},
        {"(ID = 1 OR ID = 3) AND CODE <> '001'", {3}},
        {"[CODE] = '003'", {4}},
        {"SINCE >= #2001-02-03#", {1, 2}},
        {"SINCE = '2001-02-03 04:05:06'", {1}},
        {"SINCE < '2001-01-01' OR SINCE = NULL", {3, 4}},
        {"MISSING = 1", {}},
    };
    RecordSet rs = codes();
    // The same set takes each filter in turn, and each setFilter replaces the one before instead
    // of narrowing it.
    for (const auto &c : cases) {
        ASSERT_TRUE(rs.setFilter(QString::fromUtf8(c.filter))) << c.filter;
        EXPECT_EQ(idsSeen(rs), c.ids) << c.filter;
        EXPECT_EQ(rs.rowCount(), c.ids.size()) << c.filter;
        EXPECT_EQ(rs.totalRowCount(), 4);
    }
}

TEST(RecordSet, RefusesABadFilterAndKeepsTheOneInForce)
{
    RecordSet rs = codes();
    ASSERT_TRUE(rs.setFilter(QStringLiteral("ID > 2")));
    // An unclosed quote, a missing operand, a bare keyword, an unbalanced parenthesis and a
    // dangling OR must all fail while the filter ID > 2 stays in force with its two rows.
    for (const char *bad : {"CODE = 'unterminated", "CODE ==", "AND", "(ID = 1", "ID = 1 OR"}) {
        EXPECT_FALSE(rs.setFilter(QString::fromUtf8(bad))) << bad;
        EXPECT_FALSE(rs.errorString().isEmpty());
        EXPECT_EQ(rs.filter(), QStringLiteral("ID > 2"));
        EXPECT_EQ(idsSeen(rs), (QList<int>{3, 4}));
    }
    // Ten thousand nested parentheses must be refused with a message naming MaxParenthesesDepth.
    const QString deep = QString(10000, u'(') + QStringLiteral("ID = 1") + QString(10000, u')');
    EXPECT_FALSE(rs.setFilter(deep));
    EXPECT_TRUE(rs.errorString().contains(QString::number(DataSetFilter::MaxParenthesesDepth)))
        << qPrintable(rs.errorString().left(200));
    EXPECT_EQ(idsSeen(rs), (QList<int>{3, 4}));
}

TEST(RecordSet, RowsAddedOrEditedUnderAFilterStayInViewAndOnlyFilteredRowsAreSaved)
{
    RecordSet rs = codes();
    ASSERT_TRUE(rs.setFilter(QStringLiteral("CODE LIKE '00%'")));
    ASSERT_TRUE(rs.setPosition(0));
    // Row 1 no longer matches once its CODE is X, and the appended row 5 has a NULL CODE, yet both
    // stay in view until the filter is set again.
    ASSERT_TRUE(rs.setValue(QStringLiteral("CODE"), QStringLiteral("X")));
    rs.append();
    ASSERT_TRUE(rs.setValue(QStringLiteral("ID"), 5));
    EXPECT_EQ(idsSeen(rs), (QList<int>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(rs.setFilter(QStringLiteral("CODE LIKE '00%'")));
    EXPECT_EQ(idsSeen(rs), (QList<int>{2, 3, 4}));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // saveXml writes only the three rows in view, and the file carries no filter.
    ASSERT_TRUE(rs.saveXml(buffer));
    buffer.seek(0);
    RecordSet saved;
    ASSERT_TRUE(saved.loadXml(buffer)) << qPrintable(saved.errorString());
    EXPECT_EQ(idsSeen(saved), (QList<int>{2, 3, 4}));
    EXPECT_TRUE(saved.filter().isEmpty());

    // A copy carries the filter but changes it without touching the original.
    RecordSet copy = rs;
    ASSERT_TRUE(copy.setFilter(QString()));
    EXPECT_EQ(copy.rowCount(), 5);
    EXPECT_EQ(rs.rowCount(), 3) << "a copy filters on its own";
}

} // namespace
