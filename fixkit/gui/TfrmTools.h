#pragma once

#include "fixkit/FixkitTool.h"

#include <QMainWindow>

#include <memory>

class IPrompter;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The fix-up tool's one window: the seven repair buttons and the outcome label lbl1 on the
// left, what each repair mends on the right, the installation in the status bar. The work is
// TFixkitTool's; the window only starts it and shows the outcome.
class TfrmTools : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("2013年党统报表错误处理工具");

    // FormCreate: writes the carried default statistics.ini where the settings file belongs
    // when there is none (settingsPath); the window's end removes it again.
    TfrmTools(IPrompter &prompter, const QString &settingsPath,
              TCarriedFiles carried = TCarriedFiles(), QWidget *parent = nullptr);
    ~TfrmTools() override;

    // Runs one repair on the shared connection and shows its outcome, as its button does.
    void RunRepair(int number);

private:
    void FormCreate();
    void centreOnDesktop();
    QString explanationText() const;

    IPrompter &m_prompter;
    TCarriedFiles m_carried;
    TFixkitTool m_tool;
    std::unique_ptr<TDefaultSettingsFile> m_defaultSettings;
    QString m_settingsPath;
    QLabel *lbl1 = nullptr;
    QPlainTextEdit *m_explanation = nullptr;
};
