#pragma once

#include "users/UserViewer.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>

class IPrompter;

// The two marks of one menu: access (purview not "2") and full (purview "0"). Full implies access.
struct TMenuMarks
{
    bool access = false;
    bool full = false;

    bool operator==(const TMenuMarks &) const = default;
};

inline constexpr int kMenuCount = 7;

// One user of the rights grid.
struct TRightsRow
{
    QString userId;
    QString orgName;
    std::array<TMenuMarks, kMenuCount> menus{};
};

// The menu rights of MenuPurview as the rights grid shows and saves them.
class TMenuRights
{
public:
    static inline const QString kSavedMessage = QStringLiteral("保存完成");
    static inline const QString kSaveFailedMessage = QStringLiteral("保存失败");

    TMenuRights(const QSqlDatabase &db, TUserViewer viewer, IPrompter &prompter);

    // Every user the viewer may see, by login name, with his marks; a menu without a
    // MenuPurview row shows both marks unchecked. The administrator (exactly "admin") sees every
    // user but "admin", whatever his organisation; anybody else the users strictly below his
    // organisation. Database errors rise as DatabaseError.
    QList<TRightsRow> Load() const;

    // The grid's rules: unchecking access unchecks full; checking full checks access.
    static void SetAccess(TMenuMarks &marks, bool on);
    static void SetFull(TMenuMarks &marks, bool on);
    // "0" both marks, "1" access only, "2" no access; and back ("" or anything else: none).
    static QString Purview(const TMenuMarks &marks);
    static TMenuMarks MarksOf(const QString &purview);

    // Writes every row's seven menus in one transaction; a user without a row for a menu gets
    // one. Says "保存完成" after the commit, or "保存失败" with the reason; nothing changes on
    // failure. Rows without a login name stop nothing: an empty first row saves nothing.
    bool Save(const QList<TRightsRow> &rows);

private:
    QSqlDatabase m_db;
    TUserViewer m_viewer;
    IPrompter &m_prompter;
};
