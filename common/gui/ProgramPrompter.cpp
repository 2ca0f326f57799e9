/*
 * Chooses the desktop program's prompter from the environment as it is at the time of the call.
 */
#include "common/gui/ProgramPrompter.h"

#include "common/ConsolePrompter.h"
#include "common/gui/MessageBoxPrompter.h"

#include <cstdio>

std::unique_ptr<IPrompter> MakeProgramPrompter(QWidget *owner)
{
    if (qEnvironmentVariable("MARROWFIELD_PROMPTER") == QLatin1String("stderr")) {
        // Any value other than exactly "yes", including an unset variable, answers no.
        const bool answer = qEnvironmentVariable("MARROWFIELD_PROMPTER_ANSWER") == QLatin1String("yes");
        return std::make_unique<ConsolePrompter>(answer, stderr, stdin, 0);
    }
    return std::make_unique<MessageBoxPrompter>(owner);
}
