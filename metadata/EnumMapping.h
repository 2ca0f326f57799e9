#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

// The texts of the stored enumeration values (SYS_ENUM_MAPPING): for each ENUMTYPE the ENUM
// names and their TEXTs, in ORDERNUM order, kept under ENUMTYPE + "_ENUM" and ENUMTYPE + "_TEXT".
class TEnumMapping
{
public:
    // Stores the two lists of one type (replacing earlier ones of that type).
    void Add(const QString &enumType, const QStringList &values, const QStringList &texts);
    // Empty for an unknown type.
    QStringList Values(const QString &enumType) const;
    QStringList Texts(const QString &enumType) const;
    // The TEXT of one ENUM of the type, or the empty text when the type lacks it.
    QString TextOf(const QString &enumType, const QString &value) const;

private:
    QHash<QString, QStringList> m_lists;
};

// The utility operations of the editors.
class IUtilManager
{
public:
    virtual ~IUtilManager() = default;
    // The process-wide mapping, read from the database on the first call only. Rises.
    virtual std::shared_ptr<const TEnumMapping> LoadEnumMapping() = 0;
};

class TUtilDBManager final : public IUtilManager
{
public:
    explicit TUtilDBManager(const QSqlDatabase &connection);
    std::shared_ptr<const TEnumMapping> LoadEnumMapping() override;

    // Reads the mapping from the connection now, whatever was read before (what the first call
    // of LoadEnumMapping does). Rises.
    static std::shared_ptr<const TEnumMapping> ReadEnumMapping(const QSqlDatabase &db);

private:
    QSqlDatabase m_db;
};

// The managers the windows share, made on the shared connection at their first use.
class TMainFactory
{
public:
    static IUtilManager &UtilManager();
};
