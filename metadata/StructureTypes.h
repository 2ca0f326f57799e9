#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The enumerations of the metadata tables. Their value names are stored as text in OS_TABLE and
// OS_FIELD, so the names below are part of the stored format and must never change.

// Who defined a set or item: the nationally issued standard, this organisation, or a superior
// organisation that distributed it. A stored text naming none of them gives a value outside the
// three (see OwnerTypeFromName), which matches none of them anywhere.
enum TOwnerType : int { otZZB = 0, otSelf = 1, otSuper = 2 };

// The type of an information item. Dates and booleans are kept as text of the item's size.
enum TDBFieldType : int { dbftString = 0, dbftInt = 1, dbftDate = 2, dbftBool = 3, dbftDouble = 4 };

// Joins between sets are always left joins in memory, whatever OS_TABLELINK says.
enum TLinkType : int { ltLeftJoin = 0 };

inline constexpr auto UndefinedOwnerType = static_cast<TOwnerType>(-1);
inline constexpr auto UndefinedFieldType = static_cast<TDBFieldType>(-1);

// Names match without regard to case; an unknown or empty name gives the undefined value.
TOwnerType OwnerTypeFromName(const QString &name);
TDBFieldType FieldTypeFromName(const QString &name);
// Empty for an undefined value.
QString OwnerTypeName(TOwnerType value);
QString FieldTypeName(TDBFieldType value);

// "otSelf" as the editors and the exports test it: an undefined value is never otSelf.
inline bool IsSelfDefined(TOwnerType value) { return value == otSelf; }

// A flag column as the metadata tables hold it: 0 or 1, or the boolean texts true/false (t/f,
// as a boolean column reads). Anything else, empty included, is no flag at all.
std::optional<bool> ParseFlag(const QVariant &value);

// Case-insensitive key used by every look-up of table and column names.
inline QString NameKey(const QString &name) { return name.toUpper(); }
inline bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
