#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The launcher's pictures. An installation may bring its own as files in the program folder's
// "Picture/" (t11.jpg, t12.jpg, …, the names the buttons are known by); without them the
// launcher paints its own: the red and gold of the login face, a star emblem, and a drawing
// for each module.
namespace LauncherPictures {

enum class Module { Web, SystemTools, Statistics };
enum class Small { Exit, Minimise, Close };

// The file's picture when the installation has it, else the painted one.
QPixmap Loaded(const QString &programFolder, const QString &fileName, const QPixmap &painted);

QPixmap LoginFace(const QSize &size);
QPixmap LoginButton(const QString &text, bool highlighted);
QPixmap MainFace(const QSize &size);
QPixmap ModuleButton(Module module, bool highlighted);
QPixmap SmallButton(Small kind, bool highlighted);
QPixmap DescriptionPanel(Module module);

// The file names of the installation's pictures, normal and highlighted.
QString ModuleFileName(Module module, bool highlighted);
QString SmallFileName(Small kind, bool highlighted);

} // namespace LauncherPictures
