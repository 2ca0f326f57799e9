/*
 * Paints the launcher's pictures with QPainter on transparent pixmaps, or uses a picture file from
 * the program folder's Picture subfolder, scaled to the painted size. A shared red and gold
 * palette, a pixel-sized font helper, a red gradient face and a star emblem are reused by the
 * faces, buttons and description panel. A module button is a framed card with a line drawing
 * chosen by module and its caption. The file-name helpers give the names under which an
 * installation's own pictures replace the painted ones.
 */
#include "launcher/gui/LauncherPictures.h"

#include "common/gui/StarPath.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace LauncherPictures {

namespace {

// The reds fill faces and buttons; the golds draw the emblem, rules, borders and text.
const QColor kDeepRed(0x8e, 0x16, 0x16);
const QColor kRed(0xc7, 0x3a, 0x2c);
const QColor kGold(0xf3, 0xc9, 0x5c);
const QColor kPaleGold(0xff, 0xf3, 0xc4);

// The painters below place their content at fixed pixel offsets tuned to these sizes.
const QSize kModuleSize(210, 230);
const QSize kSmallSize(30, 26);
const QSize kPanelSize(690, 96);

QFont Font(int pixels, bool bold = false)
{
    // Set in pixels rather than points, so text keeps its place on the fixed-size pixmaps.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QPixmap Blank(const QSize &size)
{
    QPixmap pixmap(size);
    // A new QPixmap's contents are uninitialised, so it is cleared before anything is painted on
    // only part of it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void PaintRedFace(QPainter &painter, const QRectF &area)
{
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, kDeepRed);
    gradient.setColorAt(1, kRed);
    painter.fillRect(area, gradient);
    // A soft light behind the emblem.
    QRadialGradient light(area.left() + area.width() * 0.18, area.top() + area.height() * 0.2, area.height() * 0.7);
    light.setColorAt(0, QColor(255, 220, 150, 70));
    light.setColorAt(1, QColor(255, 220, 150, 0));
    painter.fillRect(area, light);
}

void PaintEmblem(QPainter &painter, QPointF centre, double radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGold);
    // StarPath gets the centre, the radius and 0.42 of it; radius 34 gives 14.28.
    painter.drawPath(StarPath(centre, radius, radius * 0.42));
}

// The drawing inside a module button, in a square of the given side at the origin.
void PaintModuleDrawing(QPainter &painter, Module module, double side, const QColor &ink)
{
    // The pen is 5% of the side, so a 120-pixel square draws 6-pixel strokes; every shape scales
    // from side and r = 0.36 side (43.2 for 120).
    painter.setPen(QPen(ink, side * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF c(side / 2, side / 2);
    const double r = side * 0.36;
    switch (module) {
    case Module::Web:
        // A globe: its rim, the equator and two meridians.
        painter.drawEllipse(c, r, r);
        painter.drawEllipse(c, r * 0.45, r);
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        break;
    case Module::SystemTools: {
        // A cog: a ring with eight teeth and a hub.
        painter.save();
        painter.translate(c);
        painter.setBrush(ink);
        for (int i = 0; i < 8; ++i) {
            // Each tooth spans 0.65 r to 1.05 r from the centre, so it overlaps the ring at 0.7 r;
            // each pass turns the next tooth into place.
            painter.drawRoundedRect(QRectF(-side * 0.06, -r * 1.05, side * 0.12, r * 0.4), 2, 2);
            painter.rotate(45);
        }
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(0, 0), r * 0.7, r * 0.7);
        painter.drawEllipse(QPointF(0, 0), r * 0.28, r * 0.28);
        painter.restore();
        break;
    }
    case Module::Statistics: {
        // A bar chart on its axis.
        const double base = c.y() + r;
        painter.drawLine(QPointF(c.x() - r, base), QPointF(c.x() + r, base));
        painter.setBrush(ink);
        // Heights are multiples of r; with r = 43.2 the tallest bar is 75.6 pixels, drawn up from
        // the axis at c.y + r.
        const double heights[] = {0.8, 1.4, 1.05, 1.75};
        for (int i = 0; i < 4; ++i) {
            const double w = r * 0.32;
            // Bars are 0.32 r wide on a 0.46 r pitch from 0.18 r inside the axis's left end, so
            // the fourth ends at 0.88 r, inside the axis.
            const double x = c.x() - r + r * 0.18 + i * r * 0.46;
            painter.drawRect(QRectF(x, base - r * heights[i], w, r * heights[i]));
        }
        break;
    }
    }
}

QString ModuleCaption(Module module)
{
    switch (module) {
    case Module::Web:
        return QStringLiteral("信息管理");
    case Module::SystemTools:
        return QStringLiteral("系统工具");
    case Module::Statistics:
        return QStringLiteral("统计报表");
    }
    // Reached only for a value outside the enumeration, which then gets no caption.
    return {};
}

QString ModuleDescription(Module module)
{
    switch (module) {
    case Module::Web:
        return QStringLiteral("在浏览器中打开Marrowfield信息管理系统，以当前用户登录：\n"
                              "组织、党员、发展党员、组织生活的日常录入与查询。");
    case Module::SystemTools:
        return QStringLiteral("打开系统维护工具，以当前用户登录：\n"
                              "用户与权限、数据上报与接收、备份与恢复、信息集与代码集的维护。");
    case Module::Statistics:
        return QStringLiteral("打开统计报表模块：\n按本单位及下级单位的数据生成、查看和上报统计报表。");
    }
    return {};
}

} // namespace

QPixmap Loaded(const QString &programFolder, const QString &fileName, const QPixmap &painted)
{
    const QString file = QDir(programFolder).filePath(QStringLiteral("Picture/") + fileName);
    // A missing, non-regular or unreadable file falls back to the painted picture.
    if (QFileInfo(file).isFile()) {
        QPixmap own(file);
        if (!own.isNull())
            return own.scaled(painted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return painted;
}

QPixmap LoginFace(const QSize &size)
{
    QPixmap pixmap = Blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all(QPointF(0, 0), size);
    // The red band is always the top 120 pixels, whatever the height; the gold rule covers y 118
    // to 122, across its lower edge.
    PaintRedFace(painter, QRectF(0, 0, size.width(), 120));
    painter.fillRect(QRectF(0, 120, size.width(), size.height() - 120), QColor(0xfb, 0xf6, 0xee));
    painter.fillRect(QRectF(0, 118, size.width(), 4), kGold);
    PaintEmblem(painter, QPointF(62, 60), 34);
    painter.setPen(kPaleGold);
    painter.setFont(Font(30, true));
    painter.drawText(QRectF(112, 22, size.width() - 124, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Marrowfield"));
    painter.setFont(Font(16));
    painter.drawText(QRectF(114, 66, size.width() - 124, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("党组织和党员信息管理系统"));
    painter.setPen(QPen(QColor(0x8e, 0x16, 0x16, 120), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
    return pixmap;
}

QPixmap LoginButton(const QString &text, bool highlighted)
{
    // Always 110 by 36, whatever the text; the one-pixel inset keeps the pen of up to 2 pixels
    // inside the pixmap.
    QPixmap pixmap = Blank(QSize(110, 36));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 36);
    gradient.setColorAt(0, highlighted ? QColor(0xe0, 0x4e, 0x3c) : kRed);
    gradient.setColorAt(1, highlighted ? kRed : kDeepRed);
    painter.setBrush(gradient);
    painter.setPen(QPen(highlighted ? kGold : kDeepRed, highlighted ? 2 : 1));
    painter.drawRoundedRect(QRectF(1, 1, 108, 34), 6, 6);
    painter.setPen(highlighted ? kPaleGold : Qt::white);
    painter.setFont(Font(16, true));
    painter.drawText(QRectF(0, 0, 110, 36), Qt::AlignCenter, text);
    return pixmap;
}

QPixmap MainFace(const QSize &size)
{
    QPixmap pixmap = Blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintRedFace(painter, QRectF(QPointF(0, 0), size));
    PaintEmblem(painter, QPointF(70, 64), 36);
    painter.setPen(kPaleGold);
    painter.setFont(Font(32, true));
    painter.drawText(QRectF(124, 24, 600, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Marrowfield(基层版)"));
    painter.setFont(Font(16));
    painter.drawText(QRectF(126, 72, 600, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("党组织和党员信息管理系统"));
    painter.fillRect(QRectF(40, 118, size.width() - 80, 2), QColor(0xf3, 0xc9, 0x5c, 160));
    painter.setPen(QColor(0xff, 0xf3, 0xc4, 200));
    painter.setFont(Font(12));
    painter.drawText(QRectF(0, size.height() - 28, size.width(), 20), Qt::AlignCenter,
                     QStringLiteral("请选择要进入的模块"));
    return pixmap;
}

QPixmap ModuleButton(Module module, bool highlighted)
{
    QPixmap pixmap = Blank(kModuleSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset 4 pixels on each side, 202 by 222 in the 210 by 230 pixmap, so the 3-pixel highlighted
    // pen is not clipped.
    const QRectF card(4, 4, kModuleSize.width() - 8, kModuleSize.height() - 8);
    QLinearGradient gradient(card.topLeft(), card.bottomLeft());
    if (highlighted) {
        gradient.setColorAt(0, QColor(0xff, 0xf7, 0xdc));
        gradient.setColorAt(1, kGold);
    } else {
        gradient.setColorAt(0, QColor(0xff, 0xff, 0xff, 40));
        gradient.setColorAt(1, QColor(0xff, 0xff, 0xff, 18));
    }
    painter.setBrush(gradient);
    painter.setPen(QPen(highlighted ? kPaleGold : QColor(0xf3, 0xc9, 0x5c, 150), highlighted ? 3 : 1.5));
    painter.drawRoundedRect(card, 14, 14);
    const QColor ink = highlighted ? kDeepRed : kPaleGold;
    painter.save();
    // Moves the origin to (45, 30), centring the 120-pixel drawing square horizontally; it ends at
    // y 150, above the caption's box from 162 to 202.
    painter.translate(card.center().x() - 60, card.top() + 26);
    PaintModuleDrawing(painter, module, 120, ink);
    painter.restore();
    painter.setPen(ink);
    painter.setFont(Font(22, true));
    painter.drawText(QRectF(card.left(), card.bottom() - 64, card.width(), 40), Qt::AlignCenter, ModuleCaption(module));
    return pixmap;
}

QPixmap SmallButton(Small kind, bool highlighted)
{
    QPixmap pixmap = Blank(kSmallSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlighted) {
        painter.setPen(Qt::NoPen);
        // Close lights up solid red; the other kinds get a faint white wash.
        painter.setBrush(kind == Small::Close ? QColor(0xe8, 0x11, 0x23) : QColor(0xff, 0xff, 0xff, 60));
        painter.drawRoundedRect(QRectF(0, 0, kSmallSize.width(), kSmallSize.height()), 4, 4);
    }
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // The centre of the 30 by 26 button is (15, 13); the minimise stroke lies 4 pixels below it,
    // and the cross spans 12 by 12.
    const QPointF c(kSmallSize.width() / 2.0, kSmallSize.height() / 2.0);
    switch (kind) {
    case Small::Minimise:
        painter.drawLine(QPointF(c.x() - 7, c.y() + 4), QPointF(c.x() + 7, c.y() + 4));
        break;
    case Small::Close:
    case Small::Exit:
        painter.drawLine(QPointF(c.x() - 6, c.y() - 6), QPointF(c.x() + 6, c.y() + 6));
        painter.drawLine(QPointF(c.x() + 6, c.y() - 6), QPointF(c.x() - 6, c.y() + 6));
        break;
    }
    return pixmap;
}

QPixmap DescriptionPanel(Module module)
{
    QPixmap pixmap = Blank(kPanelSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x5a, 0x0c, 0x0c, 110));
    painter.setPen(QPen(QColor(0xf3, 0xc9, 0x5c, 120), 1));
    painter.drawRoundedRect(QRectF(0.5, 0.5, kPanelSize.width() - 1, kPanelSize.height() - 1), 10, 10);
    painter.setPen(kPaleGold);
    painter.setFont(Font(20, true));
    painter.drawText(QRectF(24, 10, kPanelSize.width() - 48, 30), Qt::AlignLeft | Qt::AlignVCenter, ModuleCaption(module));
    painter.setPen(Qt::white);
    painter.setFont(Font(14));
    painter.drawText(QRectF(24, 42, kPanelSize.width() - 48, 50), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     ModuleDescription(module));
    return pixmap;
}

QString ModuleFileName(Module module, bool highlighted)
{
    // Web is 1, system tools 2 and statistics 3; the second digit is 2 when highlighted, so the
    // highlighted system tools button is t22.jpg.
    const int number = module == Module::Web ? 1 : module == Module::SystemTools ? 2 : 3;
    return QStringLiteral("t%1%2.jpg").arg(number).arg(highlighted ? 2 : 1);
}

QString SmallFileName(Small kind, bool highlighted)
{
    switch (kind) {
    case Small::Exit:
        return highlighted ? QStringLiteral("tc1.jpg") : QStringLiteral("tc.jpg");
    case Small::Minimise:
        return highlighted ? QStringLiteral("img61.jpg") : QStringLiteral("img60.jpg");
    case Small::Close:
        return highlighted ? QStringLiteral("img71.jpg") : QStringLiteral("img70.jpg");
    }
    return {};
}

} // namespace LauncherPictures
