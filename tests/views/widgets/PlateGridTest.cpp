/*
 * Checks the plate grid widget together with the real view controller: layout, painting, mouse and
 * wheel signals, zoom, scrolling and hints. The fixture's open() builds a plate, connects it to a
 * scripted data source and shows the panel, so it has to run before anything else in a fixture
 * test. From there the tests act on the controller or send events to the viewport, and read the
 * result from the grid's geometry or from pixels of a grabbed image. Cells are addressed as row,
 * column from 1, with 0 for the headers, while FocusedCell() gives a QPoint of column, row.
 */
#include "views/widgets/PlateGrid.h"

#include "views/plate/PlateViewController.h"

#include "core/ProgramState.h"
#include "core/errors/AuditTrail.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/ProgramOptions.h"
#include "model/PlateLayout.h"
#include "tests/support/gui/ScriptedPlateDataSource.h"
#include "tests/support/gui/WidgetShots.h"
#include "views/widgets/ProtocolViewController.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace {

// A real plate view over a plate of the given size, one data row, values row * 100 + col, in a shown panel.
class PlateGridTest : public ::testing::Test {
protected:
    // Resets the program-wide state first, so that a test does not depend on those run before it.
    // The panel is created before the view gets its data and plate, and its size is set before it
    // is shown. The function returns void because ASSERT_TRUE requires that.
    void open(int32_t wells, QSize panelSize = {720, 480})
    {
        InitNumberFormats();
        ResetProgramState();
        ResetProgramOptions();
        // This is a static member, so a width left behind by another test in the same process
        // would change the header column here.
        TPlateLayout::FirstColWidth = PlateHeaderSize;
        plate = std::make_unique<TPlate>(QStringLiteral("P"), wells);
        for (int32_t row = 1; row <= plate->RowCount(); ++row)
            for (int32_t col = 1; col <= plate->ColumnCount(); ++col)
                plate->AddWell(std::make_unique<TWell>(MakeWellName(row, col)));
        rows.AddRow(0x0000FF, true);
        rows.Renumber();
        // Row 2, column 3 gives 203. Columns go up to 48 at most in these tests, so no two wells
        // share a value.
        source.Value = [](int32_t row, int32_t col) { return QVariant(row * 100 + col); };
        panel = std::make_unique<TPlateGridPanel>(view, nullptr);
        panel->resize(panelSize);
        view.Attach(&source, &rows);
        TPlateViewEvents events;
        // Asked through a callback that reads viewMode at the time of the call, so a test can
        // change the mode after open().
        events.OnGetViewState = [this](int32_t& cycle, int32_t& mode) {
            cycle = 0;
            mode = viewMode;
        };
        view.SetEvents(events);
        view.SetPlate(plate.get());
        grid()->SetPlateSize(plate->ColumnCount(), plate->RowCount());
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    TPlateGrid* grid() const { return panel->Grid(); }
    QImage grab() const { return grid()->grab().toImage(); }
    // Where a viewport point lands in the grabbed image (the image is the scroll area's, in device pixels).
    static QColor pixel(const QImage& image, QPoint at)
    {
        // At a ratio of 2 the point (10, 5) is read from image pixel (20, 10); at 1 the two are
        // the same.
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
    }
    // The device pixels of a rectangle in viewport points.
    static QRect devicePixels(const QImage& image, const QRect& r)
    {
        const qreal ratio = image.devicePixelRatio();
        return {int(r.left() * ratio), int(r.top() * ratio), int(r.width() * ratio), int(r.height() * ratio)};
    }
    void saveShot(const QString& name) const { SaveWidgetShot(*panel, name); }

    // Members are destroyed from the bottom up: the panel goes first, then the view it was built
    // on, then the plate, source and rows that the view was given.
    TRows rows;
    ScriptedPlateDataSource source;
    std::unique_ptr<TPlate> plate;
    TPlateViewController view {QStringLiteral("Plate")};
    std::unique_ptr<TPlateGridPanel> panel;
    int32_t viewMode = pvmValues;
};

TEST_F(PlateGridTest, LaysOutCentredAndDrawsHeadersCellsAndTheMarkedFrame)
{
    open(96);
    // A 96-well plate has 12 columns and 8 rows; the header column and row make it 13 and 9. The
    // visible counts below leave the headers out.
    EXPECT_EQ(grid()->ColumnCount(), 13);
    EXPECT_EQ(grid()->RowCount(), 9);
    EXPECT_EQ(view.GetZoomPercent(), 100);
    // Fit mode: every well shows, the grid sits in the middle of the panel.
    EXPECT_EQ(grid()->VisibleColumnCount(), 12);
    EXPECT_EQ(grid()->VisibleRowCount(), 8);
    const QRect g = grid()->geometry();
    // QRect::right() is left + width - 1, hence the extra 1 in the right margin. An odd remainder
    // cannot be halved: 119 spare pixels split into 59 and 60, so a difference of 1 is accepted.
    EXPECT_LE(std::abs(g.left() - (panel->width() - g.right() - 1)), 1);
    EXPECT_FALSE(grid()->horizontalScrollBar()->isVisible());

    view.SelectCell(2, 3, true);
    QApplication::processEvents();
    const QImage image = grab();
    saveShot(QStringLiteral("plate-grid-96"));
    ASSERT_FALSE(image.isNull());
    // The marked frame: black 2 pixels inside the cell's edge; an unmarked cell's edge is not black.
    const QRect marked = grid()->CellRect(2, 3);
    EXPECT_EQ(pixel(image, marked.topLeft() + QPoint(1, marked.height() / 2)), QColor(Qt::black));
    const QRect plain = grid()->CellRect(4, 5);
    EXPECT_NE(pixel(image, plain.topLeft() + QPoint(1, plain.height() / 2)), QColor(Qt::black));
    // The header row holds dark text pixels (the column numbers), the corner none.
    const auto darkPixels = [&](const QRect& cell) {
        const QRect r = devicePixels(image, cell);
        int n = 0;
        // bottom() and right() name the last pixel inside a QRect, so the loops need <= to cover
        // the whole cell.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += image.pixelColor(x, y).lightness() < 100;
        return n;
    };
    EXPECT_GT(darkPixels(grid()->CellRect(0, 12)), 0);
    EXPECT_GT(darkPixels(grid()->CellRect(8, 0)), 0);
    EXPECT_EQ(darkPixels(grid()->CellRect(0, 0)), 0);
    EXPECT_FALSE(view.HasDeactivated);
}

// The quadrant lines of large plates lie on the grid line and never over a cell's right or top edge, where its
// values reach.
TEST_F(PlateGridTest, QuadrantLinesLeaveTheCellsValuesWhole)
{
    open(96);
    // One line after column 6 and one after row 4, the middle of a plate of 12 by 8.
    grid()->SetQuadrantLines({6}, {4});
    grid()->viewport()->update();
    QApplication::processEvents();
    const QImage image = grab();
    ASSERT_FALSE(image.isNull());
    const QRect left = grid()->CellRect(2, 6);
    EXPECT_NE(pixel(image, QPoint(left.right(), left.center().y())), QColor(Qt::black));
    // The line takes the first pixel past column 6, while right() itself still belongs to the
    // cell.
    EXPECT_EQ(pixel(image, QPoint(left.right() + 1, left.center().y())), QColor(Qt::black));
    const QRect below = grid()->CellRect(5, 3);
    EXPECT_NE(pixel(image, QPoint(below.center().x(), below.top())), QColor(Qt::black));
    // Row 5 is the first row under the line, so the line is the pixel just above its top.
    EXPECT_EQ(pixel(image, QPoint(below.center().x(), below.top() - 1)), QColor(Qt::black));
}

TEST_F(PlateGridTest, ReportsTheCellsUnderSyntheticEventsAndCtrlWheel)
{
    open(384);
    saveShot(QStringLiteral("plate-grid-384"));
    QList<QString> seen;
    const auto text = [](const char* what, const TPlateGridHit& h) {
        return QStringLiteral("%1 %2,%3").arg(QLatin1String(what)).arg(h.Row).arg(h.Col);
    };
    QObject::connect(grid(), &TPlateGrid::CellPressed, grid(),
        [&](const TPlateGridHit& h, Qt::MouseButton, Qt::KeyboardModifiers) { seen << text("press", h); });
    QObject::connect(grid(), &TPlateGrid::CellMoved, grid(),
        [&](const TPlateGridHit& h, Qt::MouseButtons, Qt::KeyboardModifiers) { seen << text("move", h); });
    QObject::connect(grid(), &TPlateGrid::CellReleased, grid(),
        [&](const TPlateGridHit& h, Qt::MouseButton, Qt::KeyboardModifiers) { seen << text("release", h); });
    QObject::connect(grid(), &TPlateGrid::ZoomRequested, grid(), [&](bool in) { seen << (in ? "in" : "out"); });

    QWidget* target = grid()->viewport();
    const auto send = [&](QEvent::Type type, int32_t row, int32_t col, Qt::MouseButtons held) {
        const QPointF at = grid()->CellRect(row, col).center();
        // A move changes no button, so its own button is NoButton and only the held buttons tell
        // that it is a drag.
        QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, 3, 4, Qt::LeftButton);
    send(QEvent::MouseMove, 5, 6, Qt::LeftButton);
    // Qt leaves the released button out of the held buttons, so none are held here.
    send(QEvent::MouseButtonRelease, 16, 24, Qt::NoButton);
    send(QEvent::MouseButtonPress, 0, 7, Qt::LeftButton);
    // A positive delta asks to zoom in and a negative one to zoom out. Zero must emit nothing, so
    // three wheel events add two entries to the list.
    for (int delta : {120, -120, 0}) {
        const QPointF at = target->rect().center();
        QWheelEvent wheel(
            at, target->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
    EXPECT_EQ(seen, (QList<QString> {"press 3,4", "move 5,6", "release 16,24", "press 0,7", "in", "out"}));
    // The point is column 4, row 3, from the first press. The later move, release and header press
    // at 0,7 have left it alone.
    EXPECT_EQ(grid()->FocusedCell(), QPoint(4, 3)) << "a press on a well focuses it";
}

TEST_F(PlateGridTest, ZoomScrollsInWholeCellsAndTheArrowsKeepTheFocusInView)
{
    open(1536, {900, 640});
    saveShot(QStringLiteral("plate-grid-1536"));
    EXPECT_EQ(grid()->VisibleColumnCount(), 48);
    view.SetZoomPercent(400);
    QApplication::processEvents();
    EXPECT_GT(view.GetZoomPercent(), 100);
    const int32_t visibleRows = grid()->VisibleRowCount();
    // With all 32 rows in view the walk below would have nothing to scroll.
    ASSERT_LT(visibleRows, 32);
    EXPECT_TRUE(grid()->verticalScrollBar()->isVisible());
    // Walking down past the last visible row scrolls one row at a time.
    grid()->setFocus();
    // Starting from row 1, one key press per visible row ends just past the last one: with 10
    // visible rows, 10 presses reach row 11 and the top row becomes 2.
    for (int32_t i = 0; i < visibleRows; ++i)
        QTest::keyClick(grid(), Qt::Key_Down);
    EXPECT_EQ(grid()->FocusedCell(), QPoint(1, visibleRows + 1));
    EXPECT_EQ(grid()->TopRow(), 2);
    EXPECT_TRUE(grid()->CellRect(1, 1).isEmpty()) << "scrolled out";
    // A round trip: the centre of the scrolled cell's rectangle must map back to the same row.
    EXPECT_EQ(grid()->HitAt(grid()->CellRect(visibleRows + 1, 1).center()).Row, visibleRows + 1);
    // The hint window shows the well and its lines, and hides on empty text.
    view.ShowHint(2, 1);
    EXPECT_TRUE(grid()->HintShown().startsWith("Well B01")) << grid()->HintShown().toStdString();
    view.HideHint();
    EXPECT_TRUE(grid()->HintShown().isEmpty());
}

// A 1536-well plate in fit mode shows its last column and row whole, at scale 1 and (its own ctest entry) at
// scale 2: no scroll bar, the last cell inside the viewport, the grid lines right of and below it.
TEST_F(PlateGridTest, TheLastColumnAndRowShowWholeInFitMode)
{
    open(1536, {1070, 570});
    for (const QSize size : {QSize(1070, 570), QSize(900, 640), QSize(1286, 603), QSize(733, 517), QSize(1600, 1100)}) {
        SCOPED_TRACE(size.width());
        panel->resize(size);
        QApplication::processEvents();
        EXPECT_FALSE(grid()->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(grid()->verticalScrollBar()->isVisible());
        const QRect last = grid()->CellRect(32, 48);
        ASSERT_FALSE(last.isEmpty());
        // Leaves at least one pixel for the closing grid line: in a viewport 1000 wide the cell
        // ends at 998 or before, and the line fits at 999.
        EXPECT_LT(last.right(), grid()->viewport()->width() - 1);
        EXPECT_LT(last.bottom(), grid()->viewport()->height() - 1);
        EXPECT_LE(grid()->geometry().right(), panel->width() - 1);
        const QImage image = grab();
        EXPECT_EQ(pixel(image, QPoint(last.right() + 1, last.center().y())), QColor(0xA0, 0xA0, 0xA0));
        EXPECT_EQ(pixel(image, QPoint(last.center().x(), last.bottom() + 1)), QColor(0xA0, 0xA0, 0xA0));
    }
}

TEST(PlateGridFactory, TheViewsMakeTheRealControllerAndItsGrid)
{
    TProtocolViewsFactory factory;
    TProtocolViewPages pages;
    std::unique_ptr<IPlateViewController> plate = factory.CreatePlateViewController(QStringLiteral("Microplate"));
    // Proves the concrete type, which the static_casts further down rely on.
    ASSERT_NE(dynamic_cast<TPlateViewController*>(plate.get()), nullptr);
    std::unique_ptr<QWidget> page(pages.CreatePlatePage(*plate, nullptr));
    auto* grid = page->findChild<TPlateGrid*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(static_cast<TPlateViewController*>(plate.get())->Grid(), grid);
    // The page owns the grid and is destroyed while the controller lives on, so the controller
    // must not keep a pointer to it.
    page.reset();
    EXPECT_EQ(static_cast<TPlateViewController*>(plate.get())->Grid(), nullptr) << "the grid unbinds itself";
}

} // namespace
