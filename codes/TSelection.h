#pragma once

#include <QString>

// A chosen code: what the code picker hands back to its caller.
struct TSelection
{
    QString Code;
    QString Name;
    bool Group = false; // a grouping code (CODE_LEAF "0"), which is not selectable

    bool IsEmpty() const { return Code.isEmpty(); }
};

// Whether a selection may be confirmed, and the message shown when it may not.
enum class TConfirmCheck { Ok, NothingChosen, GroupNotAllowed };

inline const QString kNothingChosenMessage = QStringLiteral("请选择组织代码");
inline const QString kGroupNotAllowedMessage = QStringLiteral("代码不可选");

// fromSearch: the selection came from the search results, where a grouping code is never
// accepted, even by a picker that allows grouping codes elsewhere.
TConfirmCheck CheckConfirm(const TSelection &selection, bool allowGroup, bool fromSearch);
// The message for a refused check; empty for Ok.
QString ConfirmMessage(TConfirmCheck check);
