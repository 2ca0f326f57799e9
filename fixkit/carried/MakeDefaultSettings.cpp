// Build-time tool: writes the default statistics.ini the fix-up tool carries, with the
// scrambled values made by the same scrambler the programs read them with. Then reads the file
// back through the programs' own settings reader and fails the build when any value does not
// come back as written.
//
//   fixkit-default-settings <output file>

#include "common/GbkText.h"
#include "common/Scrambler.h"
#include "common/SettingsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// The product's defaults: the local database of a single installation.
const QString kPassword = QStringLiteral("Ledger#2013");
const QString kVersionType = QStringLiteral("vtNetWorkServer");

QByteArray line(const char *key, const QByteArray &value)
{
    return QByteArray(key) + '=' + value + "\r\n";
}

QByteArray fileBytes()
{
    QByteArray text;
    text += GbkText::encode(QStringLiteral("// 1. 本地kingbase")) + "\r\n";
    text += "[ValidDataBase]\r\n";
    text += line("Provider", "MSDASQL.1");
    text += line("DRIVER", "{KingbaseES 6 ODBC driver}");
    text += line("DATABASE", "TARNBROOK");
    text += line("ServerName", "127.0.0.1");
    text += line("PORT", "54321");
    text += line("LogId", "ADMIN");
    text += line("LogPassword", ScrambleText(GbkText::encode(kPassword)));
    text += line("AutoCommit", "false");
    text += line("UserName", "ADMIN");
    text += line("VersionType", ScrambleText(GbkText::encode(kVersionType)));
    text += line("KBVersionNo", "6.1");
    // Read by no program: tells a reader where the file came from.
    text += line("Remark", GbkText::encode(QStringLiteral("修复工具默认配置")));
    return text;
}

bool readsBack(const QString &path)
{
    const TSettingsFile settings = TSettingsFile::Load(path);
    return settings.Value(TSettingKey::LogPassword) == kPassword
        && settings.Value(TSettingKey::VersionType) == kVersionType
        && settings.Value(TSettingKey::Database) == QLatin1String("TARNBROOK")
        && settings.Value(TSettingKey::Port) == QLatin1String("54321")
        && settings.Value(TSettingKey::LogId) == QLatin1String("ADMIN");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fixkit-default-settings <output file>\n");
        return 2;
    }
    const QString path = QFile::decodeName(argv[1]);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(fileBytes()) < 0 || !file.commit()) {
        std::fprintf(stderr, "fixkit-default-settings: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!readsBack(path)) {
        QFile::remove(path);
        std::fprintf(stderr, "fixkit-default-settings: the written values do not read back\n");
        return 1;
    }
    return 0;
}
