#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class IPrompter;
class IProgressSink;
class QTemporaryDir;
class TQryXml;

// A package archive unpacked into a fresh private working folder (removed with everything in it
// when the object goes) and read: its type, the values the receive window lists, and for a full
// or incremental package the index reader.
class TChosenPackage
{
public:
    TChosenPackage();
    ~TChosenPackage();
    TChosenPackage(const TChosenPackage &) = delete;
    TChosenPackage &operator=(const TChosenPackage &) = delete;

    // Unpacks and reads 'archivePath'. Null when it could not be read; the cause has been said
    // through the prompter (the unpacker's own message, the reader's error text or
    // "数据包类型有误！"). The progress sink follows the unpacking and may cancel it.
    static std::unique_ptr<TChosenPackage> Open(const QString &archivePath, const QString &password,
                                                const QString &iniPath, IPrompter &prompter,
                                                IProgressSink *progress);

    QString ArchivePath;
    QString Type;       // "0", "1", "2", "5" or "9"
    QString Caption;    // 信息上报, 信息返还, 整建制转出, 增量上报, 采集上报
    QString TempSuffix; // "_TMP", "", "_tmp"
    QString OrgCode;
    QString OrgName;
    QString OutTime;
    QString PersonCount;
    QString Version;    // IVERSION; may be empty
    QString OutPhoto;   // outphoto: "0" when the package carries no photos
    QStringList InfoLines; // the lines of "info.txt" of a collection package

    // The working folder, ending in "/".
    QString WorkFolder() const;
    // The index reader (read mode, opened on the working folder); null for type "9".
    TQryXml *Reader() const { return m_reader.get(); }

    // The working folder stays when the object goes (for tests that look into it).
    void KeepWorkFolder();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TQryXml> m_reader;
};
