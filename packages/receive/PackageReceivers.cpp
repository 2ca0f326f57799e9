#include "packages/receive/PackageReceivers.h"

#include "common/Prompter.h"

namespace {

TReceiverResult NotYet(const TPackageReceiveContext &context)
{
    if (context.prompter)
        context.prompter->ShowInfo(PackageTypeNotReceivableText());
    return TReceiverResult::NotAvailable;
}

} // namespace

PackageReceivers &PackageReceivers::instance()
{
    static PackageReceivers receivers{NotYet, NotYet};
    return receivers;
}

QString PackageTypeNotReceivableText()
{
    return QStringLiteral("此类数据包暂时无法接收。");
}
