/*
 * Parses a yes/no option value after trimming and lower-casing it, so " True " gives true, "0"
 * gives false and "maybe" gives no value.
 */
#include "apps/ledgerhall-cli/EditorOptions.h"

std::optional<bool> YesNoValue(const QString &text)
{
    const QString value = text.trimmed().toLower();
    if (value == QLatin1String("yes") || value == QLatin1String("1") || value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("no") || value == QLatin1String("0") || value == QLatin1String("false"))
        return false;
    return std::nullopt;
}
