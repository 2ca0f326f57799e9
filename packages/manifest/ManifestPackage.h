#pragma once

#include "common/CommandLine.h"
#include "packages/format/datafile/PackageInfo.h"

#include <QString>
#include <QStringList>

#include <memory>

class IProgressSink;
class QTemporaryDir;

// Manifest-headed packages (".rar"): a 32-bit length, the manifest (TPackageInfo) and an archive
// made by the archiver "qzv.qzv" (ZIP with AES-256 under the archive password). The information-set
// distribution and the predecessor system's packages travel in this shape.
//
// Reading:
//     TReceivedPackage package;
//     if (!package.Open(path)) -> "无效的数据包！" (package.ErrorText() says why)
//     package.Info().DataType() ...                      // check the kind before unpacking
//     if (!package.Unpack(archiver, &progress)) -> "接收失败！" (package.ErrorText() says why)
//     package.TableFile(QStringLiteral("OS_TABLE"))      // the unpacked record-set file
// The unpacked files live in a fresh private working folder that goes with the object.
//
// Writing:
//     TPackageInfo info; ... info.SetTables(tables);
//     WriteManifestPackage(PackageFilePath(chosen), info, folderOfXmlFiles, archiver, &progress, &error)
// packs every ".xml" file of the folder under a fresh name beside the target, joins the manifest
// and only then renames the result over the target: a failure at any step leaves an existing
// target as it was.

// The archiver and how it is run. The program is "qzv.qzv" found beside the running program or on
// PATH; tests and tools may name it by its full path. The password goes to the archiver through
// its environment, never on its command line (packages/format/archive/ArchiverCommandLine.h).
struct TManifestArchiver
{
    QString program = QStringLiteral("qzv.qzv");
    QString password;      // empty: ArchivePassword() of the run's settings file
    ProgramLimits limits;  // time-out; limits.progress is set by the operations themselves

    QString EffectivePassword() const;
};

// What the messages of the receiving windows say.
inline QString InvalidPackageText() { return QStringLiteral("无效的数据包！"); }
inline QString ReceiveFailedText() { return QStringLiteral("接收失败！"); }

// The file a chosen name stands for: a trailing ".rar" (any case) stays, anything else gets
// ".rar" appended; only that trailing ".rar" is ever taken off a name ("a.rar.old" -> "a.rar.old.rar").
QString PackageFilePath(const QString &chosenPath);
// The chosen name without its trailing ".rar" (the name shown in the windows).
QString PackageBaseName(const QString &chosenPath);

class TReceivedPackage
{
public:
    TReceivedPackage();
    ~TReceivedPackage();
    TReceivedPackage(const TReceivedPackage &) = delete;
    TReceivedPackage &operator=(const TReceivedPackage &) = delete;

    // Reads the manifest of the package. False (and ErrorText) when the file is missing, too
    // short, or its manifest is not readable; nothing is unpacked here.
    bool Open(const QString &packagePath);
    QString Path() const { return m_path; }
    const TPackageInfo &Info() const { return m_info; }

    // Unpacks the archive part into a fresh private working folder: the archive part is cut out
    // into that folder and the archiver extracts it there. Succeeds only when the archiver exited
    // with code 0 and every table of the manifest's table list has its file T + ".xml"; a table
    // name that is not a plain identifier is refused (it would name a path). On failure the
    // working folder is gone, ErrorText says why, and the caller shows "接收失败！".
    // The sink (may be null) sees the archiver's run and may cancel it.
    bool Unpack(const TManifestArchiver &archiver, IProgressSink *progress);

    // The unpacked file of a table of the list (matched without regard to case); empty before a
    // successful Unpack or for a table that is not there.
    QString TableFile(const QString &table) const;
    // The folder the files were unpacked into; empty before a successful Unpack.
    QString Folder() const;

    QString ErrorText() const { return m_error; }

private:
    bool fail(const QString &text);

    QString m_path;
    TPackageInfo m_info;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_dataFolder;
    QString m_error;
};

// Packs every ".xml" file of dataFolder (the files are taken away by the archiver), joins the
// manifest and replaces targetPath (give it through PackageFilePath). Works in a fresh private
// folder beside the target, so the final step is one rename on the same file system. False with
// error text when the archiver cannot be started or fails, when no archive appears, or when the
// manifest cannot be written or joined; the target is then untouched.
bool WriteManifestPackage(const QString &targetPath, TPackageInfo &info, const QString &dataFolder,
                          const TManifestArchiver &archiver, IProgressSink *progress,
                          QString *errorText);
