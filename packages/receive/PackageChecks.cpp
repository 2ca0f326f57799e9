/*
 * Checks a chosen package before any data changes and returns the first refusal message it finds,
 * or an empty string when everything passes, so callers chain the checks by testing for empty.
 * PackageCheckMessage tests type-dependent preconditions against the work folder, the login
 * organisation and the database. PackageContentMessage walks the reader's organisations, tables
 * and columns. SkippedColumns lists package columns the live tables lack. IsWellFormedOrgCode and
 * IsInSubtree are the building blocks shared with the photo copy, and walking the package moves
 * the reader's current organisation and table as a side effect.
 */
#include "packages/receive/PackageChecks.h"

#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "packages/format/datafile/QryXml.h"
#include "packages/receive/ChosenPackage.h"
#include "upkeep/BusinessTables.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>

bool IsWellFormedOrgCode(const QString &code)
{
    // The pattern is anchored and accepts one or more three-character letter-or-digit groups
    // joined by single dots: "001.0a2" matches, but "001.", "01" and "001..002" do not. No '%',
    // '_', '/' or space can pass.
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z]{3}(\\.[0-9A-Za-z]{3})*$"));
    return pattern.match(code).hasMatch();
}

bool IsInSubtree(const QString &code, const QString &top)
{
    // The appended dot stops a sibling with a longer part from matching: top "001.001" accepts
    // "001.001" and "001.001.002" but not "001.0012".
    return code == top || code.startsWith(top + QLatin1Char('.'));
}

QString PackageCheckMessage(const TChosenPackage &package, const QSqlDatabase &db,
                            const QString &loginOrgCode)
{
    const QString &type = package.Type;
    const QString &org = package.OrgCode;
    // A collection package (type "9") skips every check here and always gets an empty message.
    if (type == QLatin1String("9"))
        return {};
    if (type == QLatin1String("2"))
        return QStringLiteral("您所选择的是整建制转出包，无法在此进行信息接收！");
    // The folder must be a sub-folder of the working folder itself, whatever the code says.
    const bool orgFolder = !org.isEmpty() && !org.contains(QLatin1Char('/')) && org != QLatin1String("..")
        && org != QLatin1String(".") && QFileInfo(package.WorkFolder() + org).isDir();
    // Every type except "5" needs the organisation folder. Rejecting an empty name, '/', "." and
    // ".." matters because the code is appended straight onto WorkFolder().
    if (type != QLatin1String("5") && !orgFolder)
        return QStringLiteral("缺少文件夹：您选择的文件相同路径下必须存在【") + org + QStringLiteral("】文件夹。");
    if (type == QLatin1String("0") && loginOrgCode.isEmpty())
        return QStringLiteral("空库无法接收上报信息,必须有该上报单位的上级组织才可以接收");
    // The parent is the package code without its last ".xxx" part: "001.002.003" looks up
    // "001.002". A one-part code such as "001" yields an empty parent, because the length is
    // clamped at zero. Only rows with useful=0 count.
    if (type == QLatin1String("0")
        && !Sql::AnyRow(db, QStringLiteral("select * from D01 where D0107 = :PARENT and useful=0 "),
                        {{QStringLiteral("PARENT"), Sql::Text(org.left(std::max<qsizetype>(0, org.size() - 4)))}}))
        return QStringLiteral("库中不存在该组织的上级组织，不能进行接收");
    // A return (type "1") needs an empty database, judged by the login organisation being empty.
    if (type == QLatin1String("1") && !loginOrgCode.isEmpty())
        return QStringLiteral("接收返还信息时，必须为空库。");
    // An incremental package must carry a version and lie in the login organisation's subtree, and
    // its version must equal the stored IVERSION for that organisation.
    if (type == QLatin1String("5")) {
        if (package.Version.isEmpty())
            return QStringLiteral("当前数据包版本不正确，请用最新的数据包");
        // "Begins with" as a subtree: 001.0012 does not begin the way 001.001 does.
        if (!loginOrgCode.isEmpty() && !IsInSubtree(org, loginOrgCode))
            return QStringLiteral("党组织编码不匹配。");
        TAdoQuery stored = Sql::Open(db, QStringLiteral("select * from INCREMENTVERSION where D0107 = :ORG"),
                                     {{QStringLiteral("ORG"), Sql::Text(org)}});
        bool numeric = false;
        const int version = package.Version.toInt(&numeric);
        stored.first();
        // No stored row, a null IVERSION or a non-numeric version all give the same refusal. For
        // example, stored 7 with package "7" passes, while "8" or "7a" fails.
        if (stored.eof() || !numeric || stored.value(QStringLiteral("IVERSION")).isNull()
            || stored.value(QStringLiteral("IVERSION")).toInt() != version)
            return QStringLiteral("上报增量数据包与库中数据版本不一致,请进行全库上报接收。");
    }
    return {};
}

namespace {

// True only when the whole text converts to an int, so a value beyond int's range is not a whole
// number here.
bool IsWholeNumber(const QString &text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

} // namespace

QString PackageContentMessage(const TChosenPackage &package, const QSqlDatabase &db)
{
    TQryXml *reader = package.Reader();
    // Without a reader there is nothing to inspect, so the content check passes.
    if (!reader)
        return {};
    const QString &org = package.OrgCode;
    // The package code is checked first because it later serves as a folder name and as the prefix
    // of LIKE deletes.
    if (!IsWellFormedOrgCode(org))
        return QStringLiteral("数据包的党组织编码【") + org + QStringLiteral("】格式不正确，不能接收。");
    if (!package.Version.isEmpty() && !IsWholeNumber(package.Version))
        return QStringLiteral("数据包的版本号【") + package.Version + QStringLiteral("】不是数字，不能接收。");
    // Every organisation entry must be well formed and inside the package organisation's subtree,
    // so a package for "001.002" cannot carry rows for "001.003".
    for (int i = 0; i < reader->OrgCount(); ++i) {
        reader->SetOrgIndex(i);
        const QString code = reader->OrgCode();
        if (!IsWellFormedOrgCode(code))
            return QStringLiteral("数据包中的党组织编码【") + code + QStringLiteral("】格式不正确，不能接收。");
        if (!IsInSubtree(code, org))
            return QStringLiteral("数据包中的党组织【") + code + QStringLiteral("】不在【") + org
                + QStringLiteral("】之下，不能接收。");
    }
    // Live business table names are upper-cased so that package table names compare without regard
    // to case.
    QStringList business;
    for (const QString &name : BusinessTableNames(db, {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}))
        business << name.toUpper();
    QStringList seen;
    for (int t = 0; t < reader->TableCount(); ++t) {
        const QString table = reader->TableName(t).trimmed();
        // A table must be a plain identifier and a known business table before it is opened,
        // because its name later reaches SQL text.
        if (!Sql::IsPlainIdentifier(table) || !business.contains(table.toUpper()))
            return QStringLiteral("数据包中的表【") + table + QStringLiteral("】不是本系统的业务表，不能接收。");
        if (seen.contains(table.toUpper()))
            return QStringLiteral("数据包中的表【") + table + QStringLiteral("】出现了两次，不能接收。");
        seen << table.toUpper();
        // OpenTable gets the name exactly as the reader lists it; the trimmed copy serves only the
        // comparisons and the messages.
        if (!reader->OpenTable(reader->TableName(t)))
            return QStringLiteral("数据包中的表【") + table + QStringLiteral("】无法读取，不能接收。");
        for (int f = 0; f < reader->FieldCount(); ++f) {
            const QString column = reader->Fields(f)->Name();
            // Column names need only be plain identifiers. Columns the live table lacks pass this
            // check, and SkippedColumns reports them.
            if (!Sql::IsPlainIdentifier(column.trimmed()))
                return QStringLiteral("数据包中表【") + table + QStringLiteral("】的列名【") + column
                    + QStringLiteral("】不正确，不能接收。");
        }
    }
    return {};
}

QStringList SkippedColumns(const TChosenPackage &package, const QSqlDatabase &db)
{
    QStringList skipped;
    TQryXml *reader = package.Reader();
    if (!reader)
        return skipped;
    for (int t = 0; t < reader->TableCount(); ++t) {
        const QString table = reader->TableName(t).trimmed();
        // Tables that fail the identifier test or cannot be opened are passed over, so the list
        // covers only the readable tables.
        if (!Sql::IsPlainIdentifier(table) || !reader->OpenTable(reader->TableName(t)))
            continue;
        // "WHERE 1 = 2" returns no rows but still yields the live column list. The table name
        // reaches this text only after the plain-identifier test above.
        const QSqlRecord live = Sql::Open(db, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 2")).record();
        for (int f = 0; f < reader->FieldCount(); ++f) {
            const QString column = reader->Fields(f)->Name().trimmed();
            if (live.indexOf(column) < 0)
                skipped << table + QLatin1Char('.') + column;
        }
    }
    return skipped;
}
