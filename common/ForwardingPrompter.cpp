/*
 * Runs each prompt on the context object's thread through onContextThread, blocking the calling
 * thread until the target prompter returns, so answers come back as plain return values.
 */
#include "common/ForwardingPrompter.h"

#include <QMetaObject>
#include <QThread>

TForwardingPrompter::TForwardingPrompter(IPrompter &target, QObject &context)
    : m_target(target), m_context(context)
{
}

template <typename Call>
void TForwardingPrompter::onContextThread(Call &&call)
{
    // Called on the context's own thread, the call runs directly, since a blocking queued call to
    // one's own thread would wait on itself forever.
    if (QThread::currentThread() == m_context.thread())
        call();
    else
        QMetaObject::invokeMethod(&m_context, std::forward<Call>(call),
                                  Qt::BlockingQueuedConnection);
}

void TForwardingPrompter::ShowInfo(const QString &text, const QString &caption)
{
    onContextThread([&] { m_target.ShowInfo(text, caption); });
}

bool TForwardingPrompter::AskConfirm(const QString &text, bool yesNo, const QString &caption)
{
    // The lambda writes the answer by reference; the blocking call guarantees it is set before it
    // is returned.
    bool answer = false;
    onContextThread([&] { answer = m_target.AskConfirm(text, yesNo, caption); });
    return answer;
}

void TForwardingPrompter::ShowText(const QString &text)
{
    onContextThread([&] { m_target.ShowText(text); });
}
