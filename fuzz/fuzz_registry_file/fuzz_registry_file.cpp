// Feeds arbitrary bytes to the registry file reader, as if an administrator had written the
// file, and asks it what the programs ask; then splits the same bytes as a command line. Neither
// may crash, and a malformed file must answer nothing at all.
#include "common/CommandLine.h"
#include "common/Registry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const Registry::Hive hive = Registry::Hive::parse(bytes);
    const QString root = QStringLiteral("HKEY_LOCAL_MACHINE");
    const QString key = QStringLiteral("SOFTWARE\\basesoft\\KingbaseES\\6.1");
    const bool exists = hive.keyExists(root, key);
    const auto home = hive.value(root, key, QStringLiteral("home"));
    if (hive.isEmpty() && (exists || home))
        std::abort();
    (void)SplitCommandLine(QString::fromUtf8(bytes));
    return 0;
}
