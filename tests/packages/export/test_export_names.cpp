/*
 * Checks the pure naming helpers of ExportNames without a database. It covers which characters an
 * organisation name loses in a file name, how a package base name joins the name, code, mode
 * caption and timestamp, and which organisation codes may serve as folder names.
 */
#include "packages/export/ExportNames.h"

#include <gtest/gtest.h>

TEST(ExportNames, OrganisationNamesLoseWhatAFileNameCannotHold)
{
    struct Case
    {
        QString name;
        QString safe;
    };
    const Case cases[] = {
        {QStringLiteral("青石县第一中学党支部"), QStringLiteral("青石县第一中学党支部")},
        {QStringLiteral("A/B\\C:D*E?F\"G<H>I|J"), QStringLiteral("ABCDEFGHIJ")},
        {QStringLiteral("x") + QChar(u'\0') + QStringLiteral("y"), QStringLiteral("xy")},
        {QStringLiteral("../上级"), QStringLiteral("..上级")},
        {QStringLiteral("  空格 保留 "), QStringLiteral("  空格 保留 ")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExportNames::SafeFileNamePart(c.name), c.safe) << c.name.toStdString();
}

TEST(ExportNames, PackageNameHasOrganisationCodeKindAndTime)
{
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    // The slash in the name is dropped, and the time is written as yyyyMMdd_HHmmss, so 03:04:05 on
    // 2 January 2026 becomes 20260102_030405.
    EXPECT_EQ(ExportNames::PackageBaseName(QStringLiteral("城关/镇"), QStringLiteral("001.001"), u'0', when),
              QStringLiteral("城关镇_001.001_信息上报20260102_030405"));
    EXPECT_EQ(ExportNames::PackageBaseName(QStringLiteral("a"), QStringLiteral("001"), u'1', when),
              QStringLiteral("a_001_信息返还20260102_030405"));
    EXPECT_EQ(ExportNames::PackageBaseName(QStringLiteral("a"), QStringLiteral("001"), u'2', when),
              QStringLiteral("a_001_整建制转出20260102_030405"));
    // Mode 5 has no caption and is not a full-package mode, which the refusal test relies on.
    EXPECT_TRUE(ExportNames::ModeCaption(u'5').isEmpty());
    EXPECT_FALSE(ExportNames::IsFullPackageMode(u'5'));
}

TEST(ExportNames, CodesThatWouldLeaveTheFolderAreNotFileSafe)
{
    EXPECT_TRUE(ExportNames::IsFileSafeCode(QStringLiteral("001.002")));
    // The empty code, both dot names, either separator and an embedded NUL are all refused, while
    // a plain dotted code passes.
    for (const QString &code : QStringList{QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("001/002"),
                                QStringLiteral("001\\002"), QString(QStringLiteral("0") + QChar(u'\0'))})
        EXPECT_FALSE(ExportNames::IsFileSafeCode(code)) << code.toStdString();
}
