/*
 * Converts the metadata enumerations to and from the text stored in OS_TABLE and OS_FIELD, and
 * reads flag columns. Each enumeration's names sit in an array whose index is the enum value, so
 * one pair of helpers serves both enumerations and the array order must follow the enum.
 */
#include "metadata/StructureTypes.h"

#include <array>

namespace {

constexpr std::array<const char *, 3> OwnerTypeNames{"otZZB", "otSelf", "otSuper"};
constexpr std::array<const char *, 5> FieldTypeNames{"dbftString", "dbftInt", "dbftDate",
                                                     "dbftBool", "dbftDouble"};

// Trims and compares without case, so " otself " gives 1 (otSelf); no match gives -1, which the
// callers cast to the undefined value.
template <std::size_t N>
int IndexOfName(const std::array<const char *, N> &names, const QString &name)
{
    const QString trimmed = name.trimmed();
    for (std::size_t i = 0; i < N; ++i) {
        if (trimmed.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

template <std::size_t N>
QString NameOfIndex(const std::array<const char *, N> &names, int index)
{
    if (index < 0 || index >= static_cast<int>(N))
        return {};
    return QLatin1String(names[static_cast<std::size_t>(index)]);
}

} // namespace

TOwnerType OwnerTypeFromName(const QString &name)
{
    return static_cast<TOwnerType>(IndexOfName(OwnerTypeNames, name));
}

TDBFieldType FieldTypeFromName(const QString &name)
{
    return static_cast<TDBFieldType>(IndexOfName(FieldTypeNames, name));
}

QString OwnerTypeName(TOwnerType value)
{
    return NameOfIndex(OwnerTypeNames, static_cast<int>(value));
}

QString FieldTypeName(TDBFieldType value)
{
    return NameOfIndex(FieldTypeNames, static_cast<int>(value));
}

std::optional<bool> ParseFlag(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    // A real boolean is taken as is; any other type goes through its text, so an integer 1 reads
    // as "1".
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0)
        return true;
    if (text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0)
        return false;
    // Any other text, such as "2" or an empty string, is no flag.
    return std::nullopt;
}
