/*
 * Checks how a grid of heights becomes points in a drawing area and then painted pixels. The first
 * test projects single grid points under changing rotation and zoom and compares them with the
 * centre of a 200 x 200 area. The second paints into an image and counts the pixels in the
 * palette's colour, first with heights set and then after they are cleared.
 */
#include "views/SurfaceProjection.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

TEST(SurfaceProjection, TurnsTiltsAndZoomsAroundTheCentre)
{
    TSurfaceProjection surface;
    surface.SetGrid(3, 3);
    // Heights run from 0 at (0, 0) to 8 at (2, 2), so the middle point at height 4 is halfway
    // along all three axes and has to land on the centre.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            surface.SetValue(c, r, r * 3 + c);
    surface.SetValue(5, 5, 1); // outside: ignored
    EXPECT_EQ(surface.PointCount(), 9);
    EXPECT_TRUE(std::isnan(surface.Value(3, 0)));

    const QRectF area(0, 0, 200, 200);
    surface.Rotation = 0;
    surface.Elevation = 0;
    // Unturned and untilted: columns run left to right, heights upwards, the middle at the centre.
    const QPointF middle = surface.Project(1, 1, 4, area);
    EXPECT_NEAR(middle.x(), 100, 1e-9);
    EXPECT_NEAR(middle.y(), 100, 1e-9);
    EXPECT_LT(surface.Project(0, 1, 4, area).x(), surface.Project(2, 1, 4, area).x());
    EXPECT_GT(surface.Project(1, 1, 0, area).y(), surface.Project(1, 1, 8, area).y());

    surface.Rotation = 90;
    const QPointF turned = surface.Project(2, 1, 4, area);
    EXPECT_NEAR(turned.x(), 100, 1e-9); // a quarter turn brings the column axis into depth
    // After the quarter turn the column neighbour has no sideways offset left, so the row
    // neighbour's sideways offset is added to give a length that shows the effect of the zoom.
    const double half
        = std::abs(surface.Project(2, 1, 4, area).y() - 100) + std::abs(surface.Project(1, 2, 4, area).x() - 100);
    surface.Zoom = 200;
    const double doubled
        = std::abs(surface.Project(2, 1, 4, area).y() - 100) + std::abs(surface.Project(1, 2, 4, area).x() - 100);
    EXPECT_NEAR(doubled, 2 * half, 1e-9);
}

TEST(SurfaceProjection, PaintsThePaletteColoursOfItsCells)
{
    TSurfaceProjection surface;
    surface.SetGrid(4, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            surface.SetValue(c, r, 1);
    // The palette ignores the height, so an exactly red pixel can only come from a filled cell.
    surface.Palette = [](double) { return QColor(Qt::red); };
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    surface.Paint(painter, image.rect());
    painter.end();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_GT(red, 500);

    // Without heights nothing but the floor is drawn.
    surface.Clear();
    image.fill(Qt::white);
    QPainter again(&image);
    surface.Paint(again, image.rect());
    again.end();
    red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_EQ(red, 0);
}

} // namespace
