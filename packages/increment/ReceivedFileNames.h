#pragma once

#include <QString>

// Names that packages bring and that become file or folder names below the photo root: member
// identifiers, attachment codes, organisation-life record codes and organisation codes. A
// package comes from outside, so a name that could climb out of its folder is refused rather
// than cleaned: the receive then fails and nothing is written.
namespace ReceivedFileNames {

// One file or folder name: not empty, not "." or "..", no "/", "\" or NUL.
bool IsSafeName(const QString &name);

// The member's photo file name: the identifier with every "^" turned into "@", plus ".jpg".
// Empty when the identifier is no safe name.
QString MemberPhotoName(const QString &memberId);

// The organisation's folder below the photo root: every "." of the code a level. Empty when a
// level is no safe name (an empty level, ".." made of dots, a separator) or the root is empty.
QString OrgPhotoFolder(const QString &photoRoot, const QString &orgCode);

// Whether the code is the organisation's own or one of its descendants' (codes grow by ".xxx"
// a level, so "0010" is not below "001"). The same rule as Sql::BelowPattern, for codes that
// are checked before they reach the database.
bool IsInSubtree(const QString &code, const QString &orgCode);

// An organisation name as part of a file name: "/", NUL and \ : * ? " < > | are dropped.
QString OrgNameForFile(const QString &orgName);

} // namespace ReceivedFileNames
