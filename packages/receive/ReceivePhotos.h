#pragma once

#include <QString>
#include <QStringList>

// Brings the photos of received organisations from an unpacked package into the photo root,
// after the receive has been committed. For each organisation code (well-formed, the package
// organisation or below it): the source is packageFolder/<package org>/<rest of the code as
// folders>, the target photoRoot/<code as folders>; "org.jpg" is copied to a temporary name
// beside its target and renamed over it; each of "MemberPic", "home" and "orglife" the source
// has is copied whole beside the target's folder and exchanged for it by renames, so an old
// folder is removed only when its replacement is complete. Missing sources are skipped.
// Answers the targets that could not be written (empty when all went well); nothing is written
// outside photoRoot. An empty photoRoot copies nothing.
QStringList CopyPackagePhotos(const QString &packageFolder, const QString &packageOrgCode,
                              const QStringList &orgCodes, const QString &photoRoot);
