#pragma once

#include <QString>

// Organisation codes are dotted paths (001.002.003); on disk each level is a folder.
namespace OrgPaths {

// The code with every "." turned into a folder separator: 001.002 -> 001/002.
QString codeToPath(const QString &code);

// Folder of an organisation's data file inside a package (every part ends in "/"):
//   code == packageOrgCode : packageFolder + packageOrgCode + "/"
//   otherwise              : packageFolder + packageOrgCode + "/" + (code without its first
//                            length(packageOrgCode) + 1 characters, dots as separators) + "/"
// The package organisation's code is used as one folder name, so a code that would leave the
// package folder (".", "..", a separator, a NUL) gives an empty result; codes come from packages
// received from outside. Dots in the rest of the code all become separators, so it can never
// climb out.
QString orgFolder(const QString &packageFolder, const QString &packageOrgCode,
                  const QString &code);

// Appends "/" unless the path is empty or already ends in one.
QString withTrailingSeparator(const QString &path);

} // namespace OrgPaths
