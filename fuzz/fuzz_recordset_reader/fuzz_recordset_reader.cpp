// Record-set files arrive inside packages from other machines. Whatever the bytes, reading
// must end with a result, and what was read must write a file that reads again.
#include "packages/format/recordset/RecordSetXml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QList<RecordSetField> fields;
    QList<QList<QVariant>> rows;
    QString error;
    if (!RecordSetXml::read(bytes, fields, rows, &error)) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    if (fields.isEmpty())
        return 0; // nothing to write: a set without columns cannot be saved
    const QByteArray written = RecordSetXml::toBytes(fields, rows);
    QList<RecordSetField> againFields;
    QList<QList<QVariant>> againRows;
    if (!RecordSetXml::read(written, againFields, againRows, &error) || againFields.size() != fields.size()
        || againRows.size() != rows.size())
        std::abort();
    return 0;
}
