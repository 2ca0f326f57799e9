#pragma once

#include <QString>
#include <QVariant>

// The text a column value takes in a package data file: the value's own string form, as the
// receiving side turns it back into an SQL literal. NULL becomes the empty string (the file
// cannot tell the two apart); dates and times use the ISO forms every SQL dialect accepts.
QString FieldText(const QVariant &value);
