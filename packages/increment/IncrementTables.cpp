/*
 * Fixed table lists of the incremental package. ExportTables and InsertTables hand out references
 * to lists built once, on first call, while ChangeTypes and DeleteOrder build a new list on every
 * call. The three table lists hold the same 25 tables in different orders: export puts D01 and A01
 * at the heads of their groups, while insert and delete keep both for last. Nothing links the
 * lists, so a table added to one must be added to the others by hand.
 */
#include "packages/increment/IncrementTables.h"

namespace IncrementTables {

// Any table whose name begins with an upper-case A or C counts, whether listed or not, so A02 and
// C62 are member tables while D01 and DLIFE are not. The match is case-sensitive.
bool IsMemberTable(const QString &table)
{
    // These three also begin with A or C, so they must be taken out before the prefix test: C04
    // answers false here and never reaches it.
    if (table == u"A01" || table == u"C04" || table == u"C20")
        return false;
    return table.startsWith(u'A') || table.startsWith(u'C') || table == u"MFAMILY";
}

QStringList ChangeTypes()
{
    // Returned by value, so a caller may change its copy freely.
    return {QStringLiteral("org"), QStringLiteral("member"), QStringLiteral("pic"),
            QStringLiteral("life"), QStringLiteral("fee"), QStringLiteral("spfee")};
}

const QList<TLabelledTable> &ExportTables()
{
    // Built once on first use and then shared by reference for the rest of the run; the
    // initialisation of a local static is thread-safe. Only the four organisation-life tables set
    // orgLifeOnly, and every other entry takes the default false.
    static const QList<TLabelledTable> tables = {
        {QStringLiteral("D01"), QStringLiteral("组织基本信息")},
        {QStringLiteral("D03"), QStringLiteral("组织届次信息")},
        {QStringLiteral("D30"), QStringLiteral("组织班子成员信息")},
        {QStringLiteral("D05"), QStringLiteral("组织奖惩信息")},
        {QStringLiteral("D16"), QStringLiteral("单位信息")},
        {QStringLiteral("A01"), QStringLiteral("党员基本信息")},
        {QStringLiteral("A02"), QStringLiteral("职务信息")},
        {QStringLiteral("A06"), QStringLiteral("技术职务信息")},
        {QStringLiteral("A08"), QStringLiteral("学历学位信息")},
        {QStringLiteral("A14"), QStringLiteral("奖惩信息")},
        {QStringLiteral("A98"), QStringLiteral("岗位信息")},
        {QStringLiteral("C01"), QStringLiteral("申请人基本信息")},
        {QStringLiteral("C02"), QStringLiteral("党籍信息")},
        {QStringLiteral("C03"), QStringLiteral("组织关系信息")},
        {QStringLiteral("C06"), QStringLiteral("民主评议信息")},
        {QStringLiteral("C09"), QStringLiteral("流动党员信息")},
        {QStringLiteral("C12"), QStringLiteral("出国出境信息")},
        {QStringLiteral("C62"), QStringLiteral("困难党员信息")},
        {QStringLiteral("MFAMILY"), QStringLiteral("家庭成员信息")},
        {QStringLiteral("C04"), QStringLiteral("党费信息")},
        {QStringLiteral("C20"), QStringLiteral("大额党费信息")},
        {QStringLiteral("DLIFE"), QStringLiteral("组织生活信息"), true},
        {QStringLiteral("DLIFEACCESSORIES"), QStringLiteral("组织生活附件信息"), true},
        {QStringLiteral("FACTMEMBERS"), QStringLiteral("实际参与信息"), true},
        {QStringLiteral("SHOULDMEMBERS"), QStringLiteral("应参与信息"), true},
    };
    return tables;
}

const QList<TLabelledTable> &InsertTables()
{
    // Same tables and labels as the export list, but with orgLifeOnly left false throughout. D01
    // and then A01 are moved to the end, after every table that follows them in the export.
    static const QList<TLabelledTable> tables = {
        {QStringLiteral("D03"), QStringLiteral("组织届次信息")},
        {QStringLiteral("D30"), QStringLiteral("组织班子成员信息")},
        {QStringLiteral("D05"), QStringLiteral("组织奖惩信息")},
        {QStringLiteral("D16"), QStringLiteral("单位信息")},
        {QStringLiteral("A02"), QStringLiteral("职务信息")},
        {QStringLiteral("A06"), QStringLiteral("技术职务信息")},
        {QStringLiteral("A08"), QStringLiteral("学历学位信息")},
        {QStringLiteral("A14"), QStringLiteral("奖惩信息")},
        {QStringLiteral("A98"), QStringLiteral("岗位信息")},
        {QStringLiteral("C01"), QStringLiteral("申请人基本信息")},
        {QStringLiteral("C02"), QStringLiteral("党籍信息")},
        {QStringLiteral("C03"), QStringLiteral("组织关系信息")},
        {QStringLiteral("C06"), QStringLiteral("民主评议信息")},
        {QStringLiteral("C09"), QStringLiteral("流动党员信息")},
        {QStringLiteral("C12"), QStringLiteral("出国出境信息")},
        {QStringLiteral("C62"), QStringLiteral("困难党员信息")},
        {QStringLiteral("MFAMILY"), QStringLiteral("家庭成员信息")},
        {QStringLiteral("C04"), QStringLiteral("党费信息")},
        {QStringLiteral("C20"), QStringLiteral("大额党费信息")},
        {QStringLiteral("DLIFE"), QStringLiteral("组织生活信息")},
        {QStringLiteral("DLIFEACCESSORIES"), QStringLiteral("组织生活附件信息")},
        {QStringLiteral("FACTMEMBERS"), QStringLiteral("实际参与信息")},
        {QStringLiteral("SHOULDMEMBERS"), QStringLiteral("应参与信息")},
        {QStringLiteral("D01"), QStringLiteral("组织基本信息")},
        {QStringLiteral("A01"), QStringLiteral("党员基本信息")},
    };
    return tables;
}

QStringList DeleteOrder()
{
    // Matches the insert order except for DLIFE, which comes after DLIFEACCESSORIES, FACTMEMBERS
    // and SHOULDMEMBERS here but before them in the insert order. D01 and A01 close both lists.
    return {QStringLiteral("D03"), QStringLiteral("D30"), QStringLiteral("D05"), QStringLiteral("D16"),
            QStringLiteral("A02"), QStringLiteral("A06"), QStringLiteral("A08"), QStringLiteral("A14"),
            QStringLiteral("A98"), QStringLiteral("C01"), QStringLiteral("C02"), QStringLiteral("C03"),
            QStringLiteral("C06"), QStringLiteral("C09"), QStringLiteral("C12"), QStringLiteral("C62"),
            QStringLiteral("MFAMILY"), QStringLiteral("C04"), QStringLiteral("C20"),
            QStringLiteral("DLIFEACCESSORIES"), QStringLiteral("FACTMEMBERS"),
            QStringLiteral("SHOULDMEMBERS"), QStringLiteral("DLIFE"), QStringLiteral("D01"),
            QStringLiteral("A01")};
}

} // namespace IncrementTables
