#pragma once

#include <QString>

// Process-wide settings made once after connecting.
extern QString LongDateFormat; // Qt form of "yyyy-mm-dd hh:nn:ss"
extern QString HelpFilePath;   // program folder + "Ledgerhall2010.chm"

// Sets the long date format, the program folder (AppPath) and the help file path; answers true.
bool InitGlobalSettings();
