/*
 * Checks the command-line manifest command, which reads the manifest joined in front of a package
 * archive and prints its seventeen values. writePackage makes a valid package through TPackageInfo
 * and TPackageHelper::JoinManifest. headed builds broken packages by hand from a four-byte
 * little-endian length, manifest bytes and a tail. The first test checks the exact output and that
 * the package is left as it was. The second checks exit code 1, empty standard output and the
 * error text.
 */
#include "tests/apps/CliProcess.h"

#include "packages/format/datafile/PackageHelper.h"
#include "packages/format/datafile/PackageInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// A package as a distribution writes it: the manifest saved beside a RAR archive of the same
// base name, then joined in front of it.
QString writePackage(const QTemporaryDir &dir, TPackageInfo &info)
{
    // Manifest and archive share one base name; the .rar path is returned as the package.
    const QString manifest = dir.filePath(QStringLiteral("分发.xml"));
    // Any failing step returns an empty path, which the caller's ASSERT_FALSE turns into a test
    // failure.
    if (!info.SaveToFile(manifest)
        || !WriteFile(dir.filePath(QStringLiteral("分发.rar")), QByteArrayLiteral("Rar!\x1a\x07\x00 the archive")))
        return {};
    return TPackageHelper::JoinManifest(manifest) ? dir.filePath(QStringLiteral("分发.rar")) : QString();
}

// Four bytes of length, then the manifest's bytes, then what follows.
QByteArray headed(const QByteArray &manifest, quint32 length, const QByteArray &rest = "Rar!")
{
    // The length is passed apart from the manifest so a case can claim a wrong one.
    uchar header[4];
    // Written little-endian whatever the host order, so headed(m, 9) starts with the bytes 09 00
    // 00 00.
    qToLittleEndian<quint32>(length, header);
    return QByteArray(reinterpret_cast<const char *>(header), 4) + manifest + rest;
}

} // namespace

TEST(CliManifest, PrintsTheSeventeenValuesInTheManifestsOrder)
{
    QTemporaryDir dir;
    TPackageInfo info;
    info.SetOrgName(QStringLiteral("中共青石县委员会"));
    info.SetOrgCode(QStringLiteral("001"));
    info.SetDataType(QStringLiteral("信息体系结构"));
    // Table names are printed joined with +, as TableNames=OS_TABLE+OS_FIELD.
    info.SetTables({QStringLiteral("OS_TABLE"), QStringLiteral("OS_FIELD")});
    info.SetSendDate(QStringLiteral("2026.12.13"));
    info.SetLookupString(QStringLiteral("A01|B01"));
    // Values a predecessor's package may bring; none may break or hide in a line.
    info.SetValue(TPackageInfo::PartyMemberNameItem, QStringLiteral("张\t三\n李四"));
    info.SetValue(TPackageInfo::NativeItem, QStringLiteral("C:\\乡\x01"));
    info.SetValue(TPackageInfo::RelationIdItem, QStringLiteral("a=b & <c>"));
    const QString package = writePackage(dir, info);
    ASSERT_FALSE(package.isEmpty());
    const QByteArray before = ReadFile(package);

    const QStringList arguments = {QStringLiteral("manifest"), package};
    const CliOutcome o = RunCli(arguments);
    ASSERT_EQ(o.exitCode, 0) << Describe(arguments, o);
    EXPECT_TRUE(o.err.isEmpty()) << Describe(arguments, o);
    // Each value prints as Name=value in the manifest's order, empty ones included. The tab and
    // newline print as \t and \n, the backslash is doubled, and the control byte shows as \x01.
    // The characters =, & and <> in relationid pass unchanged.
    const QStringList expected = {
        QStringLiteral("OrgName=中共青石县委员会"),
        QStringLiteral("OrgCode=001"),
        QStringLiteral("DataType=信息体系结构"),
        QStringLiteral("TableNames=OS_TABLE+OS_FIELD"),
        QStringLiteral("SendDate=2026.12.13"),
        QStringLiteral("ReportPeriod="),
        QStringLiteral("ItemCount="),
        QStringLiteral("LookupString=A01|B01"),
        QStringLiteral("PartyMemberId="),
        QStringLiteral("PartyMemberName=张\\t三\\n李四"),
        QStringLiteral("PartyMemberType="),
        QStringLiteral("TransferDate="),
        QStringLiteral("Sex="),
        QStringLiteral("Born="),
        QStringLiteral("Native=C:\\\\乡\\x01"),
        QStringLiteral("Nation="),
        QStringLiteral("relationid=a=b & <c>"),
    };
    // The output must match exactly, with a newline after the last line too.
    EXPECT_EQ(o.out, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // Only read: the package is as it was and nothing was left beside it.
    EXPECT_EQ(ReadFile(package), before);
    // QDir::Hidden also lists dot-files, so a hidden leftover beside the package would fail this
    // check as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("分发.rar")});
}

TEST(CliManifest, RefusesWhatIsNoManifestHeadedPackage)
{
    QTemporaryDir dir;
    // A default manifest saved to disk gives the exact bytes of a well-formed seventeen-value file
    // to cut from.
    TPackageInfo sixteen;
    const QString shortManifest = dir.filePath(QStringLiteral("short.xml"));
    ASSERT_TRUE(sixteen.SaveToFile(shortManifest));
    // Drop the last child: a manifest of sixteen values.
    QByteArray sixteenValues = ReadFile(shortManifest);
    sixteenValues.replace("  <relationid/>\r\n", "");

    // Empty bytes write no file, so the path is missing. The two bytes \x01\x00 are fewer than the
    // four-byte length. A length of 1000 runs past the end. The XML case gives the true length 9
    // of 'not xml <'.
    const struct
    {
        const char *label;
        QByteArray bytes; // empty: no file at all
        std::initializer_list<const char *> err;
    } cases[] = {
        {"no such file", {}, {"no such readable file"}},
        {"shorter than its length", "\x01\x00", {"无效的数据包！"}},
        {"a length past the end", headed("<Root/>", 1000), {"无效的数据包！"}},
        {"a manifest that is no XML", headed("not xml <", 9), {"错误：", "无效的数据包！"}},
        {"a manifest of sixteen values", headed(sixteenValues, quint32(sixteenValues.size())),
         {"错误：清单只有16项，应有17项", "无效的数据包！"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own file, package1.rar to package5.rar, so no earlier case's file is
        // read by a later one.
        const QString path = dir.filePath(QStringLiteral("package%1.rar").arg(++n));
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(WriteFile(path, c.bytes));
        }
        const QStringList arguments = {QStringLiteral("manifest"), path};
        const CliOutcome o = RunCli(arguments);
        EXPECT_EQ(o.exitCode, 1) << Describe(arguments, o);
        // A refused package prints nothing on standard output; its messages appear only on
        // standard error.
        EXPECT_TRUE(o.out.isEmpty()) << Describe(arguments, o);
        for (const char *part : c.err)
            EXPECT_TRUE(o.err.contains(QString::fromUtf8(part))) << part << "\n" << Describe(arguments, o);
    }
}
