/*
 * Tracks the selected module and makes the face swap the two module pictures and show the new
 * module's buttons.
 */
#include "shell/PSMSelection.h"

#include "users/AccessRules.h"

bool TPSMSelection::ModuleClick(TPSMModule module, const QString &userLog)
{
    const TPSMModuleInfo &info = PSMModuleInfo(module);
    if (info.administratorOnly && !TAccessRules::CheckAdministrator(userLog, m_prompter))
        return false;
    if (m_selected == module)
        return false;

    const std::optional<TPSMModule> previous = m_selected;
    // Set before any picture loads, because the face may draw a missing picture by asking which
    // module is selected.
    m_selected = module;
    m_face.LoadModulePicture(module, info.selectedPicture);
    if (previous)
        m_face.LoadModulePicture(*previous, PSMModuleInfo(*previous).normalPicture);
    m_face.ShowModuleButtons(module);
    return true;
}
