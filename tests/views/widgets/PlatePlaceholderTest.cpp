#include "views/widgets/ViewPages.h"

#include "tests/support/gui/ScriptedPlateDataSource.h"
#include "views/HeadlessViews.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(PlatePlaceholder, FollowsTheGridAndTheDataSourceOfItsController)
{
    THeadlessPlateViewController controller;
    ScriptedPlateDataSource source;
    source.Value = [](int32_t row, int32_t col) -> QVariant {
        if (row == 2 && col == 3)
            return QStringLiteral("overflow");
        // Row 1, column 4 gives 14. An invalid QVariant leaves a label with the well name alone,
        // as in C01.
        return row == 1 ? QVariant(row * 10 + col) : QVariant();
    };
    QWidget* page = GetViewPages()->CreatePlatePage(controller, nullptr);
    page->show();
    const auto cells = [&] { return page->findChildren<QLabel*>(QRegularExpression("^PlateCell_")).size(); };
    EXPECT_EQ(cells(), 0);
    EXPECT_NE(page->findChild<QLabel*>("PlateEmpty"), nullptr);

    controller.Attach(&source, nullptr);
    // Columns come first: 4 columns by 3 rows make 12 cells, from A01 to C04.
    controller.SetGridSize(4, 3, false);
    QApplication::processEvents();
    EXPECT_EQ(cells(), 12);
    EXPECT_EQ(page->findChild<QLabel*>("PlateCell_A04")->text(), "A04\n14");
    EXPECT_EQ(page->findChild<QLabel*>("PlateCell_B03")->text(), "B03\noverflow");
    EXPECT_EQ(page->findChild<QLabel*>("PlateCell_C01")->text(), "C01");
    EXPECT_TRUE(page->findChild<QLabel*>("PlateCell_C04")->isVisible());

    // A smaller grid replaces the cells; the page outlives nothing of the controller's.
    controller.SetGridSize(2, 1, false);
    EXPECT_EQ(cells(), 2);
    delete page;
    // Redrawing after the page is gone must not reach the deleted widget.
    controller.Redraw();
}
