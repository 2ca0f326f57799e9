#pragma once

#include <QPainterPath>
#include <QPointF>

#include <cmath>

// A five-pointed star centred on the point, point upwards: the emblem painted on the login
// face and on the main window's pictures.
inline QPainterPath StarPath(QPointF centre, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0) ? outer : inner;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}
