#include "app/browser/ListIcons.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <functional>

#include "app/browser/Countries.h"

namespace velmora {

namespace {

// A picture drawn at each scale by `draw` on a grid of the size's points, so that it is sharp at
// any.
QIcon DrawnIcon(QSize size, const std::function<void(QPainter&, int scale)>& draw) {
    QIcon icon;
    for (const int scale : {1, 2, 3}) {
        QPixmap picture(size * scale);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, scale);
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

}  // namespace

// The Host cell's picture: a star for a favourite (its room kept for the others, so that the
// names line up), then the country's flag.
QIcon HostIcon(const QString& country, bool favourite) {
    static QHash<QString, QIcon> made;
    const QIcon flag = Countries::Carried().flagOf(country);
    const QString key =
        (flag.isNull() ? QString() : country) + (favourite ? QStringLiteral("*") : QString());
    if (const auto found = made.constFind(key); found != made.constEnd()) {
        return *found;
    }
    const QIcon icon = DrawnIcon({29, 11}, [&](QPainter& painter, int scale) {
        if (favourite) {
            QPolygonF star;
            for (int point = 0; point < 10; ++point) {
                const double radius = point % 2 == 0 ? 5.4 : 2.3;
                const double angle = -M_PI / 2 + point * M_PI / 5;
                star << QPointF(5.5 + radius * std::cos(angle), 5.8 + radius * std::sin(angle));
            }
            painter.setPen(QPen(QColor(0x9a, 0x67, 0x00), 0.8));
            painter.setBrush(QColor(0xf2, 0xb7, 0x05));
            painter.drawPolygon(star);
        }
        if (!flag.isNull()) {
            painter.drawPixmap(QRectF(13, 0, 16, 11), flag.pixmap(QSize(16, 11), scale), QRectF());
        }
    });
    made.insert(key, icon);
    return icon;
}

// An eye: the server is watched.
const QIcon& WatchIcon() {
    static const QIcon icon = DrawnIcon({12, 12}, [](QPainter& painter, int) {
        painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 1.4));
        QPainterPath lids;
        lids.moveTo(0.8, 6);
        lids.quadTo(6, -0.5, 11.2, 6);
        lids.quadTo(6, 12.5, 0.8, 6);
        painter.drawPath(lids);
        painter.setBrush(QColor(0x1f, 0x4e, 0x8c));
        painter.drawEllipse(QPointF(6, 6), 1.9, 1.9);
    });
    return icon;
}

// A padlock, drawn so that it is sharp at any scale.
const QIcon& LockIcon() {
    static const QIcon icon = DrawnIcon({12, 12}, [](QPainter& painter, int) {
        painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.6));
        painter.drawArc(QRectF(3, 1, 6, 7), 0, 180 * 16);
        painter.drawLine(QPointF(3, 4.5), QPointF(3, 6));
        painter.drawLine(QPointF(9, 4.5), QPointF(9, 6));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xb0, 0x80, 0x10));
        painter.drawRoundedRect(QRectF(1.5, 5.5, 9, 6), 1.2, 1.2);
    });
    return icon;
}

}  // namespace velmora
