/*
 * Checks the output factory in force by default, which produces nothing, and the grid of values
 * handed to workbook exporters. A recording factory takes over while it exists, and the former one
 * returns when it is destroyed.
 */
#include "output/HeadlessOutput.h"

#include "tests/support/gui/RecordingOutput.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(OutputFactory, NullOneWritesNoWorkbookAndInstalledOnesReplaceItForTheirScope)
{
    IOutputFactory* null = GetOutputFactory();
    ASSERT_NE(dynamic_cast<THeadlessOutputFactory*>(null), nullptr);
    TPlateInfo block(0, 0);
    const std::unique_ptr<IExcelPlateExporter> exporter = null->CreateExcelPlateExporter(&block);
    EXPECT_FALSE(exporter->AddSheet(QStringLiteral("Sheet"), false));
    EXPECT_FALSE(exporter->WritePlate());
    EXPECT_FALSE(exporter->HasUnusedValues());
    bool closed = false;
    null->CreatePrintSettingsDialog()->ShowModalDialog([&] { closed = true; });
    // The callback must run before ShowModalDialog returns; code waiting for the dialog to close
    // would otherwise hang without a screen.
    EXPECT_TRUE(closed);
    {
        RecordingOutputFactory recording;
        EXPECT_EQ(GetOutputFactory(), &recording);
    }
    EXPECT_EQ(GetOutputFactory(), null);
    EXPECT_EQ(GetProcessNodeDescriber(), nullptr);
}

TEST(ExcelBlocks, GridKeepsValuesAndUnusedCells)
{
    TPlateInfo block(2, 5);
    EXPECT_TRUE(block.RowCaptionsAsLetters);
    EXPECT_FALSE(TWellScanPlateInfo(0, 0).RowCaptionsAsLetters);
    block.SetSize(2, 3);
    block.SetCell(1, 2, true, 4.5);
    EXPECT_TRUE(block.IsCellUsed(0, 0));
    block.SetCell(0, 1, false, QStringLiteral("x"));
    block.SetCell(5, 5, false, 1); // outside: ignored
    EXPECT_EQ(block.GetCell(1, 2).toDouble(), 4.5);
    EXPECT_EQ(block.GetCell(0, 1).toString(), "x");
    EXPECT_FALSE(block.GetCell(5, 5).isValid());
    EXPECT_FALSE(block.IsCellUsed(0, 1));
    EXPECT_TRUE(block.IsCellUsed(1, 2));
    // Cells outside the grid count as used although they hold no value, so callers cannot use this
    // as a bounds check.
    EXPECT_TRUE(block.IsCellUsed(5, 5));
    block.SetSize(1, 1); // a new size starts empty and used
    EXPECT_TRUE(block.IsCellUsed(0, 0));
    EXPECT_FALSE(block.GetCell(0, 0).isValid());
}
