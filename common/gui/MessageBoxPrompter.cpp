/*
 * Shows the prompter's messages and questions as message boxes through MessageBox, owned by the
 * window given at construction.
 */
#include "common/gui/MessageBoxPrompter.h"

#include "common/gui/MessageBox.h"

#include "common/gui/ProgramStart.h"

void MessageBoxPrompter::ShowInfo(const QString &text, const QString &caption)
{
    MessageBox::show(m_owner, QMessageBox::Information, caption, text, QMessageBox::Ok,
                     QMessageBox::Ok);
}

bool MessageBoxPrompter::AskConfirm(const QString &text, bool yesNo, const QString &caption)
{
    // With yesNo the buttons are Yes/No, otherwise OK/Cancel. The positive button is the default,
    // and any other answer gives false.
    const QMessageBox::StandardButton yes = yesNo ? QMessageBox::Yes : QMessageBox::Ok;
    const QMessageBox::StandardButton no = yesNo ? QMessageBox::No : QMessageBox::Cancel;
    return MessageBox::show(m_owner, QMessageBox::Question, caption, text, yes | no, yes) == yes;
}

void MessageBoxPrompter::ShowText(const QString &text)
{
    MessageBox::show(m_owner, QMessageBox::NoIcon, ProgramTitle(),
                     text, QMessageBox::Ok, QMessageBox::Ok);
}
