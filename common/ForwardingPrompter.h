#pragma once

#include "common/Prompter.h"

#include <QObject>

// The prompter a worker's job speaks through. A message box belongs to the window thread, so
// every message and question is handed to the target prompter on the thread of the given
// context object, and the job waits for it (a question needs its answer; a message keeps its
// place among the job's steps). Called on that thread itself, it passes straight through.
// The context's thread must keep its events flowing while the job runs (TWorker::wait does).
class TForwardingPrompter final : public IPrompter
{
public:
    TForwardingPrompter(IPrompter &target, QObject &context);

    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    void ShowInfo(const QString &text, const QString &caption) override;
    bool AskConfirm(const QString &text, bool yesNo, const QString &caption) override;
    void ShowText(const QString &text) override;

private:
    template <typename Call>
    void onContextThread(Call &&call);

    IPrompter &m_target;
    QObject &m_context;
};
