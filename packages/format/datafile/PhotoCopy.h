#pragma once

#include <QString>

// Copies what the web application's photo folder holds for one organisation into its folder in
// a package: "org.jpg" and the trees "MemberPic", "home" and "orglife". Missing sources are
// skipped and copy errors are ignored: a package is written even when a photo cannot be read.
// Symbolic links in the photo folder are not followed, so nothing outside it is copied.
void CopyOrgPhotos(const QString &sourceFolder, const QString &targetFolder);
