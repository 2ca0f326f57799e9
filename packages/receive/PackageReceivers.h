#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

class IPrompter;
class IProgressSink;
class TQryXml;

// What a receiver of an incremental (type "5") or collection (type "9") package is handed: the
// chosen package as the receive window has read and checked it.
struct TPackageReceiveContext
{
    QSqlDatabase db;           // the receive's own connection (the worker's)
    QString workFolder;        // where the archive was unpacked
    QString packageOrgCode;    // orgcode of the index, or line 2 of "info.txt"
    QString packageVersion;    // IVERSION of the index; empty for a collection package
    QString loginOrgCode;
    TQryXml *reader = nullptr; // the index reader of an incremental package; null for type "9"
    IPrompter *prompter = nullptr;
    IProgressSink *progress = nullptr;
};

// How a receiver ended. Done: the caller then records the version ("5") and logs success.
enum class TReceiverResult { Done, Failed, Cancelled, NotAvailable };

// The receivers of the package types this room only recognises and checks. The incremental and
// collection receives plug in here (Parts of their own); until they do, each slot answers
// NotAvailable after saying "此类数据包暂时无法接收。" and changes nothing.
//
// A receiver runs inside the transaction the caller began on context.db: it must neither
// commit nor roll back, and it lets the caller write the version row and the log row.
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
