#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

// Pictures of windows for the documentation, taken on demand: set MARROWFIELD_SCREENSHOTS to
// the folder they go to (docs/screenshots/editors/ for the editors). Without it the tests that
// take them are skipped.
namespace Screenshots {

inline QString Folder() { return qEnvironmentVariable("MARROWFIELD_SCREENSHOTS"); }

#define REQUIRE_SCREENSHOT_FOLDER()                                                              \
    do {                                                                                         \
        if (Screenshots::Folder().isEmpty())                                                     \
            GTEST_SKIP() << "screenshots are taken only with MARROWFIELD_SCREENSHOTS=<folder>";  \
    } while (false)

// Shows the window at its own size (at least what its layout asks for) and saves it as
// <name>.png.
inline void Take(QWidget &window, const QString &name)
{
    window.resize(window.size().expandedTo(window.sizeHint()));
    window.show();
    QDir().mkpath(Folder());
    const QString path = QDir(Folder()).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

} // namespace Screenshots
