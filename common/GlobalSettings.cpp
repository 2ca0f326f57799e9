#include "common/GlobalSettings.h"

#include "common/Session.h"
#include "common/uPublic.h"

// Fills three session fields from fixed text and the program folder, and never fails.
bool InitGlobalSettings()
{
    TSession &session = Session();
    // "yyyy-mm-dd hh:nn:ss" in the notation of QDateTime::toString.
    session.LongDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    session.AppPath = ProgramFolder();
    session.HelpFilePath = session.AppPath + QStringLiteral("Ledgerhall2010.chm");
    return true;
}
