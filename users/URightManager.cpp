// Building the in-use selection from the custom tables.

#include "users/URightManager.h"

#include "common/DatabaseError.h"
#include "common/SqlQuery.h"

namespace {

// An order number as stored; an empty one leaves the entry's own number unset (-1), so the
// set's or item's ORDERNUM counts. A text that is no number would put entries in a wrong order
// unnoticed, so it fails the load.
int OrderNumber(const TAdoQuery &query, int column, const QString &where)
{
    const QVariant value = query.value(column);
    const QString text = value.toString().trimmed();
    if (value.isNull() || text.isEmpty())
        return -1;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok)
        throw DatabaseError(QStringLiteral("%1 的 ORDERNUM 不是整数：“%2”").arg(where, text));
    return number;
}

} // namespace

std::unique_ptr<TCustomStructure>
TRightDBManager::LoadCustomStructure(const QString &identifier,
                                     const std::shared_ptr<TOpenStructure> &model)
{
    // The operator row is not used any further, but reading it proves the table and its
    // columns are there: a database without them is not one the system may work on.
    {
        const TAdoQuery operatorRow =
            Sql::Open(m_db, QStringLiteral("select * from SYS_OPERATE where ") + QStringLiteral("userid") +
                              QStringLiteral("=:id"),
                    {{QStringLiteral("id"), identifier}});
        for (const char *column : {"UserId", "UserName", "Password", "UserLog", "OrderNum"}) {
            if (!operatorRow.hasField(QLatin1String(column)))
                throw DatabaseError(QStringLiteral("SYS_OPERATE 缺少列 %1").arg(QLatin1String(column)));
        }
    }

    auto structure = std::make_unique<TCustomStructure>(model);

    {
        TAdoQuery businesses = Sql::Open(
            m_db, QStringLiteral("select businesstype,caption,systype from os_custom_business "
                                 "ORDER BY ORDERNUM"));
        for (businesses.first(); !businesses.eof(); businesses.next()) {
            structure->AddBusiness(std::make_shared<TCustomBusiness>(
                businesses.value(0).toString().trimmed(), businesses.value(1).toString()));
        }
    }

    TAdoQuery tables = Sql::Open(m_db, QStringLiteral("select  businesstype,tablename,ordernum "
                                                     "from os_custom_table ") +
                                          QStringLiteral(" order by ordernum "));
    for (tables.first(); !tables.eof(); tables.next()) {
        const QString businessType = tables.value(0).toString().trimmed();
        const QString tableName = tables.value(1).toString().trimmed();
        const int orderNum = OrderNumber(
            tables, 2, QStringLiteral("OS_CUSTOM_TABLE（%1, %2）").arg(businessType, tableName));
        // Rows of a business the selection lacks, or of a set the model lacks, are dropped
        // together with their items.
        const std::shared_ptr<TCustomDBTable> table =
            structure->AddTableRow(businessType, tableName, orderNum);
        if (!table)
            continue;
        const std::shared_ptr<TCustomBusiness> business = table->Business();
        TAdoQuery fields = Sql::Open(
            m_db,
            QStringLiteral("select fieldname,ordernum from os_custom_field where "
                           "businesstype=:type and tablename=:table order by ordernum"),
            {{QStringLiteral("type"), business ? business->BusinessType : businessType},
             {QStringLiteral("table"), table->Table()->Name}});
        for (fields.first(); !fields.eof(); fields.next()) {
            const QString fieldName = fields.value(0).toString().trimmed();
            const int fieldOrder = OrderNumber(
                fields, 1,
                QStringLiteral("OS_CUSTOM_FIELD（%1, %2, %3）").arg(businessType, tableName, fieldName));
            structure->AddFieldRow(*table, fieldName, fieldOrder);
        }
    }
    return structure;
}
