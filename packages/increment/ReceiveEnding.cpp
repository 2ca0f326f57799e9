#include "packages/increment/ReceiveEnding.h"

#include "common/Prompter.h"
#include "packages/increment/FilesAfterCommit.h"

int EndReceive(TReceiveEnding &ending, bool checkOnly, const TFilesAfterCommit &files,
               const TReceiveEndingTexts &texts, IPrompter &prompter,
               const std::function<void()> &clearCounts)
{
    if (!ending.error.isEmpty()) {
        if (clearCounts)
            clearCounts();
        prompter.ShowInfo(QStringLiteral("接收失败\n") + ending.error);
        return -1;
    }
    ending.filesWritten = files.Targets();
    if (checkOnly) { // rolled back: nothing to write, nothing to say
        ending.ok = true;
        return 1;
    }
    // The database is committed; now the files, then the message.
    ending.filesNotWritten = files.Apply();
    ending.ok = true;
    if (!ending.filesNotWritten.isEmpty())
        prompter.ShowInfo(texts.doneButNotWritten + ending.filesNotWritten.join(u'\n'));
    else
        prompter.ShowInfo(texts.done);
    return 1;
}
