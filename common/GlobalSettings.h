#pragma once

// The settings made once after connecting: the session's LongDateFormat, AppPath (the program
// folder) and HelpFilePath. Answers true.
bool InitGlobalSettings();
