#pragma once

#include <QString>

namespace Sql {

// Whether a stored SQL fragment may be appended to a statement the program builds (a
// condition such as " AND $.CODE LIKE 'H%' "). Such rows can arrive with received packages, so
// the fragment must stay one part of one statement as the server reads it: quoted text only in
// plain single quotes (a doubled quote inside), and none of what would let the server read the
// text differently from this check — escape strings (E'...', or any quote glued to a word),
// dollar quotes and other "$" glued to a word, double-quoted names, backslashes — nor what
// would end the statement or hide its rest (";", "--", "/*"), an open quote, or a parenthesis
// closed that the fragment did not open. A "$" standing alone is the table's placeholder.
bool IsSoundFragment(const QString &fragment);

} // namespace Sql
