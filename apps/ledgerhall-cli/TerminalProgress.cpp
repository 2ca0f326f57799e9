/*
 * Shows progress as a single line on standard error that rewrites itself, and turns Ctrl-C into a
 * flag that the work can poll. The constructor clears the flag and installs the SIGINT handler.
 * The destructor ends any drawn line and puts back the default handler. setText and a changed
 * setValue redraw the line, setRange only stores the maximum, and nothing is drawn unless standard
 * error is a terminal.
 */
#include "apps/ledgerhall-cli/TerminalProgress.h"

#include "apps/ledgerhall-cli/CliPrinter.h"

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

// volatile sig_atomic_t is the type a signal handler may write and the main code may then read.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int)
{
    // The handler only records the press, and interrupted() polls it, so the running work decides
    // when to stop.
    g_interrupted = 1;
}

} // namespace

TTerminalProgress::TTerminalProgress(CliPrinter &printer)
    : m_printer(printer), m_terminal(::isatty(STDERR_FILENO) == 1)
{
    // Cleared so that a Ctrl-C seen during an earlier object's lifetime does not cancel this one's
    // work.
    g_interrupted = 0;
    std::signal(SIGINT, onInterrupt);
}

TTerminalProgress::~TTerminalProgress()
{
    finish();
    // This restores SIG_DFL, not whatever handler was installed before the constructor ran.
    std::signal(SIGINT, SIG_DFL);
}

void TTerminalProgress::setText(const QString &text)
{
    m_text = text;
    draw();
}

// The minimum is ignored; the line shows value/maximum.
void TTerminalProgress::setRange(int, int maximum)
{
    m_maximum = maximum;
}

void TTerminalProgress::setValue(int value)
{
    // Calling again with the same value does not redraw.
    if (value == m_value)
        return;
    m_value = value;
    draw();
}

void TTerminalProgress::finish()
{
    // The newline moves the cursor off the progress line, so later output starts on a line of its
    // own.
    if (m_drawn)
        std::fputs("\n", stderr);
    m_drawn = false;
}

bool TTerminalProgress::interrupted()
{
    return g_interrupted != 0;
}

void TTerminalProgress::draw()
{
    if (!m_terminal)
        return;
    // "\r" goes back to column 0 and ESC[K clears the rest of the old line. For example, value 3,
    // maximum 10 and text "copy" give "[3/10] copy".
    const QString line = QStringLiteral("\r\x1b[K[%1/%2] ").arg(m_value).arg(m_maximum) + CliPrinter::printable(m_text);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
    m_drawn = true;
}
