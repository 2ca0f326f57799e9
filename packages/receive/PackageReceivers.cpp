/*
 * Adapts the incremental and collection receive modules to the PackageReceivers slot signature and
 * fills the process-wide slot table with them. It also provides the shared not-receivable text and
 * the conversion of removed and added counts into table effects. Each adapter copies the context
 * fields its module needs into that module's request, maps the module's integer answer and cancel
 * flag onto TReceiverResult, and fills the report only when the answer is 1.
 */
#include "packages/receive/PackageReceivers.h"

#include "common/Prompter.h"
#include "packages/collect/CollectReceive.h"
#include "packages/increment/IncrementReceive.h"

#include <algorithm>

namespace {

TReceiverResult NotYet(const TPackageReceiveContext &context)
{
    // Without a prompter the refusal is silent but still answers NotAvailable.
    if (context.prompter)
        context.prompter->ShowInfo(PackageTypeNotReceivableText());
    return TReceiverResult::NotAvailable;
}

TReceiverResult ResultOf(int answer, bool cancelled)
{
    // An answer of 1 is success. Any other answer is Cancelled when the module set its cancelled
    // flag, and otherwise Failed.
    return answer == 1 ? TReceiverResult::Done : cancelled ? TReceiverResult::Cancelled : TReceiverResult::Failed;
}

TReceiverResult ReceiveIncrement(const TPackageReceiveContext &context)
{
    // Both modules need a prompter and a progress sink, so a context without them is treated as
    // not receivable.
    if (!context.prompter || !context.progress)
        return NotYet(context);
    TIncrementReceiveRequest request;
    request.workFolder = context.workFolder;
    request.packageOrgCode = context.packageOrgCode;
    request.packageVersion = context.packageVersion;
    request.photoRoot = context.photoRoot;
    request.checkOnly = context.checkOnly;
    TIncrementReceiveOutcome outcome;
    const int answer = ReceiveIncrementalPackage(request, context.db, *context.progress, *context.prompter, &outcome);
    if (context.report && answer == 1) {
        context.report->Tables = TableEffectsOf(outcome.rowsDeleted, outcome.rowsInserted);
        context.report->Moves = outcome.membersMoved;
        context.report->Files = outcome.filesWritten;
    }
    return ResultOf(answer, outcome.cancelled);
}

TReceiverResult ReceiveCollection(const TPackageReceiveContext &context)
{
    if (!context.prompter || !context.progress)
        return NotYet(context);
    TCollectReceiveRequest request;
    request.workFolder = context.workFolder;
    request.orgCode = context.packageOrgCode;
    request.photoRoot = context.photoRoot;
    request.variant = TCollectVariant::ReceiveWindow;
    request.checkOnly = context.checkOnly;
    TCollectReceiveOutcome outcome;
    const int answer = ReceiveCollectionPackage(request, context.db, *context.progress, *context.prompter, &outcome);
    if (context.report && answer == 1) {
        // A collection receive reports no removed rows, so every added row counts as Inserted.
        context.report->Tables = TableEffectsOf({}, outcome.rowsInserted);
        context.report->Moves = outcome.membersMoved;
        context.report->Files = outcome.filesWritten;
    }
    return ResultOf(answer, outcome.cancelled);
}

} // namespace

PackageReceivers &PackageReceivers::instance()
{
    // The function-local static is built once, on first use, with both slots bound to the adapters
    // above.
    static PackageReceivers receivers{ReceiveIncrement, ReceiveCollection};
    return receivers;
}

QString PackageTypeNotReceivableText()
{
    return QStringLiteral("此类数据包暂时无法接收。");
}

QList<TTableEffect> TableEffectsOf(const QMap<QString, qint64> &removed, const QMap<QString, qint64> &added)
{
    // Tables from both maps are sorted and de-duplicated, and a table missing from one map counts
    // 0 there.
    QStringList tables = removed.keys() + added.keys();
    tables.sort();
    tables.removeDuplicates();
    QList<TTableEffect> effects;
    for (const QString &table : tables) {
        TTableEffect effect;
        effect.Table = table;
        // For example, removed 5 and added 8 give Replaced 5, Inserted 3 and Deleted 0; removed 8
        // and added 5 give Replaced 5, Inserted 0 and Deleted 3.
        effect.Replaced = std::min(removed.value(table), added.value(table));
        effect.Inserted = added.value(table) - effect.Replaced;
        effect.Deleted = removed.value(table) - effect.Replaced;
        effects.append(effect);
    }
    return effects;
}
