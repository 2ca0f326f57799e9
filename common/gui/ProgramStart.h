#pragma once

#include <QString>

// What every desktop program does first, right after making its QApplication and before any
// window or message box: it speaks Chinese in Qt's own texts too (the buttons of standard
// dialogs, the context menus of text fields), whatever the locale, and its windows carry the
// program's icon. The program is named `name`; `title` is what a message without a caption of
// its own is captioned with (ProgramTitle()).
//
// The title is deliberately not Qt's application display name: Qt would append that to every
// window title (" — <name>"), and the windows' captions are to read exactly as they are set.
void StartDesktopProgram(const QString &name, const QString &title);

// The title given to StartDesktopProgram; the application name before that.
QString ProgramTitle();

// Whether Qt's Chinese texts are in use (false when the translation files are not installed).
bool QtChineseLoaded();
