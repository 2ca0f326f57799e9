#pragma once

#include "common/ProgressSink.h"

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

// The small borderless progress window of long operations: a text line, a percentage gauge
// and a cancel button that is hidden unless switched on. The caller creates it with an owner,
// shows it modeless, sets the text and the gauge between steps and lets it paint. Clicking
// "取消" only sets Cancelled; the operation reads it between its steps. It stays in front of
// the other windows while it is shown.
class TFmProgressBar : public QWidget, public IProgressSink
{
    Q_OBJECT

public:
    explicit TFmProgressBar(QWidget *owner = nullptr);

    QLabel *LabInfo = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QPushButton *btnCancel = nullptr;
    bool Cancelled = false;

    void ShowCancel(bool visible);

    // IProgressSink
    void setText(const QString &text) override;
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    void processEvents() override;
    bool cancelled() const override { return Cancelled; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void btnCancelClick();
    void centreOnOwner();

    QFrame *m_panel = nullptr;
};
