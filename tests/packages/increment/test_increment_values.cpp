// How the values of a received table file reach the database: texts exactly as the file spells
// them, empty texts as NULL, and numbers as their values read (the file may spell one number
// several ways; the column gets the one way it is written out).
#include "tests/packages/increment/IncrementFixture.h"
#include "tests/support/CaseName.h"

#include "packages/format/recordset/RecordSet.h"
#include "packages/increment/IncrementReceive.h"

#include <QBuffer>

namespace {

struct ValueCase
{
    const char *label;
    FieldType type;   // the type the file declares for A0193 (a text column in the database)
    QByteArray spelt; // how the file spells the value
    QString stored;   // what A0193 then holds; a null QString for NULL
};

const ValueCase kCases[] = {
    {"an integer as it stands", FieldType::Integer, "42", QStringLiteral("42")},
    {"a negative integer", FieldType::Integer, "-7", QStringLiteral("-7")},
    {"zero", FieldType::Integer, "0", QStringLiteral("0")},
    {"an integer with leading zeros", FieldType::Integer, "0042", QStringLiteral("42")},
    {"a negative integer with a leading zero", FieldType::Integer, "-007", QStringLiteral("-7")},
    {"a large integer", FieldType::BigInt, "-9223372036854775808", QStringLiteral("-9223372036854775808")},
    {"a real with a trailing zero", FieldType::Double, "1.50", QStringLiteral("1.5")},
    {"a text with blanks at its ends", FieldType::VarWChar, "  50.00 ", QStringLiteral("  50.00 ")},
    {"a text of digits with a leading zero", FieldType::VarWChar, "0042", QStringLiteral("0042")},
    {"a text with markup characters", FieldType::VarWChar, "a&amp;b&lt;&apos;", QStringLiteral("a&b<'")},
    {"an empty text", FieldType::VarWChar, "", QString()},
};

class IncrementValues : public IncrementFixture, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(IncrementValues, ArriveAsTheFileMeansThem)
{
    const ValueCase &value = GetParam();
    const QString folder = path(QStringLiteral("package"));
    WriteIncrementInfo(folder, false, false);

    // The file is written with a stand-in value, which is then spelt as the case wants.
    RecordSet rows;
    rows.setFields({RecordSetField::make(QStringLiteral("A0000"), FieldType::VarWChar, 50),
                    RecordSetField::make(QStringLiteral("A0160"), FieldType::VarWChar, 70),
                    RecordSetField::make(QStringLiteral("A0193"), value.type, 20),
                    RecordSetField::make(QStringLiteral("SORTID"), FieldType::Integer)});
    const bool text = kindOf(value.type) == FieldKind::Text;
    ASSERT_TRUE(rows.appendRow({QStringLiteral("QS^9500"), QStringLiteral("001.002.001"),
                                text ? QVariant(QStringLiteral("STANDIN")) : QVariant(123456789), 7}));
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    ASSERT_TRUE(rows.saveXml(file));
    QByteArray bytes = file.data();
    const QByteArray standIn = text ? QByteArray("A0193='STANDIN'") : QByteArray("A0193='123456789'");
    ASSERT_TRUE(bytes.contains(standIn));
    bytes.replace(standIn, QByteArray("A0193='").append(value.spelt).append('\''));
    WriteFile(folder + QStringLiteral("/A01.xml"), bytes);

    TIncrementReceiveRequest request;
    request.workFolder = folder;
    request.packageOrgCode = kOrg;
    request.photoRoot = superiorPhotos;
    TIncrementReceiveOutcome outcome;
    ASSERT_EQ(ReceiveIncrementalPackage(request, superior, progress, prompter, &outcome), 1) << outcome.error.toStdString();
    EXPECT_EQ(outcome.rowsInserted.value(QStringLiteral("A01")), 1);
    QSqlQuery stored(superior);
    ASSERT_TRUE(stored.exec(QStringLiteral("SELECT A0193, SORTID FROM A01 WHERE A0000 = 'QS^9500'")));
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).isNull(), value.stored.isNull());
    EXPECT_EQ(stored.value(0).toString(), value.stored);
    EXPECT_EQ(stored.value(1).toInt(), 7);
}

INSTANTIATE_TEST_SUITE_P(Spellings, IncrementValues, ::testing::ValuesIn(kCases),
                         [](const auto &testCase) { return CaseName(testCase.param.label); });

} // namespace
