/*
 * Draws the two tree icons at run time on a transparent 16-pixel pixmap: a folder for grouping
 * codes and a lined sheet for the rest, each with a normal and a selected form in one QIcon.
 */
#include "codes/gui/CodeTreeImages.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kSize = 16;

QPixmap Draw(bool group, bool selected)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Antialiasing stays off so the one-pixel outlines fall on whole pixels at this size.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor outline = selected ? QColor(0x1f, 0x4e, 0x9a) : QColor(0x55, 0x55, 0x55);
    painter.setPen(outline);
    if (group) {
        const QColor fill = selected ? QColor(0xff, 0xd7, 0x5e) : QColor(0xe8, 0xc0, 0x5a);
        painter.setBrush(fill);
        painter.drawRect(1, 3, 6, 2);   // the tab
        painter.drawRect(1, 5, 13, 9);  // the body
    } else {
        const QColor fill = selected ? QColor(0xd6, 0xe6, 0xff) : Qt::white;
        painter.setBrush(fill);
        painter.drawRect(3, 1, 10, 13);
        painter.setPen(selected ? outline : QColor(0x99, 0x99, 0x99));
        // Rules at y 4, 7 and 10 stay inside the sheet, whose outline spans y 1 to 14.
        for (int y = 4; y <= 11; y += 3)
            painter.drawLine(5, y, 11, y);
    }
    return pixmap;
}

QIcon Make(bool group)
{
    QIcon icon;
    icon.addPixmap(Draw(group, false), QIcon::Normal);
    icon.addPixmap(Draw(group, true), QIcon::Selected);
    return icon;
}

} // namespace

QIcon CodeTreeImages::LeafIcon()
{
    return Make(false);
}

QIcon CodeTreeImages::GroupIcon()
{
    return Make(true);
}
