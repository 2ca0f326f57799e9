#pragma once

#include <QFrame>

// The empty base of the system's reusable frames: a borderless panel that a window embeds.
class TbasicFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TbasicFrame(QWidget *parent = nullptr) : QFrame(parent)
    {
        setFrameShape(QFrame::NoFrame);
    }
};
