#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A button that is a picture: its normal picture, or its highlighted one while highlighted.
// It takes the keyboard focus like any button (Space or Enter presses it) and draws a focus
// frame, so the launcher can be used without a mouse. The mouse entering it emits hovered().
class TPictureButton : public QAbstractButton
{
    Q_OBJECT

public:
    TPictureButton(const QPixmap &normal, const QPixmap &highlighted, QWidget *parent = nullptr);

    void setHighlighted(bool on);
    bool highlighted() const { return m_highlighted; }
    QSize sizeHint() const override { return m_normal.deviceIndependentSize().toSize(); }

Q_SIGNALS:
    void hovered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPixmap m_normal;
    QPixmap m_highlight;
    bool m_highlighted = false;
};
