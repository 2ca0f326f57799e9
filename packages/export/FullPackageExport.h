#pragma once

#include <QChar>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class IProgressSink;
class TOpenStructure;

// What to export: the full package of one organisation and everything below it.
struct TFullExportRequest
{
    QChar mode;             // '0' upload, '1' return, '2' transfer out (ExportNames.h)
    QString orgCode;        // the package organisation
    QString orgName;
    QString outputFolder;   // where the finished ".sue" goes
    bool withPhotos = true; // "outphoto"
    QString photoRoot;      // the web application's photo folder; empty: no photo is copied
    // The metadata model whose sets and items are sent; null: loaded from the connection.
    std::shared_ptr<const TOpenStructure> model;
    // The time the package is named after and dated with; invalid: now.
    QDateTime when;
};

// How an export ended.
struct TFullExportOutcome
{
    bool ok = false;        // a package was written and the change log cleared
    bool cancelled = false; // stopped by the user; no package, nothing changed
    QString packagePath;    // the ".sue" when ok
    QString errorText;      // why it failed (empty when ok or cancelled)
    // Transfer out only: the package is written but the organisations could not be removed
    // (the database is as before the removal; the reason is in removalError).
    bool removalFailed = false;
    QString removalError;
    int orgCount = 0;
    qint64 memberCount = 0; // "psncount"
};

// Writes the full package of an organisation (upload, return or transfer out) and clears the
// local change log. Widgets-free; runs on the connection it is given (a worker's own).
//
// The whole run is one REPEATABLE READ transaction: every row of the package comes from one
// snapshot, and "delete from increment" then removes exactly the change-log rows that snapshot
// saw, so a change recorded meanwhile by another session survives for the next package. The
// package is built in a private working folder, packed beside its target under a hidden
// temporary name and renamed into place just before the commit. The version row of a first
// export (INCREMENTVERSION, 100), the transfer-out removal and the change-log clearing happen
// only after the package was packed; a cancel or a failure at any point leaves no package and
// changes nothing in the database. In mode '2' a removal that fails is undone on its own
// (savepoint) and reported; the package and the cleared change log stay, as the user was told
// ("数据包已经生成，但删除被转出单位失败！").
//
// Progress: one step per organisation ("正在导出[name]数据..."), then the packing's own gauge.
// Cancel is polled between tables and during packing, through the sink's cancelled() and the
// optional function.
class FullPackageExporter
{
public:
    FullPackageExporter(QSqlDatabase db, TFullExportRequest request);
    ~FullPackageExporter();
    FullPackageExporter(const FullPackageExporter &) = delete;
    FullPackageExporter &operator=(const FullPackageExporter &) = delete;

    TFullExportOutcome run(IProgressSink &progress, std::function<bool()> cancelled = {});

private:
    struct Run;
    QSqlDatabase m_db;
    TFullExportRequest m_request;
};
