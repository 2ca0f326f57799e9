#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

class IPrompter;

// The manifest at the head of the RAR-based packages: an XML file (declared "GBK") whose root
// "Root" has exactly seventeen children in a fixed order. Readers take the children by
// position, not by name, so the order is the format.
class TPackageInfo
{
public:
    enum Item {
        OrgNameItem, OrgCodeItem, DataTypeItem, TableNamesItem, SendDateItem, ReportPeriodItem,
        ItemCountItem, LookupStringItem, PartyMemberIdItem, PartyMemberNameItem,
        PartyMemberTypeItem, TransferDateItem, SexItem, BornItem, NativeItem, NationItem,
        RelationIdItem, ItemTotal
    };

    // Failures of SaveToFile and LoadFromFile are shown through the prompter ("错误：" and the
    // reason); without one they are only reported by the result.
    explicit TPackageInfo(IPrompter *prompter = nullptr);

    // The element name of each position.
    static QString ItemName(int position);

    QString Value(int position) const;
    void SetValue(int position, const QString &value);

    QString OrgName() const { return Value(OrgNameItem); }
    QString OrgCode() const { return Value(OrgCodeItem); }
    QString DataType() const { return Value(DataTypeItem); }
    QString TableNames() const { return Value(TableNamesItem); }
    QString SendDate() const { return Value(SendDateItem); }
    QString ReportPeriod() const { return Value(ReportPeriodItem); }
    QString ItemCount() const { return Value(ItemCountItem); }
    QString LookupString() const { return Value(LookupStringItem); }
    QString PartyMemberId() const { return Value(PartyMemberIdItem); }
    QString PartyMemberName() const { return Value(PartyMemberNameItem); }
    QString PartyMemberType() const { return Value(PartyMemberTypeItem); }
    QString TransferDate() const { return Value(TransferDateItem); }
    QString Sex() const { return Value(SexItem); }
    QString Born() const { return Value(BornItem); }
    QString Native() const { return Value(NativeItem); }
    QString Nation() const { return Value(NationItem); }
    QString RelationId() const { return Value(RelationIdItem); }
    const QStringList &Tables() const { return m_tables; }

    void SetOrgName(const QString &value) { SetValue(OrgNameItem, value); }
    void SetOrgCode(const QString &value) { SetValue(OrgCodeItem, value); }
    void SetDataType(const QString &value) { SetValue(DataTypeItem, value); }
    void SetTableNames(const QString &value) { SetValue(TableNamesItem, value); }
    void SetSendDate(const QString &value) { SetValue(SendDateItem, value); }
    void SetLookupString(const QString &value) { SetValue(LookupStringItem, value); }
    void SetTables(const QStringList &tables) { m_tables = tables; }

    // Writes the manifest; an empty TableNames is first filled from the table list joined
    // with "+". Written through a temporary file, so a failure leaves no half-written file.
    bool SaveToFile(const QString &path);
    // Assigns the root's children by position 0 to 16; TableNames is also split at "+" into
    // the table list. On failure the values read so far stay.
    bool LoadFromFile(const QString &path);
    // The same from the manifest's bytes (as cut out of a package).
    bool LoadFromBytes(const QByteArray &bytes);

private:
    bool fail(const QString &reason);

    IPrompter *m_prompter;
    std::array<QString, ItemTotal> m_values;
    QStringList m_tables;
};
