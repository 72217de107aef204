/*
 * Checks that the view factory hands out headless views: they take calls, remember the grid and
 * count redraws through a hook, but answer queries with neutral values such as -1, 0, false or an
 * empty list.
 */
#include "views/HeadlessViews.h"

#include "model/PlateLayout.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(ViewsFactory, NullControllersKeepTheirGridAndAnswerNothing)
{
    IViewsFactory* views = GetViewsFactory();
    ASSERT_NE(dynamic_cast<THeadlessViewsFactory*>(views), nullptr);
    auto plate = views->CreatePlateViewController(QStringLiteral("Microplate"));
    auto* null = dynamic_cast<THeadlessPlateViewController*>(plate.get());
    ASSERT_NE(null, nullptr);
    int redraws = 0;
    null->OnRedraw = [&] { ++redraws; };
    std::unique_ptr<TProcessChain> chain = OpenTestRun(TestRunBuilder(384).Build());
    plate->SetPlate(chain->PlateManager()->GetPlate(0));
    // A plate of 384 wells has 16 rows of 24 columns, taken over from the plate itself.
    EXPECT_EQ(null->GridRows(), 16);
    EXPECT_EQ(null->GridColumns(), 24);
    // Columns come first: 3 and 2 give two rows.
    plate->SetGridSize(3, 2, false);
    EXPECT_EQ(null->GridRows(), 2);
    // The hook was set before SetPlate, so the count covers the plate and the new grid size.
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(plate->FindSelectedCell(1, 1), -1);
    EXPECT_EQ(plate->GetZoomPercent(), 0);
    EXPECT_TRUE(plate->GetSelected().empty());

    auto table = views->CreateTableViewController();
    EXPECT_EQ(table->ExportCSV(QStringLiteral("x.csv"), THeaderInfo(), {}), -2);
    EXPECT_EQ(table->GetColumnRowPosition(0), -1);
    EXPECT_NE(table->GetRangeObserver(), nullptr);
    auto addWavelength = views->CreateAddWavelengthDialog();
    EXPECT_FALSE(addWavelength->Execute());
    EXPECT_TRUE(addWavelength->Selection().isEmpty());
    EXPECT_FALSE(views->CreateWellStatDialog()->IsVisible());
    EXPECT_EQ(views->CreateColorSettingsDialog({1, 2, 3})->GetSettings(), TPlateColorSettings());
    CloseWellDetails();
}
