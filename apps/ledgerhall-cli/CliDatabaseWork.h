#pragma once

#include "common/Prompter.h"
#include "common/uPublic.h"

#include <QString>

// What the database commands share: the settings they work with and a prompter that says yes.

// The connection settings of --ini, else of the run's settings file.
inline TDatabaseConfig CliDatabaseConfig(const QString &iniPath)
{
    return iniPath.isEmpty() ? ReadDatabaseConfig() : ReadDatabaseConfig(iniPath);
}

// Answers every question with Yes (the command's --yes), printing it first; messages go on to
// the printer's prompter.
class CliYesPrompter final : public IPrompter
{
public:
    explicit CliYesPrompter(IPrompter &inner) : m_inner(inner) {}
    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    void ShowInfo(const QString &text, const QString &caption) override { m_inner.ShowInfo(text, caption); }
    bool AskConfirm(const QString &text, bool, const QString &caption) override
    {
        m_inner.ShowInfo(text + QStringLiteral(" (--yes)"), caption);
        return true;
    }
    void ShowText(const QString &text) override { m_inner.ShowText(text); }

private:
    IPrompter &m_inner;
};
