/*
 * Unpacks a chosen archive into a private work folder and reads the package's description into
 * public fields. A folder with info.txt is taken as type 9, whose first four lines give
 * organisation name, code, export time and person count. Any other folder is read through TQryXml,
 * whose outtype picks the caption and the temporary-table suffix. The reader and the work folder
 * stay owned by the package, and KeepWorkFolder keeps the folder after the package is gone.
 */
#include "packages/receive/ChosenPackage.h"

#include "common/UserPlaces.h"
#include "common/GbkText.h"
#include "common/Prompter.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/QryXml.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The lines of "info.txt" (GBK, CR LF or LF).
QStringList ReadInfoLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The whole file is decoded with GbkText and split on LF, then a trailing CR is cut from each
    // line, so CR LF and LF files give the same lines. An unreadable file gives no lines.
    QStringList lines = GbkText::decode(file.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

QString LineAt(const QStringList &lines, int index)
{
    // A missing line gives empty text, so a short info.txt leaves the later fields empty.
    return index < lines.size() ? lines.at(index).trimmed() : QString();
}

} // namespace

TChosenPackage::TChosenPackage() = default;
TChosenPackage::~TChosenPackage() = default;

QString TChosenPackage::WorkFolder() const
{
    // Ends with a slash so that file names can be appended directly; empty when there is no
    // folder.
    return m_folder ? m_folder->path() + QLatin1Char('/') : QString();
}

void TChosenPackage::KeepWorkFolder()
{
    // Turns off QTemporaryDir's auto-removal, so the folder outlives the package.
    if (m_folder)
        m_folder->setAutoRemove(false);
}

std::unique_ptr<TChosenPackage> TChosenPackage::Open(const QString &archivePath, const QString &password,
                                                     const QString &iniPath, IPrompter &prompter,
                                                     IProgressSink *progress)
{
    // Any nullptr answer destroys this package, and with it the work-folder object and the reader.
    auto package = std::unique_ptr<TChosenPackage>(new TChosenPackage);
    package->ArchivePath = archivePath;
    package->m_folder = PrivateWorkFolder();
    if (!package->m_folder) {
        prompter.ShowInfo(QStringLiteral("无法创建工作文件夹。"));
        return nullptr;
    }
    const TUnpackOutcome outcome = UnpackArchiveWithOutcome(archivePath, package->m_folder->path(), password,
                                                            prompter, progress,
                                                            TUnpackLimits::FromSettings(iniPath));
    // Only a wrong password gets a message here; every outcome other than Done ends in nullptr.
    if (outcome == TUnpackOutcome::WrongPassword)
        prompter.ShowInfo(QStringLiteral("数据包已损坏！"));
    if (outcome != TUnpackOutcome::Done)
        return nullptr;

    const QString folder = package->WorkFolder();
    const QString infoText = folder + QStringLiteral("info.txt");
    if (QFile::exists(infoText)) {
        package->InfoLines = ReadInfoLines(infoText);
        package->Type = QStringLiteral("9");
        package->Caption = QStringLiteral("采集上报");
        package->OrgName = LineAt(package->InfoLines, 0);
        package->OrgCode = LineAt(package->InfoLines, 1);
        package->OutTime = LineAt(package->InfoLines, 2);
        package->PersonCount = LineAt(package->InfoLines, 3);
        return package;
    }

    package->m_reader = std::make_unique<TQryXml>(false);
    TQryXml &reader = *package->m_reader;
    if (!reader.Open(folder)) {
        prompter.ShowInfo(reader.ErrorText());
        return nullptr;
    }
    package->Type = reader.GetInfo(QStringLiteral("outtype")).trimmed();
    // Types 0, 2 and 5 set a temporary-table suffix, upper case for 0 and lower case for 2 and 5.
    // Type 1 leaves the suffix empty, and any other type is refused.
    if (package->Type == QLatin1String("0")) {
        package->Caption = QStringLiteral("信息上报");
        package->TempSuffix = QStringLiteral("_TMP");
    } else if (package->Type == QLatin1String("1")) {
        package->Caption = QStringLiteral("信息返还");
    } else if (package->Type == QLatin1String("2")) {
        package->Caption = QStringLiteral("整建制转出");
        package->TempSuffix = QStringLiteral("_tmp");
    } else if (package->Type == QLatin1String("5")) {
        package->Caption = QStringLiteral("增量上报");
        package->TempSuffix = QStringLiteral("_tmp");
    } else {
        prompter.ShowInfo(QStringLiteral("数据包类型有误！"));
        return nullptr;
    }
    package->OrgCode = reader.GetInfo(QStringLiteral("orgcode")).trimmed();
    package->OutTime = reader.GetInfo(QStringLiteral("outtime"));
    package->OrgName = reader.GetInfo(QStringLiteral("orgname"));
    package->PersonCount = reader.GetInfo(QStringLiteral("psncount"));
    package->Version = reader.GetInfo(QStringLiteral("IVERSION")).trimmed();
    package->OutPhoto = reader.GetInfo(QStringLiteral("outphoto")).trimmed();
    return package;
}
