/*
 * Holds the seventeen manifest values in a fixed-position array and reads and writes them as XML.
 * SaveToFile writes one element per position under Root, named from kItemNames. LoadFromBytes
 * assigns the element children back by position and splits TableNames into the table list, and
 * LoadFromFile reads a file's bytes into it. Failures go through fail, which shows the reason on
 * the prompter when one is set.
 */
#include "packages/format/datafile/PackageInfo.h"

#include "common/Prompter.h"
#include "packages/format/datafile/XmlLayout.h"

#include <QFile>

namespace {

// Indexed by the Item enum, so this order must match the enum; it is also the element order in the
// file.
const char *const kItemNames[TPackageInfo::ItemTotal] = {
    "OrgName", "OrgCode", "DataType", "TableNames", "SendDate", "ReportPeriod", "ItemCount",
    "LookupString", "PartyMemberId", "PartyMemberName", "PartyMemberType", "TransferDate",
    "Sex", "Born", "Native", "Nation", "relationid"};

const QByteArray kDeclaredEncoding = QByteArrayLiteral("GBK");

// A manifest is a few hundred bytes; the package reader refuses the same size.
constexpr qint64 kMaxManifestBytes = qint64(64) * 1024 * 1024;

QStringList splitTables(const QString &joined)
{
    // QString::split on an empty string gives one empty entry; this returns an empty list instead.
    return joined.isEmpty() ? QStringList() : joined.split(QChar(u'+'));
}

} // namespace

TPackageInfo::TPackageInfo(IPrompter *prompter) : m_prompter(prompter) {}

QString TPackageInfo::ItemName(int position)
{
    if (position < 0 || position >= ItemTotal)
        return {};
    return QString::fromLatin1(kItemNames[position]);
}

QString TPackageInfo::Value(int position) const
{
    if (position < 0 || position >= ItemTotal)
        return {};
    return m_values[static_cast<size_t>(position)];
}

void TPackageInfo::SetValue(int position, const QString &value)
{
    if (position >= 0 && position < ItemTotal)
        m_values[static_cast<size_t>(position)] = value;
}

bool TPackageInfo::fail(const QString &reason)
{
    if (m_prompter)
        m_prompter->ShowInfo(QStringLiteral("错误：") + reason);
    return false;
}

bool TPackageInfo::SaveToFile(const QString &path)
{
    // Keeps TableNames and the table list in step when only SetTables was used.
    if (TableNames().isEmpty() && !m_tables.isEmpty())
        SetTableNames(m_tables.join(QChar(u'+')));
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Root");
    for (int i = 0; i < ItemTotal; ++i) {
        pugi::xml_node item = root.append_child(kItemNames[i]);
        const QString &value = m_values[static_cast<size_t>(i)];
        // An empty value still gets its element, written empty, so every position is present in
        // the file.
        if (!value.isEmpty())
            item.text().set(value.toUtf8().constData());
    }
    QString error;
    if (!XmlLayout::saveFile(document, kDeclaredEncoding, path, &error))
        return fail(error);
    return true;
}

bool TPackageInfo::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开文件“%1”：%2").arg(path, file.errorString()));
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxManifestBytes)
        return fail(QStringLiteral("文件“%1”过大，不是数据包清单").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("无法读取文件“%1”：%2").arg(path, file.errorString()));
    return LoadFromBytes(bytes);
}

bool TPackageInfo::LoadFromBytes(const QByteArray &bytes)
{
    pugi::xml_document document;
    QString error;
    if (!XmlLayout::parse(bytes, document, &error))
        return fail(error);
    int position = 0;
    for (const pugi::xml_node &child : document.document_element().children()) {
        // Comments and other non-element nodes do not take a position.
        if (child.type() != pugi::node_element)
            continue;
        // Elements past the seventeenth are ignored.
        if (position >= ItemTotal)
            break;
        SetValue(position, XmlLayout::text(child));
        if (position == TableNamesItem)
            m_tables = splitTables(TableNames());
        ++position;
    }
    // Fewer than seventeen elements fail, e.g. with "清单只有16项，应有17项", and the values read before
    // that are kept.
    if (position < ItemTotal)
        return fail(QStringLiteral("清单只有%1项，应有%2项").arg(position).arg(int(ItemTotal)));
    return true;
}
