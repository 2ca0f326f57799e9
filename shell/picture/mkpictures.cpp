// Paints the pictures of the system tools' main window and writes them as JPEG files into the
// folder named on the command line (the build's Picture folder beside the programs). The
// pictures are drawn here rather than kept as binary files, so they can be changed in review.
//
// mkpictures <folder>

#include "common/gui/StarPath.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Sizes the main window lays its controls out by.
constexpr int kWindowWidth = 810;
constexpr int kWindowHeight = 589;
// The banner gradient ends here, and a 4-pixel gold rule is laid directly under it, covering rows
// 118 to 121.
constexpr int kBannerHeight = 118;
// Tiles are square; Tile insets the rounded face 4 pixels on each side, giving a 142-pixel face,
// and the icon painters draw in the full 150-pixel frame.
constexpr int kTileSize = 150;
constexpr int kStripWidth = 780;
// Strip draws its border inset by 1 pixel, so the rounded outline spans 778 by 54.
constexpr int kStripHeight = 56;

// Each image is first filled with this colour, so the antialiased rounded corners of the tiles and
// the strip blend into the band they are shown on.
const QColor kPaper(0xf7, 0xf1, 0xe6);    // the window's middle band; tiles sit on it
const QColor kRedDark(0x8c, 0x1c, 0x13);
const QColor kRed(0xc7, 0x3a, 0x2c);
const QColor kGold(0xf3, 0xc9, 0x5c);
const QColor kInk(0x4a, 0x2a, 0x20);
const QColor kSlate(0x6b, 0x5a, 0x4e);

// The font is asked for by family name only; where that family is missing, Qt substitutes another,
// so captions still draw but may look different. Sizes are in pixels.
QFont CjkFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Builds the full window background in paint order: paper fill, banner gradient with its gold
// rule, stars, two lines of text, then the foot. Later fills cover earlier ones.
QImage Background()
{
    QImage image(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient banner(0, 0, 0, kBannerHeight);
    banner.setColorAt(0, kRedDark);
    banner.setColorAt(1, kRed);
    p.fillRect(0, 0, kWindowWidth, kBannerHeight, banner);
    p.fillRect(0, kBannerHeight, kWindowWidth, 4, kGold);

    // With the pen off, the stars are filled gold and get no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawPath(StarPath(QPointF(70, 59), 30, 12));
    // Four small stars in an arc beside the large one, as on the flag.
    const QPointF small[] = {{108, 26}, {121, 43}, {121, 64}, {108, 81}};
    for (const QPointF &centre : small)
        p.drawPath(StarPath(centre, 7, 3));

    // The title starts at x 150, to the right of the stars, whose rightmost centre is at x 121,
    // and is centred vertically in rows 16 to 66.
    p.setPen(Qt::white);
    p.setFont(CjkFont(34, true));
    p.drawText(QRect(150, 16, 640, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Marrowfield 系统工具"));
    p.setPen(kGold);
    p.setFont(CjkFont(16, false));
    p.drawText(QRect(152, 66, 640, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("用户管理 · 数据包 · 系统维护 · 数据库"));

    // A quiet foot so the lower part of the window does not look unfinished.
    QLinearGradient foot(0, kWindowHeight - 60, 0, kWindowHeight);
    foot.setColorAt(0, kPaper);
    foot.setColorAt(1, QColor(0xea, 0xdc, 0xc4));
    // The foot fills the last 60 rows (529 to 588). The 3-pixel red rule on the next line then
    // covers its bottom rows, 586 to 588.
    p.fillRect(0, kWindowHeight - 60, kWindowWidth, 60, foot);
    p.fillRect(0, kWindowHeight - 3, kWindowWidth, 3, kRed);
    return image;
}

using IconPainter = std::function<void(QPainter &, QColor)>;

// Draws two figures, each a head circle over a half-disc body; a pie from 0 to 180 degrees, given
// in Qt's sixteenths of a degree, is the upper half. The second figure is drawn 30 percent
// lighter.
void PeopleIcon(QPainter &p, QColor ink)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(58, 40), 13, 13);
    p.drawPie(QRectF(34, 56, 48, 44), 0, 180 * 16);
    p.setBrush(ink.lighter(130));
    p.drawEllipse(QPointF(92, 44), 11, 11);
    p.drawPie(QRectF(72, 58, 40, 38), 0, 180 * 16);
}

// Draws an outlined box: a hexagon outline plus three lines meeting at (75, 58) give its top edges
// and front corner. Round caps and joins soften the ends of the 4-pixel strokes.
void PackageIcon(QPainter &p, QColor ink)
{
    p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPolygonF box;
    box << QPointF(48, 46) << QPointF(75, 34) << QPointF(102, 46) << QPointF(102, 84) << QPointF(75, 96)
        << QPointF(48, 84);
    p.drawPolygon(box);
    p.drawLine(QPointF(48, 46), QPointF(75, 58));
    p.drawLine(QPointF(102, 46), QPointF(75, 58));
    p.drawLine(QPointF(75, 58), QPointF(75, 96));
    // Up and down arrows: packages travel both ways.
    p.drawLine(QPointF(118, 42), QPointF(118, 72));
    p.drawLine(QPointF(111, 49), QPointF(118, 42));
    p.drawLine(QPointF(125, 49), QPointF(118, 42));
    // The down arrow sits left of the box at x 32 with its head at the lower end, y 88, mirroring
    // the up arrow, whose head is at y 42.
    p.drawLine(QPointF(32, 58), QPointF(32, 88));
    p.drawLine(QPointF(25, 81), QPointF(32, 88));
    p.drawLine(QPointF(39, 81), QPointF(32, 88));
}

// Draws eight teeth, one every 45 degrees. Each tooth is the same rounded rectangle, drawn from 38
// to 22 pixels above the centre after translating and rotating. The inner 5 pixels of each tooth
// overlap the 27-pixel body, so teeth and body join. save and restore undo each rotation before
// the next tooth.
void GearIcon(QPainter &p, QColor ink)
{
    const QPointF centre(75, 64);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(centre);
        p.rotate(i * 45.0);
        p.drawRoundedRect(QRectF(-7, -38, 14, 16), 2, 2);
        p.restore();
    }
    // The body with its hole, so the tile shows through whatever its colour.
    QPainterPath body;
    // Under the odd-even rule, the inner 11-pixel circle lies inside two shapes and is left
    // unfilled, which makes the hole.
    body.setFillRule(Qt::OddEvenFill);
    body.addEllipse(centre, 27, 27);
    body.addEllipse(centre, 11, 11);
    p.drawPath(body);
}

// Draws a cylinder: the full top ellipse, two sides from y 40 to 90, and the lower halves (180 to
// 360 degrees) of three ellipses. Those at y 54 and 67 are band lines; the one at y 80 is the
// bottom edge.
void DatabaseIcon(QPainter &p, QColor ink)
{
    p.setPen(QPen(ink, 4));
    p.setBrush(Qt::NoBrush);
    const QRectF top(44, 30, 62, 20);
    p.drawEllipse(top);
    p.drawLine(QPointF(44, 40), QPointF(44, 90));
    p.drawLine(QPointF(106, 40), QPointF(106, 90));
    p.drawArc(QRectF(44, 80, 62, 20), 180 * 16, 180 * 16);
    p.drawArc(QRectF(44, 54, 62, 20), 180 * 16, 180 * 16);
    p.drawArc(QRectF(44, 67, 62, 20), 180 * 16, 180 * 16);
}

// Paints one module tile. The same caption and icon give two faces: the selected one is red with a
// 4-pixel gold border and a gold icon; the other runs white to cream, with a 2-pixel border and a
// slate icon.
QImage Tile(const QString &caption, const IconPainter &icon, bool selected)
{
    QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF face(4, 4, kTileSize - 8, kTileSize - 8);
    QLinearGradient fill(0, face.top(), 0, face.bottom());
    if (selected) {
        fill.setColorAt(0, kRed);
        fill.setColorAt(1, kRedDark);
        p.setPen(QPen(kGold, 4));
    } else {
        fill.setColorAt(0, Qt::white);
        fill.setColorAt(1, QColor(0xef, 0xe6, 0xd6));
        p.setPen(QPen(QColor(0xd8, 0xc6, 0xaa), 2));
    }
    p.setBrush(fill);
    p.drawRoundedRect(face, 16, 16);

    const QColor ink = selected ? kGold : kSlate;
    // save and restore keep the icon painter's pen, brush and transforms from carrying over into
    // the caption drawn below.
    p.save();
    icon(p, ink);
    p.restore();

    p.setPen(selected ? Qt::white : kInk);
    p.setFont(CjkFont(19, true));
    // The caption band runs from y 104 to 136, below the icons, which end by y 102 (the gear's
    // lowest tooth).
    p.drawText(QRectF(4, 104, kTileSize - 8, 32), Qt::AlignCenter, caption);
    return image;
}

QImage Strip()
{
    QImage image(kStripWidth, kStripHeight, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, kStripHeight);
    fill.setColorAt(0, QColor(0xfd, 0xf3, 0xd8));
    fill.setColorAt(1, QColor(0xf0, 0xd9, 0xa4));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0xc9, 0xa0, 0x5a), 2));
    p.drawRoundedRect(QRectF(1, 1, kStripWidth - 2, kStripHeight - 2), 10, 10);
    return image;
}

// Writes the image as JPEG at quality 92 under the given name in the folder. On failure it prints
// the full path to standard error and answers false, which main turns into exit code 1.
bool Save(const QImage &image, const QDir &folder, const char *name)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (image.save(path, "JPG", 92))
        return true;
    std::fprintf(stderr, "mkpictures: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object comes first because painting text with QFont needs the font database
    // that a GUI application sets up.
    QGuiApplication app(argc, argv);
    // Exactly one argument, the folder, is accepted. Anything else exits with 2, which keeps usage
    // errors apart from folder and write failures, which exit with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkpictures <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists, so a rerun overwrites the pictures in
    // place.
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "mkpictures: cannot make %s\n", argv[1]);
        return 1;
    }

    // Each module yields two files from one caption and one icon painter: the selected face and
    // the normal face.
    const struct
    {
        const char *caption;
        IconPainter icon;
        const char *selected;
        const char *normal;
    } modules[] = {
        {"用户管理", PeopleIcon, "21.jpg", "11.jpg"},
        {"数据包管理", PackageIcon, "23.jpg", "13.jpg"},
        {"系统维护", GearIcon, "24.jpg", "14.jpg"},
        {"数据库管理", DatabaseIcon, "26.jpg", "16.jpg"},
    };
    // The && chain stops at the first failed write. Once ok is false, no later picture is painted
    // or saved, and the program exits with 1.
    bool ok = Save(Background(), folder, "PSMMain.jpg") && Save(Strip(), folder, "PSMStrip.jpg");
    for (const auto &m : modules) {
        const QString caption = QString::fromUtf8(m.caption);
        ok = ok && Save(Tile(caption, m.icon, true), folder, m.selected)
             && Save(Tile(caption, m.icon, false), folder, m.normal);
    }
    return ok ? 0 : 1;
}
