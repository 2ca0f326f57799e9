/*
 * Maps deployment-kind names to TVersionType values in both directions through one table. It also
 * keeps a stack of live TSystemInfo objects, the newest of which instance() answers.
 */
#include "common/uSystemInfo.h"

#include "common/uPublic.h"

#include <array>

namespace {

TSystemInfo *g_current = nullptr;

struct NamedType
{
    const char *name;
    TVersionType type;
};

constexpr std::array<NamedType, 4> kNames{{
    {"vtSingle", vtSingle},
    {"vtNetWorkClient", vtNetWorkClient},
    {"vtNetWorkServer", vtNetWorkServer},
    {"vtArea", vtArea},
}};

} // namespace

TVersionType VersionTypeFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const NamedType &n : kNames) {
        if (trimmed == QLatin1String(n.name))
            return n.type;
    }
    return vtUnknown;
}

QString VersionTypeName(TVersionType type)
{
    for (const NamedType &n : kNames) {
        if (n.type == type)
            return QLatin1String(n.name);
    }
    return QString();
}

// Each new object remembers the current one and becomes current itself, so nested objects form a
// stack.
TSystemInfo::TSystemInfo() : m_previous(g_current)
{
    g_current = this;
}

TSystemInfo::~TSystemInfo()
{
    // Only the current object restores its predecessor; destroying an older one leaves the pointer
    // unchanged.
    if (g_current == this)
        g_current = m_previous;
}

TSystemInfo *TSystemInfo::instance()
{
    return g_current;
}

void TSystemInfo::TakeSettings(const TDatabaseConfig &config)
{
    // Unlike the numbers, the kind is always replaced: an empty text gives vtUnknown.
    VersionType = VersionTypeFromText(config.VersionTypeText.trimmed());
    Fetch = config.Fetch.value_or(Fetch);
    ChangeDegree = config.ChangeDegree.value_or(ChangeDegree);
    InitRecordCount = config.InitRecordCount.value_or(InitRecordCount);
}
