/*
 * Renders an SVG into a pixmap at a widget's pixel ratio and paints texts into it, with labels
 * serving as the description of font, colour, alignment and place.
 */
#include "app/widgets/startup/StartPictures.h"

#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace kivo {

QPixmap RenderStartPicture(const QString& resource, const QWidget* widget)
{
    QSvgRenderer svg(resource);
    const QSize size = svg.defaultSize();
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    // An SVG of 400 x 300 at a ratio of 1.5 gets 600 x 450 device pixels. With the ratio set
    // before painting starts, the painter still works in 400 x 300 coordinates, the same units as
    // label geometry.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return picture;
}

void DrawLabelTexts(QPixmap& picture, const std::vector<const QLabel*>& labels)
{
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const QLabel* label : labels) {
        painter.setFont(label->font());
        painter.setPen(label->palette().color(QPalette::WindowText));
        // A text longer than its place ends in an ellipsis rather than a cut glyph.
        const QString text = painter.fontMetrics().elidedText(label->text(), Qt::ElideRight, label->width());
        painter.drawText(label->geometry(), int(label->alignment()), text);
    }
}

} // namespace kivo
