/*
 * Reads and writes manifest-headed packages by building command lines for the external archiver. A
 * TReceivedPackage goes through Open, which reads only the manifest, then Unpack, which copies the
 * file into a private working folder, cuts out the archive part and extracts it. TableFile is then
 * asked for each table. Every failure goes through fail, which drops the working folder and the
 * data folder, so Folder and TableFile answer empty afterwards. WriteManifestPackage packs and
 * joins inside a temporary folder beside the target, and touches the target only with its final
 * rename.
 */
#include "packages/manifest/ManifestPackage.h"

#include "common/UserPlaces.h"
#include "common/ProgressSink.h"
#include "common/SqlNames.h"
#include "packages/format/archive/ArchiverCommandLine.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PackageHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kRarExtension = u".rar"_s;

// The archiver's words, quoted as the system writes them; the password stays a bare "-hp"
// switch filled in by RunArchiver's start-up from the environment.
QString ArchiverCall(const TManifestArchiver &archiver, const QString &command)
{
    // The program name is quoted so that a path with spaces stays one word, and the trailing space
    // lets callers append their switches directly.
    return u'"' + archiver.program + u"\" "_s + command + u" -IBCK -o+ "_s;
}

QString Quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QString OutcomeText(const ProgramOutcome &outcome)
{
    switch (outcome.ending) {
    case ProgramOutcome::Ending::NotStarted:
        return u"压缩程序无法启动"_s;
    case ProgramOutcome::Ending::TimedOut:
        return u"压缩程序超时"_s;
    case ProgramOutcome::Ending::Cancelled:
        return u"操作已取消"_s;
    case ProgramOutcome::Ending::Exited:
        break;
    }
    // Only an Exited outcome falls through to here, so a failing exit code, say 3, is shown with
    // its number.
    return u"压缩程序返回错误代码 %1"_s.arg(outcome.exitCode);
}

ProgramOutcome RunWith(const TManifestArchiver &archiver, const QString &commandLine,
                       IProgressSink *progress)
{
    // The archiver is shared and const, so the sink goes into a copy of its limits for this one
    // run.
    ProgramLimits limits = archiver.limits;
    limits.progress = progress;
    return RunArchiver(commandLine, limits);
}

std::filesystem::path FsPath(const QString &path)
{
    // Goes through QFile::encodeName so that the narrow string uses the local 8-bit file-name
    // encoding.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

QString TManifestArchiver::EffectivePassword() const
{
    return password.isEmpty() ? ArchivePassword() : password;
}

QString PackageFilePath(const QString &chosenPath)
{
    return PackageBaseName(chosenPath) + kRarExtension;
}

QString PackageBaseName(const QString &chosenPath)
{
    QString base = chosenPath;
    // "x.RAR" loses its extension here, and PackageFilePath then gives "x.rar".
    if (base.endsWith(kRarExtension, Qt::CaseInsensitive))
        base.chop(kRarExtension.size());
    return base;
}

TReceivedPackage::TReceivedPackage() = default;
TReceivedPackage::~TReceivedPackage() = default;

bool TReceivedPackage::fail(const QString &text)
{
    m_error = text;
    m_work.reset();
    m_dataFolder.clear();
    return false;
}

bool TReceivedPackage::Open(const QString &packagePath)
{
    m_path = packagePath;
    // Open resets all state, so an object opened a second time keeps nothing of the previous
    // package's folder or error.
    m_info = TPackageInfo();
    m_work.reset();
    m_dataFolder.clear();
    m_error.clear();
    if (!QFileInfo(packagePath).isFile())
        return fail(u"没有找到文件包\"%1\""_s.arg(packagePath));
    if (!TPackageHelper::ReadManifest(packagePath, m_info))
        return fail(InvalidPackageText());
    return true;
}

bool TReceivedPackage::Unpack(const TManifestArchiver &archiver, IProgressSink *progress)
{
    m_error.clear();
    // Table names are checked before any file is copied, since each one becomes part of a file
    // name in TableFile.
    for (const QString &table : m_info.Tables()) {
        if (!Sql::IsPlainIdentifier(table))
            return fail(u"数据包中的表名不合法：%1"_s.arg(table));
    }
    m_work = PrivateWorkFolder();
    if (!m_work)
        return fail(u"无法建立工作文件夹"_s);

    // The archive part is cut out beside the extraction folder, inside the private folder, so
    // nothing of it is left behind whatever happens.
    const QString copyPath = m_work->filePath(u"package.rar"_s);
    if (!QFile::copy(m_path, copyPath))
        return fail(u"无法读取文件包"_s);
    QString archivePath;
    if (!TPackageHelper::ExtractArchive(copyPath, archivePath))
        return fail(InvalidPackageText());
    QFile::remove(copyPath);

    const QString folder = m_work->filePath(u"数据包"_s);
    if (!QDir().mkpath(folder))
        return fail(u"无法建立工作文件夹"_s);
    const QString commandLine = ArchiverCall(archiver, u"e"_s) + u"-ep -hp"_s
        + archiver.EffectivePassword() + u" -inul "_s + Quoted(archivePath) + u' '
        + Quoted(folder + u'/');
    const ProgramOutcome outcome = RunWith(archiver, commandLine, progress);
    // Removed before the outcome is checked, so the extracted archive part goes whether the
    // archiver succeeded or not.
    QFile::remove(archivePath);
    if (!outcome.succeeded())
        return fail(OutcomeText(outcome));

    // Set before the file check because TableFile answers empty while the data folder is empty. A
    // missing file then fails, which clears it again.
    m_dataFolder = folder;
    for (const QString &table : m_info.Tables()) {
        if (TableFile(table).isEmpty())
            return fail(u"数据包中缺少文件：%1.xml"_s.arg(table));
    }
    return true;
}

QString TReceivedPackage::Folder() const
{
    return m_dataFolder;
}

QString TReceivedPackage::TableFile(const QString &table) const
{
    if (m_dataFolder.isEmpty() || !Sql::IsPlainIdentifier(table))
        return {};
    const QDir folder(m_dataFolder);
    const QString exact = table + u".xml"_s;
    if (QFileInfo(folder.filePath(exact)).isFile())
        return folder.filePath(exact);
    // Packages made on Windows may spell a name in another case than their manifest does.
    const QStringList names = folder.entryList(QDir::Files);
    // The first name that matches without regard to case wins, in the order entryList gives.
    for (const QString &name : names) {
        if (name.compare(exact, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    }
    return {};
}

bool WriteManifestPackage(const QString &targetPath, TPackageInfo &info, const QString &dataFolder,
                          const TManifestArchiver &archiver, IProgressSink *progress,
                          QString *errorText)
{
    const auto fail = [errorText](const QString &text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    const QFileInfo target(targetPath);
    if (!QDir().mkpath(target.absolutePath()))
        return fail(u"无法建立文件夹：%1"_s.arg(target.absolutePath()));
    // Working beside the target keeps the last step a rename within one file system; the
    // fresh folder keeps a second send of the day from meeting the first one's bytes.
    QTemporaryDir work(target.absolutePath() + u"/.send-XXXXXX"_s);
    if (!work.isValid())
        return fail(u"无法建立工作文件夹：%1"_s.arg(target.absolutePath()));
    const QString base = work.filePath(u"package"_s);
    const QString archivePath = base + kRarExtension;

    const QString commandLine = ArchiverCall(archiver, u"a"_s) + u"-df -ep -hp"_s
        + archiver.EffectivePassword() + u" -inul "_s + Quoted(archivePath) + u' '
        + Quoted(QDir(dataFolder).filePath(u"*.xml"_s));
    const ProgramOutcome outcome = RunWith(archiver, commandLine, progress);
    // A program that never started gets the retry message; any other failure names the outcome.
    if (!outcome.started())
        return fail(u"压缩文件失败，请重试！"_s);
    if (!outcome.succeeded())
        return fail(u"错误："_s + OutcomeText(outcome));
    if (!QFileInfo(archivePath).isFile())
        return fail(u"错误：压缩程序没有生成文件包"_s);

    const QString manifestPath = base + u".xml"_s;
    if (!info.SaveToFile(manifestPath) || !TPackageHelper::JoinManifest(manifestPath))
        return fail(u"出现异常，执行失败！"_s);

    std::error_code ec;
    // The error_code form reports failure instead of throwing, and rename replaces an existing
    // target file.
    std::filesystem::rename(FsPath(archivePath), FsPath(target.absoluteFilePath()), ec);
    if (ec)
        return fail(u"出现异常，执行失败！"_s);
    return true;
}
