#pragma once

#include "common/ProgressSink.h"

class CliPrinter;

// Progress of long work as one line on standard error that rewrites itself, only when standard
// error is a terminal (a script's log gets no carriage returns). While it lives, Ctrl-C does
// not end the program but asks the work to stop (interrupted()), so the work can clean up.
class TTerminalProgress final : public IProgressSink
{
public:
    explicit TTerminalProgress(CliPrinter &printer);
    ~TTerminalProgress() override;
    TTerminalProgress(const TTerminalProgress &) = delete;
    TTerminalProgress &operator=(const TTerminalProgress &) = delete;

    void setText(const QString &text) override;
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    bool cancelled() const override { return interrupted(); }

    // Ends the line (when one was drawn).
    void finish();
    // Whether Ctrl-C was pressed while a TTerminalProgress lived.
    static bool interrupted();

private:
    void draw();

    CliPrinter &m_printer;
    bool m_terminal = false;
    bool m_drawn = false;
    QString m_text;
    int m_maximum = 0;
    int m_value = 0;
};
