#pragma once

#include <QString>

class IPrompter;
class QWidget;

// Right after a successful login: the backup question once per logon ("是否进行自动备份？")
// and, on Yes, the automatic backup (launcher/AutoBackup.h) on a worker under the progress
// window ("正在压缩数据......." and the other steps of the backup), on the shared connection's
// settings. Its messages go to the prompter; the launcher goes on in every case.
void OfferAutoBackup(QWidget *owner, IPrompter &prompter, const QString &programFolder);
