/*
 * Checks the texts of the well details (layout lines, injection rows and data lines) against a
 * small plate that is built afresh before each test. The plate takes over the group, the wells and
 * the contents, so the fixture's raw pointers are valid only while the plate lives. Tests change
 * wells in place and build again, so the order of changes and builds within a test matters. The
 * data test adds a row list and a scripted source, and swaps the source's answer between builds.
 */
#include "views/wells/WellDetailsText.h"

#include "core/GlobalGui.h"
#include "core/errors/AuditTrail.h"
#include "core/formats/NumberFormats.h"
#include "model/PlateLayout.h"
#include "tests/support/gui/ScriptedPlateDataSource.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// A 96-well plate: A01 is a sample S3 in group G1; B01 a blank; C01 a standard "S" with concentration and
// dilution; D01 has no content. The second group holds no well.
class WellDetailsTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The plate comes first because the group takes a pointer to it, and the group comes
        // before the wells, which are assigned to it.
        plate = std::make_unique<TPlate>(QStringLiteral("P"), 96);
        group = plate->AddGroup(std::make_unique<TGroup>(QStringLiteral("G1"), plate.get()));
        for (const char* name : {"A1", "B1", "C1", "D1"}) {
            TWell* well = plate->AddWell(std::make_unique<TWell>(QString::fromLatin1(name)));
            well->SetGroup(group);
        }
        // A NaN concentration and a dilution of 1 are the values for which the layout test expects
        // empty lines. Only the standard carries 2.5 ng and a dilution of 4.
        sample = group->AddContent(std::make_unique<TContent>(QStringLiteral("X3"), std::nan(""), QString(), 1));
        blank = group->AddContent(std::make_unique<TContent>(QStringLiteral("B"), std::nan(""), QString(), 1));
        standard = group->AddContent(std::make_unique<TContent>(QStringLiteral("S"), 2.5, QStringLiteral("ng"), 4));
        sample->AddWell(well("A1"));
        blank->AddWell(well("B1"));
        standard->AddWell(well("C1"));
    }
    // The tests dereference the result without a check, so the name must be one of the four wells
    // added in SetUp.
    TWell* well(const char* name) const { return plate->FindWell(QString::fromLatin1(name)); }

    std::unique_ptr<TPlate> plate;
    TGroup* group = nullptr;
    TContent* sample = nullptr;
    TContent* blank = nullptr;
    TContent* standard = nullptr;
};

TEST_F(WellDetailsTextTest, LayoutLinesFollowWhatTheWellHas)
{
    // The outer blanks must be trimmed while the inner one stays: "  ID 7 " is shown as "ID 7".
    well("A1")->SetSampleId(QStringLiteral("  ID 7 "));
    TWellDetailsLayout a = TLayoutGroupController::Build(*well("A1"), plate.get());
    EXPECT_EQ(a.WellName, QStringLiteral("A1"));
    EXPECT_FALSE(a.ShowGroup); // one group only
    EXPECT_EQ(a.SampleId, QStringLiteral("ID 7"));
    // The text joins the kind of content with the number in its name, so "X3" becomes "Sample 3".
    EXPECT_EQ(a.Content, QStringLiteral("Sample 3"));
    EXPECT_TRUE(a.Concentration.isEmpty());
    EXPECT_TRUE(a.Dilution.isEmpty()); // a dilution of 1

    // Added only after the first build, because ShowGroup depends on how many groups the plate
    // has. A group without wells counts too.
    plate->AddGroup(std::make_unique<TGroup>(QStringLiteral("G2"), plate.get()));
    well("B1")->SetState(1);
    const TWellDetailsLayout b = TLayoutGroupController::Build(*well("B1"), plate.get());
    EXPECT_EQ(b.WellName, QStringLiteral("B1 (not used)"));
    EXPECT_TRUE(b.ShowGroup);
    EXPECT_EQ(b.Group, QStringLiteral("G1"));
    EXPECT_TRUE(b.SampleId.isEmpty());
    EXPECT_EQ(b.Content, QStringLiteral("Blank"));
    EXPECT_TRUE(b.Concentration.isEmpty());
    EXPECT_TRUE(b.Dilution.isEmpty());

    const TWellDetailsLayout c = TLayoutGroupController::Build(*well("C1"), plate.get());
    EXPECT_EQ(c.Content, QStringLiteral("Standard")); // a one-letter name shows the kind alone
    // The expected text comes from the same formatter, so the test holds whatever the number
    // format is and pins only the joined unit.
    EXPECT_EQ(c.Concentration,
        FormatValue(2.5, InitNumberFormat(vConcentration, tpUnknown), false, tpUnknown) + QStringLiteral(" ng"));
    EXPECT_EQ(c.Dilution, FormatValue(4.0, InitNumberFormat(vDilution, tpUnknown), false, tpUnknown));

    // D1 belongs to the group but was given no content, which is what "unused" reports.
    EXPECT_EQ(TLayoutGroupController::Build(*well("D1"), plate.get()).Content, QStringLiteral("unused"));
}

TEST_F(WellDetailsTextTest, InjectionRowsSkipEmptyVolumesAndDashUnknownTimes)
{
    TWell* a = well("A1");
    a->AddInjection(std::make_unique<TInjection>(0, 20, 2, 30, 1, 10)); // 2 s
    a->AddInjection(std::make_unique<TInjection>(1, 0, 1, 0, 1, 10)); // no volume: no row
    a->AddInjection(std::make_unique<TInjection>(2, 15, 3, -1, -1, 0)); // unknown start, speed 0, no pump
    const std::vector<QStringList> rows = TInjectionGroupController::Build(*a, plate.get(), {});
    // An assertion rather than an expectation, because the lines below index both rows.
    ASSERT_EQ(rows.size(), 2U);
    // The first column is the injection's own index plus one, not a running row number. Skipping
    // index 1 therefore leaves a gap: 0 gives " 1" and 2 gives " 3".
    EXPECT_EQ(rows[0][0], QStringLiteral(" 1"));
    EXPECT_TRUE(rows[0][2].endsWith(QStringLiteral(" s")));
    EXPECT_EQ(rows[0][3], QStringLiteral(" 2"));
    EXPECT_EQ(rows[0][5], QStringLiteral(" 1"));
    EXPECT_EQ(rows[1][0], QStringLiteral(" 3"));
    EXPECT_EQ(rows[1][2], QStringLiteral(" - "));
    EXPECT_EQ(rows[1][4], QStringLiteral(" - "));
    EXPECT_EQ(rows[1][5], QStringLiteral(" - "));
    // The leading blank belongs to each cell, the dashes included.
    for (const QStringList& row : rows)
        for (const QString& text : row)
            EXPECT_TRUE(text.startsWith(QLatin1Char(' '))) << text.toStdString();

    // The same well gave two rows with a default run, so the empty result comes from the flag
    // alone.
    TWellDetailsRun noPumps;
    noPumps.UsesInjectors = false;
    EXPECT_TRUE(TInjectionGroupController::Build(*a, plate.get(), noPumps).empty());
    // One title for each of the columns 0 to 5 that a row has.
    EXPECT_EQ(WellDetailsInjectionHeader().size(), 6);
}

TEST_F(WellDetailsTextTest, DataLinesShowTheSelectedCycleOrTheFirstValue)
{
    // Captions and value lines are paired by index: row 0 names the first entry of answer.Lines,
    // row 1 the second.
    TRows rows;
    rows.AddRow(clBlack, true);
    rows.AddRow(clBlack, true);
    rows.SetCaption(0, QStringLiteral("Raw Data"));
    rows.SetCaption(1, QStringLiteral("Blank corrected"));
    rows.Renumber();
    ScriptedPlateDataSource source;
    // The answer ignores its arguments, so whichever well is asked for gets the same two lines.
    source.Answer = [](int32_t, int32_t) -> std::optional<ScriptedPlateDataSource::TWellAnswer> {
        ScriptedPlateDataSource::TWellAnswer answer;
        const auto value = [](double x, quint32 color) {
            auto cell = std::make_shared<TValue>();
            cell->Value = x;
            cell->Used = true;
            cell->Color = color;
            cell->NumberFormat = InitNumberFormat(vRawData, tpUnknown);
            return TValueEntry {cell};
        };
        // Three cycles in the first line, one value in the second.
        answer.Lines = {{value(1, clWhite), value(2, clWhite), value(3, clWhite)}, {value(7, clRed)}};
        answer.RowContent = {CONTID_SAMPLE, CONTID_SAMPLE};
        return answer;
    };
    // Three cycles with index 2 selected. The index counts from zero, so the title reads "3 of 3"
    // and the first line shows its third value, 3. The second line has no index 2.
    const TWellDetailsText text = TWellDetailsText::Build(*well("A1"), plate.get(), &rows, &source, 3, 2, {});
    EXPECT_EQ(text.Caption, QStringLiteral("Details of Well A1"));
    EXPECT_EQ(text.CycleValue, QStringLiteral("3 of 3"));
    ASSERT_EQ(text.Data.size(), 2U);
    EXPECT_EQ(text.Data[0].Title, QStringLiteral("Raw Data"));
    EXPECT_EQ(text.Data[0].Value, FormatValue(3.0, InitNumberFormat(vRawData, tpUnknown), true, tpUnknown));
    // The cell is white, so its text is black.
    EXPECT_EQ(text.Data[0].TextColor, clBlack);
    // Beyond the line's values: the first one, with its colour and the contrast text.
    EXPECT_EQ(text.Data[1].Value, FormatValue(7.0, InitNumberFormat(vRawData, tpUnknown), true, tpUnknown));
    EXPECT_EQ(text.Data[1].Color, clRed);
    EXPECT_EQ(text.Data[1].TextColor, ContrastTextColor(clRed));

    // One cycle and no selection (-1): the cycle title stays empty and the first line falls back
    // to its first value, 1.
    const TWellDetailsText single = TWellDetailsText::Build(*well("A1"), plate.get(), &rows, &source, 1, -1, {});
    EXPECT_TRUE(single.CycleTitle.isEmpty());
    EXPECT_EQ(single.Data[0].Value, FormatValue(1.0, InitNumberFormat(vRawData, tpUnknown), true, tpUnknown));

    // The build gets the source by pointer, so the next one sees this new answer. Without a well
    // answer the line is still listed, with a dash for its value.
    source.Answer = [](int32_t, int32_t) { return std::nullopt; };
    const TWellDetailsText empty = TWellDetailsText::Build(*well("A1"), plate.get(), &rows, &source, 1, 0, {});
    EXPECT_EQ(empty.Data[1].Value, QStringLiteral("-"));
}

} // namespace
