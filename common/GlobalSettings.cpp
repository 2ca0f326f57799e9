#include "common/GlobalSettings.h"

#include "common/uPublic.h"

QString LongDateFormat;
QString HelpFilePath;

bool InitGlobalSettings()
{
    // "yyyy-mm-dd hh:nn:ss" in the notation of QDateTime::toString.
    LongDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    AppPath = ProgramFolder();
    HelpFilePath = AppPath + QStringLiteral("Ledgerhall2010.chm");
    return true;
}
