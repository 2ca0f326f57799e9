#pragma once

#include "common/ProgressSink.h"
#include "common/Worker.h"

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

// The small borderless progress window of long operations: a text line ("LabInfo"), a
// percentage gauge ("Gauge1") and a cancel button ("btnCancel") that is hidden unless switched
// on. It stays in front of the other windows while it is shown.
//
// Long work runs through Run(): the job goes to a worker thread, the window follows its text and
// gauge, and "取消" asks it to stop. Used as a plain sink instead (the start-up's steps), the
// caller shows it modeless, sets the text and the gauge between steps and lets it paint; the
// cancel button then only sets cancelled(), which the caller reads between its steps.
class TFmProgressBar : public QWidget, public IProgressSink
{
    Q_OBJECT

public:
    explicit TFmProgressBar(QWidget *owner = nullptr);

    void ShowCancel(bool visible);
    // Shows the window modeless and returns once it is on the screen and drawn (waiting at most
    // a second for the window system), for callers that then block the window thread.
    void ShowAndPaint();

    // Runs the job on the worker while the window shows it, and answers the job's result. The
    // window is shown for the run (application-modal, so no other window of the program takes
    // input while the work runs; the cancel button does) and hidden when the job has ended.
    // Text and gauge keep what the caller set until the job reports its own.
    bool Run(TWorker &worker, TWorkJob job);

    // IProgressSink
    void setText(const QString &text) override;
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    // Lets pending events run and draws the window at once.
    void processEvents() override;
    bool cancelled() const override { return m_cancelled; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void btnCancelClick();
    void centreOnOwner();

    QFrame *m_panel = nullptr;
    QLabel *m_labInfo = nullptr;
    QProgressBar *m_gauge = nullptr;
    QPushButton *m_btnCancel = nullptr;
    bool m_cancelled = false;
    // The worker of the running Run(), which the cancel button stops.
    TWorker *m_worker = nullptr;
};
