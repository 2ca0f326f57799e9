#pragma once

#include "common/ProgressSink.h"

#include <QWidget>

// The small window "请稍后，正在连接" the fix-up tool shows while its data module connects. It
// takes the data module's progress only to stay drawn; its one text never changes.
class TfrmConnectHint : public QWidget, public IProgressSink
{
    Q_OBJECT
public:
    static inline const QString kHintText = QStringLiteral("请稍后，正在连接");

    explicit TfrmConnectHint(QWidget *parent = nullptr);

    // Shows the window and returns once it is on the screen and drawn: connecting keeps the
    // window thread for up to five seconds.
    void ShowAndPaint();

    void setText(const QString &) override {}
    void setRange(int, int) override {}
    void setValue(int) override {}
    void processEvents() override;
};
