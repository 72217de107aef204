/*
 * Feeds short settings texts to the parsing functions and checks the values they return or leave
 * in a TSettingsHolder. The first two tests cover the shared helpers, which split a text into
 * "Key:value" items and turn single values into flags, numbers, channels and well positions. The
 * others call the parsers for one group of settings each. The holder carries data both ways: flags
 * such as IsKinetic, HasReplicates and StandardsPresent are set before the call because they
 * change what is read, and the same object then receives the result.
 */
#include "settings/templates/ProtocolEvaluation.h"

#include "core/formats/FormatSettings.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(ReaderEvaluationTexts, ItemsAreSplitAsTheReaderSoftwareWritesThem)
{
    struct Case {
        const char* text;
        QStringList items;
    };
    // An empty item at the very start ends the reading with no items at all, while an item without
    // a key (":x") or without a colon ("nocolon") is merely left out.
    const Case cases[] = {
        {"RdR1Start:2;RdR1Stop:10;", {"RdR1Start:2", "RdR1Stop:10"}},
        // Without the final ";" the last item is lost.
        {" RdR1Start:2; RdR1Stop:10 ", {"RdR1Start:2"}},
        {";RdR1Start:2;", {}},
        {":x;a:1;nocolon;b:2:3;", {"a:1", "b:2:3"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSettingsText(QString::fromUtf8(c.text)), c.items) << c.text;
    // The key is compared without regard to case and the first match wins, so "key" gives "first"
    // and not "second". The value begins after the first colon, which keeps "2:3" whole.
    const QStringList items = SplitSettingsText(QStringLiteral("Key:first;KEY:second;b:2:3;"));
    EXPECT_EQ(SettingsValue(items, QStringLiteral("key")), QStringLiteral("first"));
    EXPECT_EQ(SettingsValue(items, QStringLiteral("b")), QStringLiteral("2:3"));
    EXPECT_EQ(SettingsValue(items, QStringLiteral("absent")), QString());
    // Beyond the size bound nothing is read.
    EXPECT_EQ(SplitSettingsText(QString(MaxSettingsTextSize, QLatin1Char(' ')) + QStringLiteral("a:1;")).size(), 0);
}

TEST(ReaderEvaluationTexts, ValuesFallBackToTheirDefaults)
{
    // In the first two checks the default is the opposite of the expected result, so a parser that
    // just returned its default would fail.
    EXPECT_TRUE(ParseFlagSetting(QStringLiteral(" 1 "), false));
    EXPECT_FALSE(ParseFlagSetting(QStringLiteral("0"), true));
    EXPECT_TRUE(ParseFlagSetting(QStringLiteral("yes"), true));
    EXPECT_EQ(ParseIntSetting(QStringLiteral("12"), 5), 12);
    // Too large for a 32-bit int, so the default comes back instead of a wrapped number; "1.5" is
    // likewise refused and not cut to 1.
    EXPECT_EQ(ParseIntSetting(QStringLiteral("99999999999"), 5), 5);
    EXPECT_EQ(ParseIntSetting(QStringLiteral("1.5"), 5), 5);
    // Comma and point both work as the decimal separator, whatever the locale of the machine that
    // wrote the text.
    EXPECT_DOUBLE_EQ(ParseFloatSetting(QStringLiteral("2,5"), -1), 2.5);
    EXPECT_DOUBLE_EQ(ParseFloatSetting(QStringLiteral("2.5"), -1), 2.5);
    // Qt's own conversion accepts "nan" as a number, so it has to be turned into the default
    // separately.
    EXPECT_DOUBLE_EQ(ParseFloatSetting(QStringLiteral("nan"), -1), -1);
    EXPECT_DOUBLE_EQ(ParseFloatSetting(QStringLiteral("x"), -1), -1);
    struct Channel {
        const char* text;
        int channel, chromatic;
    };
    // The letter gives the channel in either case (A is 1, B is 2) and the number the chromatic.
    // "12" and "-2b" show that not every number is taken over: both end with chromatic 1.
    for (const Channel& c : {Channel {"Chromatic 3 B", 2, 3}, Channel {"A", 1, 1}, Channel {"12", 1, 1},
             Channel {"-2b", 2, 1}, Channel {"", 1, 1}}) {
        // Zero is expected in no case, so the checks also prove that both outputs are written,
        // even for an empty text.
        int channel = 0;
        int chromatic = 0;
        ParseChannelAndChromatic(QString::fromLatin1(c.text), channel, chromatic);
        EXPECT_EQ(channel, c.channel) << c.text;
        EXPECT_EQ(chromatic, c.chromatic) << c.text;
    }
    EXPECT_EQ(ParseRangeNumber(QStringLiteral("Range 2")), 2);
    EXPECT_EQ(ParseRangeNumber(QStringLiteral("none")), 1);
    struct Well {
        const char* name;
        int row, column;
    };
    // Lower-case letters continue after Z, so case matters here: a is row 27 and f is 26 + 6 = 32.
    // A missing or unreadable part gives -1 for that part alone, as "B" still has row 2.
    for (const Well& w : {Well {"A01", 1, 1}, Well {"Z48", 26, 48}, Well {"a3", 27, 3}, Well {"f12", 32, 12},
             Well {"", -1, -1}, Well {"B", 2, -1}, Well {"Cx", 3, -1}}) {
        EXPECT_EQ(RowOfWellName(QString::fromLatin1(w.name)), w.row) << w.name;
        EXPECT_EQ(ColumnOfWellName(QString::fromLatin1(w.name)), w.column) << w.name;
    }
}

TEST(ReaderEvaluationTexts, RawDataGivesRangesBaselineAndScanPoints)
{
    // One holder serves the whole test, so each call must also reset what the call before left in
    // it. Cycles count from 1 in the text and from 0 in the holder: 2 to 10 becomes 1 to 9.
    TSettingsHolder holder;
    ParseRawDataSettings(QStringLiteral("RdR1Start:2;RdR1Stop:10;"), holder);
    EXPECT_EQ(holder.Range1Start, 1);
    EXPECT_EQ(holder.Range1Stop, 9);
    EXPECT_FALSE(holder.Range2Used);
    // The stop item lacks its final ";" and is lost, so the stop falls to 0 instead of keeping the
    // 9 from the first call.
    ParseRawDataSettings(QStringLiteral("RdR1Start:2;RdR1Stop:10"), holder);
    EXPECT_EQ(holder.Range1Stop, 0);

    ParseRawDataSettings(QStringLiteral("RdR1Start:1;RdR1Stop:5;RdR2Start:6;RdR2Stop:9;RDBaselineEnabled:1;"
                                        "RDBaselineStop:3;"),
        holder);
    EXPECT_TRUE(holder.Range2Used);
    EXPECT_EQ(holder.Range2Start, 5);
    EXPECT_EQ(holder.Range2Stop, 8);
    EXPECT_TRUE(holder.BaselineEnabled);
    EXPECT_EQ(holder.BaselineStop, 2);
    // The baseline stop counts only together with its enabling flag, and a second range starting
    // at 0 is no range.
    ParseRawDataSettings(QStringLiteral("RDBaselineStop:3;RdR2Start:0;"), holder);
    EXPECT_FALSE(holder.BaselineEnabled);
    EXPECT_EQ(holder.BaselineStop, 0);
    EXPECT_FALSE(holder.Range2Used);

    // "#" closes an entry, ">" parts the well from its points and "|" parts the points.
    // "0_1>2_3|4_5|" is row 1, column 2 with two points, as wells count from 0 in the text. The
    // unreadable row "x" leaves an entry with row -1 and no points, and "zz" is dropped while
    // "7_8" stays. The last entry has no closing "#" and is lost, which leaves three.
    ParseRawDataSettings(QStringLiteral("RdWlScWellBorder:0,5;RdUnusedWlScan:0_1>2_3|4_5|#x_1>1_1|#9_2>zz|7_8#"
                                        "2_2>1_1|2_2|3_3|;"),
        holder);
    EXPECT_TRUE(holder.BorderUsed);
    EXPECT_DOUBLE_EQ(holder.Border, 0.5);
    ASSERT_EQ(holder.ExcludedScanPoints.size(), 3u);
    EXPECT_EQ(holder.ExcludedScanPoints[0].Row, 1);
    EXPECT_EQ(holder.ExcludedScanPoints[0].Col, 2);
    EXPECT_EQ(holder.ExcludedScanPoints[0].Points, TCellArray({{2, 3}, {4, 5}}));
    EXPECT_EQ(holder.ExcludedScanPoints[1].Row, -1);
    EXPECT_TRUE(holder.ExcludedScanPoints[1].Points.empty());
    EXPECT_EQ(holder.ExcludedScanPoints[2].Row, 10);
    EXPECT_EQ(holder.ExcludedScanPoints[2].Points, TCellArray({{7, 8}}));

    // Entries and points are bounded by the plate.
    holder.MaxScanWells = 2;
    // With these limits three entries shrink to two, and the two points of the first entry to one.
    holder.MaxScanPoints = 1;
    holder.ExcludedScanPoints.clear();
    ParseSettingsList(QStringLiteral("0_0>1_1|2_2|#0_1>1_1|#0_2>1_1|#"), holder);
    ASSERT_EQ(holder.ExcludedScanPoints.size(), 2u);
    EXPECT_EQ(holder.ExcludedScanPoints[0].Points.size(), 1u);
    holder.ExcludedScanPoints.clear();
    // Row 40 and column 60 lie outside the plate. Only the coordinate concerned becomes -1, and
    // the entry keeps its place in the list.
    ParseSettingsList(QStringLiteral("40_1>1_1|#0_60>1_1|#"), holder);
    EXPECT_EQ(holder.ExcludedScanPoints[0].Row, -1);
    EXPECT_EQ(holder.ExcludedScanPoints[1].Col, -1);
}

TEST(ReaderEvaluationTexts, EvaluationChoosesTablesAndCombinations)
{
    // The two flags kinetic and replicates go into the holder before parsing; the remaining fields
    // are the expected outcome.
    struct Case {
        const char* text;
        bool kinetic, replicates;
        TKineticCalc calc;
        TSlopeType slope;
        bool blank1, layout2, statistics1, tableCalc, channelCalc;
        int order;
    };
    // "Averages" asks for statistics only when the run has replicates, so the third case gets
    // none. "Table2 / Table1" names table 2 first and gives order 2. An unknown mode falls back to
    // the sum, with seconds as the slope unit.
    const Case cases[] = {
        {"EvCalcMode:Slope/Minute;EvDD1:Raw Data - Blank corrected;EvDD2:Dilution factors;EvVerkn:None;", true, false,
            KINID_SLOPE, stMin, true, true, false, false, false, 1},
        // An end point run ignores the kinetic calculation.
        {"EvCalcMode:Maximum;EvDD1:Averages;EvVerkn:Table2 / Table1;", false, true, KINID_SUM, stSec, false, false,
            true, true, false, 2},
        {"EvCalcMode:Time to threshold;EvThresh:1,5;EvDD1:Averages;EvVerkn:Polarization;", true, false,
            KINID_TIMETOTHRESH, stSec, false, false, false, false, true, 1},
        {"EvCalcMode:Slope/µs;EvVerkn:Table1 - Table2;", true, false, KINID_SLOPE, stmySec, false, false, false, true,
            false, 1},
        {"EvCalcMode:other;", true, false, KINID_SUM, stSec, false, false, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSettingsHolder holder;
        holder.IsKinetic = c.kinetic;
        holder.HasReplicates = c.replicates;
        // Read as UTF-8 because one case has the micro sign in its slope unit.
        ParseEvaluationSettings(QString::fromUtf8(c.text), holder);
        EXPECT_EQ(holder.KineticCalc, c.calc);
        EXPECT_EQ(holder.SlopeType, c.slope);
        EXPECT_EQ(holder.Tables[0].BlankCorrected, c.blank1);
        EXPECT_FALSE(holder.Tables[0].ShowsLayout);
        EXPECT_EQ(holder.Tables[1].ShowsLayout, c.layout2);
        EXPECT_EQ(holder.Tables[0].ReplicateStatistics, c.statistics1);
        EXPECT_EQ(holder.TableCalcUsed, c.tableCalc);
        EXPECT_EQ(holder.ChannelCalcUsed, c.channelCalc);
        EXPECT_EQ(holder.TableCalcOrder, c.order);
    }
    TSettingsHolder holder;
    holder.IsKinetic = true;
    // The range number is found with or without the word before it, and "Chromatic 2 B" sets
    // channel and chromatic of table 1 together.
    ParseEvaluationSettings(
        QStringLiteral("EvCalcMode:Time to threshold;EvThresh:1,5;EvRangeT1:Range 2;EvDDD1:Chromatic 2 B;"
                       "EvVerkn:Ratio A/B;EvRangeT3:3;EvDD3:Layout;"),
        holder);
    EXPECT_DOUBLE_EQ(holder.ThresholdValue, 1.5);
    EXPECT_EQ(holder.Tables[0].RangeNumber, 2);
    EXPECT_EQ(holder.Tables[0].Channel, 2);
    EXPECT_EQ(holder.Tables[0].Chromatic, 2);
    EXPECT_EQ(holder.ChannelCalcType, CHCALCID_RATIO);
    // Table 3 is read only without a combination.
    EXPECT_EQ(holder.Tables[2].RangeNumber, 1);
    EXPECT_FALSE(holder.Tables[2].ShowsLayout);
}

TEST(ReaderEvaluationTexts, TheStandardCurveNeedsStandardWells)
{
    TSettingsHolder holder;
    const QString curve = QStringLiteral("StScaleX:log;StScaleY:Log;StFitMode: 4 Parameter Fit ;StGfCalc:grp1;");
    // StandardsPresent is still false, so both calls leave the holder without a fit and without
    // dilution, although the texts ask for them.
    ParseStandardCurveSettings(curve, holder);
    ParseResultListSettings(QStringLiteral("RlwDilut:1;"), holder);
    EXPECT_EQ(holder.FitType, ftUndef);
    EXPECT_FALSE(holder.UseDilution);

    holder.StandardsPresent = true;
    ParseStandardCurveSettings(curve, holder);
    ParseResultListSettings(QStringLiteral("RlwDilut:1;"), holder);
    // The scale word is case-sensitive: "log" switches the axis and "Log" does not. The fit name
    // is trimmed and the group name upper-cased.
    EXPECT_TRUE(holder.XLog);
    EXPECT_FALSE(holder.YLog);
    EXPECT_EQ(holder.FitType, ftDoseResp);
    EXPECT_EQ(holder.GroupForCalc, QStringLiteral("GRP1"));
    EXPECT_TRUE(holder.UseDilution);
    // An unknown fit clears the earlier one instead of leaving it in force, and the group "_"
    // means no group.
    ParseStandardCurveSettings(QStringLiteral("StFitMode:Spline;StGfCalc:_;"), holder);
    EXPECT_EQ(holder.FitType, ftUndef);
    EXPECT_TRUE(holder.GroupForCalc.isEmpty());
}
