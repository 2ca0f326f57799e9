#pragma once

#include <QString>

class TPackageInfo;

// The RAR-based packages are one file: a 32-bit little-endian length N, the N bytes of the
// manifest (TPackageInfo) and then the RAR archive to the end of the file. These operations
// join and split such files.
class TPackageHelper
{
public:
    TPackageHelper() = delete;

    // The folder part and the file name without its extension: "/x/pkg.rar" -> "/x/pkg".
    static QString BaseName(const QString &path);

    // With B = BaseName(manifestPath): writes N, the manifest and the archive B + ".rar" into
    // one file that replaces B + ".rar", and deletes the manifest. The originals stay untouched
    // until the joined file is complete, so a failure loses nothing.
    static bool JoinManifest(const QString &manifestPath);

    // Copies the archive part of a package into BaseName(packagePath) + "1.rar" (its path is
    // returned in archivePath). False, and no file, when the package is shorter than 4 bytes,
    // its N runs past the end, no archive follows the manifest, or it cannot be read/written.
    static bool ExtractArchive(const QString &packagePath, QString &archivePath);

    // Reads the manifest of a package into info. False on a short or unreadable package and
    // when the manifest is not a readable manifest.
    static bool ReadManifest(const QString &packagePath, TPackageInfo &info);
};
