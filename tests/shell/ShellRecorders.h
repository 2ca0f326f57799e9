/*
 * Test doubles for the shell. RecordingFace stands in for the window that a TPSMSelection drives:
 * it logs each picture load as "imageName=picture" and each module whose button row is shown.
 * RecordingTargets answers HasTarget from a fixed set and keeps every request passed to
 * OpenTarget, in call order.
 */
#pragma once

#include "shell/PSMDispatcher.h"
#include "shell/PSMSelection.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QList>

// Records what the selection asks of the window.
class RecordingFace final : public IPSMFace
{
public:
    void LoadModulePicture(TPSMModule module, const char *pictureName) override
    {
        // The module's image name is recorded, not the enum value, so tests can compare against
        // literal strings such as "Image14=Picture\\23.jpg".
        loads << QStringLiteral("%1=%2").arg(QLatin1String(PSMModuleInfo(module).imageName), QString::fromUtf8(pictureName));
    }
    void ShowModuleButtons(TPSMModule module) override { shownRows << module; }

    QStringList loads;
    QList<TPSMModule> shownRows;
};

// Windows the test says exist; records what was opened.
class RecordingTargets final : public IPSMTargets
{
public:
    // Only the targets in this set count as built windows.
    explicit RecordingTargets(QSet<QString> available) : m_available(std::move(available)) {}
    bool HasTarget(const QString &target) const override { return m_available.contains(target); }
    void OpenTarget(const TPSMRequest &request) override { opened << request; }

    QList<TPSMRequest> opened;

private:
    QSet<QString> m_available;
};
