#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The files a receive writes outside the database, collected while its transaction runs and
// written only after the commit: a failed or cancelled receive then leaves the photo folder as
// it was. Each file is copied to a temporary name beside its target and renamed over it, and a
// replaced folder is built complete beside the old one before the two change places, so an old
// file is never gone before its replacement is whole.
class TFilesAfterCommit
{
public:
    // Copies source over target (folders made as needed).
    void AddCopy(const QString &source, const QString &target);
    // Replaces the folder by one holding exactly these files (source, name in the folder).
    struct TFolderFile
    {
        QString source;
        QString name;
    };
    void AddFolderReplacement(const QString &folder, const QList<TFolderFile> &files);

    int Count() const { return static_cast<int>(m_copies.size() + m_folders.size()); }
    bool IsEmpty() const { return Count() == 0; }
    // What Apply() would write: each copied file's target and each replaced folder.
    QStringList Targets() const;

    // Writes everything; a step that fails is named in the answer and the others still run
    // (the database has already been committed). Empty when all went well.
    QStringList Apply() const;

private:
    struct TCopy
    {
        QString source;
        QString target;
    };
    struct TFolder
    {
        QString folder;
        QList<TFolderFile> files;
    };
    QList<TCopy> m_copies;
    QList<TFolder> m_folders;
};
