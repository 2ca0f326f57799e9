// Feeds arbitrary bytes to the package reader as an organisation's data file under a fixed,
// valid index, and reads every table the index names; then the same bytes through the table
// reader at every offset where a table may start. The reader must neither crash nor hold more
// values than the file could carry.
#include "packages/format/datafile/DataFileTable.h"
#include "packages/format/datafile/QryXml.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kIndex = "<root><info><orgcode>001</orgcode></info>"
                          "<record><org orgcode=\"001\" orgname=\"n\"/></record>"
                          "<stru><t n=\"A01\"><f>A</f><f>B</f><f>C</f></t><t n=\"D01\"><f>D</f></t>"
                          "<t n=\"t\"><f>x</f></t></stru></root>";

void writeFile(const QString &path, const char *data, qsizetype size)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir work;
    static bool indexWritten = false;
    const QString package = work.path() + QStringLiteral("/pkg/");
    if (!indexWritten) {
        QDir().mkpath(package + QStringLiteral("001"));
        writeFile(package + QStringLiteral("info.xml"), kIndex.constData(), kIndex.size());
        indexWritten = true;
    }
    const char *bytes = reinterpret_cast<const char *>(data);
    writeFile(package + QStringLiteral("001/data.xml"), bytes, qsizetype(size));

    TQryXml xml(false);
    if (!xml.Open(package))
        abort();
    xml.SetOrgIndex(0);
    xml.OpenOrg(QStringLiteral("data.xml"));
    for (int t = 0; t < xml.TableCount(); ++t) {
        if (!xml.OpenTable(xml.TableName(t)))
            continue;
        for (xml.First(); !xml.Eof(); xml.Next())
            for (int f = 0; f < xml.FieldCount(); ++f)
                (void)xml.Fields(f)->AsString();
    }

    // The table reader on its own, from every '<': a table that starts anywhere holds no more
    // than the bytes after it (a value or row costs four bytes, and each takes at least four).
    QBuffer buffer;
    buffer.setData(bytes, qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    for (size_t at = 0; at < size && at < 4096; ++at) {
        if (bytes[at] != '<')
            continue;
        DataFileTable table;
        if (table.load(buffer, qint64(at), 3, nullptr)) {
            if (table.heldBytes() > qsizetype(size - at) * 2)
                abort();
            for (int r = 0; r < table.rowCount(); ++r)
                (void)table.value(r, r % 4);
        }
    }
    return 0;
}
