#pragma once

#include <QString>

class IPrompter;
class QWidget;

// The main window's upkeep commands. Each runs its work on the worker (own connection), shows
// its steps on the main window's hint line, writes its operation-log row (module "数据库管理",
// object "数据库") and words the outcome.

// "信息整理": asks first; "信息整理完成", or "信息整理出错" with how many statements failed.
void RunInfoTidy(QWidget *owner, const QString &userLog, IPrompter &prompter);

// "初始化": the administrator only, asked twice; on success the program ends.
void RunInitDB(QWidget *owner, const QString &userLog, IPrompter &prompter);
