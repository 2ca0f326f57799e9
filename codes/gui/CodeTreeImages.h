#pragma once

#include <QIcon>

// The pictures of code tree nodes, drawn in code so no image files travel with the program.
// Each icon carries its selected form as QIcon::Selected, so the view switches by itself. A view
// keeps the icons it was given: pixmaps must not outlive the application, as statics would.
namespace CodeTreeImages {

// A code that may be chosen: a small sheet.
QIcon LeafIcon();
// A grouping code: a small folder.
QIcon GroupIcon();

} // namespace CodeTreeImages
