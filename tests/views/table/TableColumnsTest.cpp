/*
 * Checks how the table's column headers are built, ordered, captioned and coloured. The first two
 * tests work on four settings objects that live for the whole program; outside layout mode the
 * well headers point to those objects instead of copying them, so a test changes a stored position
 * through the same pointers it finds in the headers. Their fixture therefore copies the objects
 * before each test and writes them back after it. The remaining tests call functions on plain
 * values.
 */
#include "views/table/TableColumns.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace columns_test {

// Restores the program-wide well-column settings a test changes.
class WellSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        for (int i = 0; i < 4; ++i)
            saved[i] = *all[i];
    }
    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
            *all[i] = saved[i];
    }
    // The order is that of the headers WellHeaders returns, since the tests pair all[i] with
    // header i.
    TColSettingsObj* all[4] = {&TableViewWellRowSettings(), &TableViewWellColSettings(), &TableViewContentSettings(),
        &TableViewGroupSettings()};
    TColSettingsObj saved[4];
};

} // namespace columns_test
using namespace columns_test;

TEST_F(WellSettings, WellHeadersWithAndWithoutGroups)
{
    const THeaderArray three = WellHeaders(false, false, Qt::lightGray);
    ASSERT_EQ(three.size(), 3u);
    const THeaderArray four = WellHeaders(true, false, Qt::lightGray);
    ASSERT_EQ(four.size(), 4u);
    const char* captions[] = {"Well\nRow", "Well\nCol", "Content", "Group"};
    const uint8_t alignments[] = {1, 0, 1, 1};
    const uint8_t types[] = {cvtText, cvtInteger, cvtText, cvtText};
    for (int i = 0; i < 4; ++i) {
        const THeader& h = four[size_t(i)];
        EXPECT_EQ(h.Caption, captions[i]);
        EXPECT_EQ(h.Alignment, alignments[i]);
        EXPECT_EQ(h.ValueType, types[i]);
        EXPECT_EQ(h.DataIndex, i);
        EXPECT_EQ(h.WidthGroup, i);
        EXPECT_EQ(h.RowPosition, -1);
        EXPECT_EQ(h.Settings, all[i]);
        EXPECT_EQ(h.Color, QColor(Qt::lightGray));
        // NaN is unequal to itself, so EXPECT_EQ could not check these two.
        EXPECT_TRUE(std::isnan(h.CycleTime) && std::isnan(h.Wavelength));
    }
    for (const THeader& h : WellHeaders(true, true, Qt::lightGray))
        EXPECT_EQ(h.Settings, nullptr) << "layout mode keeps no column settings";
}

TEST_F(WellSettings, WellColumnOrderFollowsStoredPositions)
{
    struct Case {
        int positions[4];
        // Entry k is the index of the column shown at place k, not the place of column k. For
        // positions {2, 0, 3, 1}, column 1 holds 0, column 3 holds 1, column 0 holds 2 and column
        // 2 holds 3, which gives {1, 3, 0, 2}.
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 3}}, {{3, 2, 1, 0}, {3, 2, 1, 0}}, {{2, 0, 3, 1}, {1, 3, 0, 2}},
        {{1, 1, 1, 1}, {3, 2, 1, 0}}, // equal positions: a later column goes first
        {{-1, -1, -1, -1}, {3, 2, 1, 0}}, // never stored: likewise
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i)
            all[i]->Position = c.positions[i];
        EXPECT_EQ(WellColumnOrder(WellHeaders(true, false, Qt::gray), 4), c.order) << c.positions[0];
    }
    // Without settings (layout mode) the columns stay in creation order.
    EXPECT_EQ(WellColumnOrder(WellHeaders(false, true, Qt::gray), 3), (std::vector<int32_t> {0, 1, 2}));
}

TEST(TableColumns, CycleSelectionAndCaptions)
{
    const TCycleSelection all {-1, {}};
    const TCycleSelection one {3, {}};
    // Of the three selections this one is narrowed by ranges, and both ends belong to a range: {2,
    // 4} takes 2, 3 and 4, and {8, 8} takes just 8.
    const TCycleSelection ranges {-2, {{2, 4}, {8, 8}}};
    for (int k = 0; k < 10; ++k) {
        EXPECT_TRUE(all.IsCycleSelected(k));
        EXPECT_TRUE(one.IsCycleSelected(k));
        EXPECT_EQ(ranges.IsCycleSelected(k), (k >= 2 && k <= 4) || k == 8) << k;
    }

    const TCaptionParts plain = DataCaptionParts(false, 0, "Raw data");
    EXPECT_EQ(plain.Start, "1");
    // The cycle index counts from 0 and the caption from 1, so index 2 reads as 3.
    EXPECT_EQ(CycleCaption(plain, 2, "60", "s"), "1 - 3\n60 s");
    const TCaptionParts legend = DataCaptionParts(true, 0, "Raw data");
    EXPECT_EQ(CycleCaption(legend, 0, "0", "s"), "Raw data\n1 - 0 s");

    EXPECT_EQ(ContentKindName(CONTID_SAMPLE), "Sample");
    EXPECT_EQ(ContentKindName(CONTID_POSCONTROL), "Positive control");
    EXPECT_EQ(ContentKindName(CONTID_UNDEF), "unused");
}

TEST(TableColumns, WavelengthColumns)
{
    InitNumberFormats();
    EXPECT_EQ(WavelengthCaption({}, 450), "Lambda 450 nm");
    EXPECT_EQ(WavelengthCaption(SpectrumLegendStart(-1, {}), 450), "Spectrum\nLambda \n450 nm");
    EXPECT_EQ(SpectrumLegendStart(-2, {}), "Spectrum blank corrected");
    EXPECT_EQ(SpectrumLegendStart(0, "Mean"), "Mean Spectrum");
    const struct {
        double nm;
        QColor text;
    } cases[] = {{470, Qt::white}, {480, Qt::black}, {500, Qt::black}, {640, Qt::black}, {650, Qt::white}};
    // White text is expected towards both ends of the spectrum and black between them; the cases
    // sit on either side of each change, one between 470 and 480, the other between 640 and 650.
    for (const auto& c : cases)
        EXPECT_EQ(WavelengthTextColor(c.nm), c.text) << c.nm;
    // The lowest byte is red, so 0x0000FF becomes full red, not blue.
    EXPECT_EQ(ColorFromBgr(0x0000FF), QColor(255, 0, 0));
}
