#include "common/gui/ProgramStart.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

QString g_title;
QTranslator *g_qtTexts = nullptr;

// Qt's catalogue "qt_zh_CN" gathers the module catalogues (qtbase_zh_CN, ...) Debian installs
// with qt6-translations-l10n.
void LoadQtChinese()
{
    if (g_qtTexts != nullptr)
        return;
    auto *texts = new QTranslator(QCoreApplication::instance());
    if (!texts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete texts;
        return;
    }
    QCoreApplication::installTranslator(texts);
    g_qtTexts = texts;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 64, 128})
        icon.addFile(QStringLiteral(":/marrowfield/icons/marrowfield-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

void StartDesktopProgram(const QString &name, const QString &title)
{
    // The icon lives in this static library's resource, which is only registered on demand.
    Q_INIT_RESOURCE(common_gui_icons);
    QCoreApplication::setApplicationName(name);
    g_title = title;
    LoadQtChinese();
    QApplication::setWindowIcon(ProgramIcon());
}

QString ProgramTitle()
{
    return g_title.isEmpty() ? QCoreApplication::applicationName() : g_title;
}

bool QtChineseLoaded()
{
    return g_qtTexts != nullptr;
}
