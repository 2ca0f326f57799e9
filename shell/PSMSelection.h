#pragma once

#include "shell/PSMModules.h"

#include <optional>

class IPrompter;

// What the main window does when the selected module changes.
class IPSMFace
{
public:
    virtual ~IPSMFace() = default;
    // Shows the picture file (a name of the module table) on the module's picture control.
    virtual void LoadModulePicture(TPSMModule module, const char *pictureName) = 0;
    // Hides every module button, then shows the module's buttons on the strip under its picture.
    virtual void ShowModuleButtons(TPSMModule module) = 0;
};

// The module selection of the main window: at most one module is selected, none at start.
class TPSMSelection
{
public:
    TPSMSelection(IPSMFace &face, IPrompter &prompter) : m_face(face), m_prompter(prompter) {}

    // A click on the module's picture by the logged-in user (his stored identifier). The
    // administrator's modules refuse everybody else with a message and change nothing; a click
    // on the selected module changes nothing either. Answers whether the selection changed.
    bool ModuleClick(TPSMModule module, const QString &userLog);

    std::optional<TPSMModule> Selected() const { return m_selected; }
    bool IsSelected(TPSMModule module) const { return m_selected == module; }

private:
    IPSMFace &m_face;
    IPrompter &m_prompter;
    std::optional<TPSMModule> m_selected;
};
