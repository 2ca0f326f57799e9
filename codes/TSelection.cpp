/*
 * Decides whether a picked code may be confirmed and gives the refusal text; an empty code is
 * refused first, so it reports NothingChosen even when Group is set.
 */
#include "codes/TSelection.h"

TConfirmCheck CheckConfirm(const TSelection &selection, bool allowGroup, bool fromSearch)
{
    if (selection.IsEmpty())
        return TConfirmCheck::NothingChosen;
    if (selection.Group && (fromSearch || !allowGroup))
        return TConfirmCheck::GroupNotAllowed;
    return TConfirmCheck::Ok;
}

QString ConfirmMessage(TConfirmCheck check)
{
    switch (check) {
    case TConfirmCheck::NothingChosen:
        return kNothingChosenMessage;
    case TConfirmCheck::GroupNotAllowed:
        return kGroupNotAllowedMessage;
    case TConfirmCheck::Ok:
        break;
    }
    return {};
}
