#pragma once

#include <QString>

// Long operations report their progress here; the progress window implements it, and so do the
// command-line companion (on stderr) and the tests. An operation that offers cancelling polls
// cancelled() between its steps.
class IProgressSink
{
public:
    virtual ~IProgressSink() = default;

    virtual void setText(const QString &text) = 0;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual void setValue(int value) = 0;
    // Lets the user interface paint and react between steps.
    virtual void processEvents() {}
    virtual bool cancelled() const { return false; }
};

// A sink that ignores everything, for callers that show no progress.
class NullProgressSink final : public IProgressSink
{
public:
    void setText(const QString &) override {}
    void setRange(int, int) override {}
    void setValue(int) override {}
};
