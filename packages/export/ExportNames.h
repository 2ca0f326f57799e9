#pragma once

#include <QDateTime>
#include <QString>

// Names of the full packages: the three kinds, their captions and the package's file name.
namespace ExportNames {

// The kinds by their "outtype" character: "0" upload, "1" return, "2" transfer out.
inline constexpr char kUpload = '0';
inline constexpr char kReturn = '1';
inline constexpr char kTransferOut = '2';

// Whether the character names one of the three kinds.
bool IsFullPackageMode(QChar mode);
// "信息上报", "信息返还", "整建制转出"; empty for any other character. The window's caption and
// the type part of the package's name.
QString ModeCaption(QChar mode);

// An organisation name made fit for a file name: "/", NUL, "\", ":", "*", "?", '"', "<", ">"
// and "|" are dropped.
QString SafeFileNamePart(const QString &name);

// Whether an organisation code can stand in a file or folder name: not empty, no separator, no
// NUL and not "." or "..".
bool IsFileSafeCode(const QString &code);

// name + "_" + code + "_" + caption + time as "yyyyMMdd_hhmmss", the name made safe; the
// package is this + ".sue".
QString PackageBaseName(const QString &orgName, const QString &orgCode, QChar mode,
                        const QDateTime &when);

} // namespace ExportNames
