// Feeds arbitrary bytes to the package reader as an index file and, where the index names an
// organisation folder, as that organisation's data file; then walks everything a receiving
// window would read. The reader must neither crash nor leave the package folder.
#include "packages/format/datafile/QryXml.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
}

void walkTables(TQryXml &xml)
{
    for (int t = 0; t < xml.TableCount() && t < 64; ++t) {
        if (!xml.OpenTable(xml.TableName(t)))
            continue;
        for (xml.First(); !xml.Eof(); xml.Next())
            for (int f = 0; f < xml.FieldCount(); ++f)
                (void)xml.Fields(f)->AsString();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir work;
    const QString package = work.path() + QStringLiteral("/pkg/");
    QDir(package).removeRecursively();
    QDir().mkpath(package);
    writeFile(package + QStringLiteral("info.xml"), data, size);

    TQryXml xml(false);
    if (!xml.Open(package))
        return 0;
    (void)xml.PackageOrgCode();
    (void)xml.GetInfo(QStringLiteral("outtype"));
    for (int i = 0; i < xml.OrgCount() && i < 64; ++i) {
        xml.SetOrgIndex(i);
        (void)xml.OrgName();
        const QString folder = xml.OrgFolder();
        if (folder.isEmpty())
            continue;
        // Whatever the codes say, the data file lies inside the package folder.
        if (!QDir::cleanPath(folder).startsWith(QDir::cleanPath(package)))
            abort();
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("data.xml"), data, size);
        if (xml.OpenOrg(QStringLiteral("data.xml")))
            walkTables(xml);
    }
    walkTables(xml);
    return 0;
}
