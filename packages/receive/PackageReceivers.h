#pragma once

#include "packages/receive/ReceiveReport.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class IPrompter;
class IProgressSink;
class TQryXml;
struct TReceiveReport;

// What a receiver of an incremental (type "5") or collection (type "9") package is handed: the
// chosen package as the receive window has read and checked it.
struct TPackageReceiveContext
{
    QSqlDatabase db;           // the receive's own connection (the worker's)
    QString workFolder;        // where the archive was unpacked
    QString packageOrgCode;    // orgcode of the index, or line 2 of "info.txt"
    QString packageVersion;    // IVERSION of the index; empty for a collection package
    QString loginOrgCode;
    QString photoRoot;         // where received photos go; empty when no installation was found
    TQryXml *reader = nullptr; // the index reader of an incremental package; null for type "9"
    IPrompter *prompter = nullptr;
    IProgressSink *progress = nullptr;
    // A dry run: every check and statement, then a rollback; no file written, no message but a
    // refusal. 'report' (when given) then says per table what would change and which files
    // would be written.
    bool checkOnly = false;
    TReceiveReport *report = nullptr;
};

// How a receiver ended. Done: the caller then records the version ("5") and logs success.
enum class TReceiverResult { Done, Failed, Cancelled, NotAvailable };

// The receivers of the package types this room only recognises and checks: the incremental
// receive (type "5") and the collection receive (type "9") live in rooms of their own. An empty
// slot answers NotAvailable after saying "此类数据包暂时无法接收。" and changes nothing.
//
// A receiver owns its transaction on context.db (an incremental receive also raises the
// sender's version inside it), writes its files after its commit and says how it ended; the
// caller only writes the log row (none after a dry run).
struct PackageReceivers
{
    using Receiver = std::function<TReceiverResult(const TPackageReceiveContext &)>;

    Receiver ReceiveIncrementalPackage;
    Receiver ReceiveCollectionPackage;

    // The process-wide slots (filled at start-up by the modules that provide them).
    static PackageReceivers &instance();
};

// The message of a package type that cannot be received yet.
QString PackageTypeNotReceivableText();

// Per table, rows removed and rows added as a report's effects (the smaller count replaced).
QList<TTableEffect> TableEffectsOf(const QMap<QString, qint64> &removed, const QMap<QString, qint64> &added);
