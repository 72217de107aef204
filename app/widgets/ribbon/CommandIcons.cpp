/*
 * Turns a command's id and caption into an icon that is painted on demand. CommandIcon derives a
 * colour from the id and up to two letters from the caption and hands both to TileIcon, whose
 * QIcon owns an engine holding just these two values. The engine paints each pixmap asked of it
 * afresh, so no size is fixed beforehand.
 */
#include "app/widgets/ribbon/CommandIcons.h"

#include "app/mainwindow/commands/CommandLayout.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace kivo {

namespace {

class TTileIconEngine : public QIconEngine {
public:
    TTileIconEngine(QColor colour, QString letters)
        : m_colour(colour)
        , m_letters(std::move(letters))
    { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Q_UNUSED(state);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor fill = mode == QIcon::Disabled ? QColor(190, 190, 190) : m_colour;
        const QRectF tile = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = tile.width() / 6;
        painter->setPen(QPen(fill.darker(140), 1));
        painter->setBrush(fill);
        painter->drawRoundedRect(tile, radius, radius);
        QFont font = painter->font();
        font.setBold(true);
        // Two letters get a smaller size so that they fit: in a 24 pixel tile 24 * 0.42 gives 10,
        // while a single letter gets 24 * 0.55, cut to 13. Very small tiles keep at least 4, as a
        // pixel size must be above zero.
        font.setPixelSize(std::max(4, int(rect.height() * (m_letters.size() > 1 ? 0.42 : 0.55))));
        painter->setFont(font);
        painter->setPen(mode == QIcon::Disabled ? QColor(245, 245, 245) : QColor(Qt::white));
        painter->drawText(rect, Qt::AlignCenter, m_letters);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QSize device = size * scale;
        QPixmap pixmap(device);
        pixmap.fill(Qt::transparent);
        {
            // The block ends the painter before the pixmap is changed and returned. A size of 24
            // by 24 at scale 2 is painted as 48 by 48 pixels, and the ratio 2 makes it count as 24
            // by 24 again.
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(), device), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QIconEngine* clone() const override { return new TTileIconEngine(m_colour, m_letters); }

private:
    QColor m_colour;
    QString m_letters;
};

} // namespace

QString CommandInitials(const QString& caption)
{
    QString letters;
    for (const QString& word : PlainCaption(caption).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A word that starts with a sign gives no letter: "Zoom (all) plates" becomes "ZP".
        if (!word.front().isLetterOrNumber())
            continue;
        letters += word.front().toUpper();
        if (letters.size() == 2)
            break;
    }
    return letters;
}

QIcon CommandIcon(const QString& id, const QString& caption)
{
    // Hues spread over the wheel by the id, kept dark enough for white letters.
    const int hue = int(qHash(id) % 360);
    return TileIcon(QColor::fromHsv(hue, 150, 170), CommandInitials(caption));
}

QIcon TileIcon(const QColor& colour, const QString& letters)
{
    return QIcon(new TTileIconEngine(colour, letters));
}

} // namespace kivo
