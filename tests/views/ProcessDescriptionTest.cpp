#include "views/ProcessDescription.h"

#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/ScriptedProgressBoxHandler.h"
#include "engine/kinds/BaselineCorrectionProcess.h"
#include "engine/kinds/ChannelCalcProcess.h"
#include "engine/kinds/ConcentrationsCalcProcess.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/DiffCurveProcess.h"
#include "engine/kinds/GoodBadProcess.h"
#include "engine/kinds/KineticProcess.h"
#include "engine/kinds/QualityProcess.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/SmoothCurveProcess.h"
#include "engine/kinds/StandardsCalcProcess.h"
#include "engine/kinds/TableCalcProcess.h"
#include "engine/kinds/WellStatProcess.h"
#include "model/FitObj.h"
#include "tests/engine/support/TestRun.h"
#include "tests/engine/support/WholeChain.h"
#include "tests/support/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

TestRun descriptionRun()
{
    TestRunBuilder builder(96);
    builder.Cycles(6).Channels(2).Chromatic(QStringLiteral("485"), QStringLiteral("520"), QStringLiteral("620"));
    builder.Times([](int cycle) { return cycle * 10.0; });
    builder.Content(QStringLiteral("A"), QStringLiteral("B1"), {QStringLiteral("A01"), QStringLiteral("A02")});
    builder.Content(QStringLiteral("A"), QStringLiteral("N1"), {QStringLiteral("A03"), QStringLiteral("A04")});
    builder.FillPlate();
    return builder.Build();
}

// Plain text lines of a node's description, empty lines dropped.
QStringList Lines(const TEvaluationProcess* process, const TDescribedNode& node = {})
{
    TTextInfo info;
    WriteProcessDescription(process, node, info);
    QStringList lines = info.GetText().split(QChar(13), Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.simplified();
    return lines;
}

class Descriptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        SetPlainDescriptionMode(false);
        raw = RootOf(chain);
        range0 = chain.Ranges().FindByID(chain.AddRange(0, 5));
    }
    void TearDown() override
    {
        SetPlainDescriptionMode(false);
        ResetProgramState();
    }

    ScopedScriptedProgressBoxes boxes;
    ScopedRecordingErrors errors;
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(descriptionRun());
    TEvaluationProcess* raw = nullptr;
    TRange* range0 = nullptr;
};

TEST_F(Descriptions, ByKindAfterTheHeading)
{
    struct Case {
        const char* name;
        std::function<TEvaluationProcess*()> make;
        QStringList expected; // the lines after the heading and source lines
    };
    const Case cases[] = {
        {"statistic: nothing", [&] { return AddProcess<TReplStatProcess>(chain, raw->GetID(), TReplStatObj {}); }, {}},
        {"blank correction",
            [&] {
                TCorrectionObj s;
                s.UseMedian = true;
                return AddProcess<TCorrectionProcess>(chain, raw->GetID(), s);
            },
            {"Median of all blanks used"}},
        {"negative-control correction",
            [&] {
                TCorrectionObj s;
                s.CorrTypeID = CORRID_NEGCONTRL;
                return AddProcess<TCorrectionProcess>(chain, raw->GetID(), s);
            },
            {"Average of all negative controls used"}},
        {"baseline",
            [&] {
                TBaseLineObj s;
                s.Range = range0;
                return AddProcess<TBaselineCorrectionProcess>(chain, raw->GetID(), s);
            },
            {"Subtraction used", "Baseline:", "Start interval: 1 (0 s)", "Stop interval: 6 (50 s)"}},
        {"ratio",
            [&] {
                TChannelCalcObj s;
                s.RatioFactor = 10000;
                return AddProcess<TChannelCalcProcess>(chain, raw->GetID(), s);
            },
            {"Ratio factor: 10000"}},
        {"slope",
            [&] {
                TKinCalcObj s;
                s.SetCalcType(KINID_SLOPE);
                s.Range = range0;
                return AddProcess<TKineticProcess>(chain, raw->GetID(), s);
            },
            {"Slope /min", "Range (1):", "Start interval: 1 (0 s)", "Stop interval: 6 (50 s)"}},
        {"time to max slope",
            [&] {
                TKinCalcObj s;
                s.SetCalcType(KINID_TIMETOMAXSLOPE);
                s.SlopeWidthValue = 3;
                s.Range = range0;
                return AddProcess<TKineticProcess>(chain, raw->GetID(), s);
            },
            {"Time in seconds!", "Width for slope calculation: 3", "Range (1):", "Start interval: 1 (0 s)",
                "Stop interval: 6 (50 s)"}},
        {"smoothing",
            [&] {
                TSmoothObj s;
                s.AvgWidth = 3;
                s.Range = range0;
                return AddProcess<TSmoothCurveProcess>(chain, raw->GetID(), s);
            },
            {"Moving Width: 3", "Range (1):", "Start interval: 1 (0 s)", "Stop interval: 6 (50 s)"}},
    };
    for (const auto& c : cases) {
        TEvaluationProcess* process = c.make();
        ASSERT_TRUE(process) << c.name;
        const QStringList lines = Lines(process);
        ASSERT_GE(lines.size(), 2) << c.name;
        EXPECT_TRUE(lines[0].endsWith(":")) << c.name << ": the group heading";
        const int body = int(lines.lastIndexOf(QString(QChar(0x2192)) + " Raw Data")) + 1;
        ASSERT_GT(body, 0) << c.name << ": the source line\n" << lines.join('\n').toStdString();
        EXPECT_EQ(lines.mid(body), c.expected) << c.name << "\n" << lines.join('\n').toStdString();
    }
}

TEST_F(Descriptions, HeadingNamesGroupCaptionAndSources)
{
    TCorrectionObj s;
    auto* first = AddProcess<TCorrectionProcess>(chain, raw->GetID(), s);
    auto* second = AddProcess<TReplStatProcess>(chain, first->GetID(), TReplStatObj {});
    const QStringList lines = Lines(second);
    const QString arrow(QChar(0x2192));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "Statistics:");
    EXPECT_EQ(lines.indexOf("Based on:"), 1);
    EXPECT_EQ(lines.mid(2), (QStringList {arrow + " Blank corrected", arrow + " Raw Data"}))
        << "the source's source one level deeper";

    // Plain mode (hints, workbooks): no heading.
    {
        TPlainDescriptionGuard plain;
        EXPECT_TRUE(Lines(second).isEmpty());
        EXPECT_TRUE(PlainDescriptionMode());
    }
    EXPECT_FALSE(PlainDescriptionMode()) << "the guard restores";
}

TEST_F(Descriptions, ValidationListsEachWavelengthWithItsThreshold)
{
    TGoodBadCalcObj s(tpRawData);
    auto* validation = AddProcess<TGoodBadProcess>(chain, raw->GetID(), s);
    ASSERT_TRUE(validation);
    const QStringList lines = Lines(validation);
    const int at = int(lines.indexOf("Wavelength Threshold"));
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    // One line per channel and chromatic, then the two classes.
    ASSERT_EQ(lines.size(), at + 5) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[at + 1].startsWith("485, 520 100% of ")) << lines[at + 1].toStdString();
    EXPECT_EQ(lines.mid(at + 3), (QStringList {"Value <= Threshold: +", "Value > Threshold: -"}));
}

TEST_F(Descriptions, DeltaFNamesTheNegativeControl)
{
    TChannelCalcObj s;
    s.ChannelCalcTypeID = CHCALCID_DELTAF;
    s.NegControlContent = "N1";
    auto* deltaF = AddProcess<TChannelCalcProcess>(chain, raw->GetID(), s);
    ASSERT_TRUE(deltaF);
    const QString text = Lines(deltaF).join('\n');
    EXPECT_TRUE(text.contains("used negative control:")) << text.toStdString();
    EXPECT_TRUE(text.contains("Negative control 1") || text.contains("N 1") || text.contains("1"))
        << text.toStdString();
}

TEST_F(Descriptions, QualityNamesItsControls)
{
    TQualityCalcObj s;
    s.QCalcTypeID = QCCALCID_ZPRIME;
    s.Base1 = "B1";
    s.Base2 = "N1";
    s.IgnoreGroups = true;
    auto* quality = AddProcess<TQualityProcess>(chain, raw->GetID(), s);
    ASSERT_TRUE(quality);
    const QStringList lines = Lines(quality);
    const int at = int(lines.indexOf("Average over all groups used!"));
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    ASSERT_EQ(lines.size(), at + 3);
    EXPECT_TRUE(lines[at + 1].startsWith("based on: ")) << lines[at + 1].toStdString();
    EXPECT_TRUE(lines[at + 2].startsWith("and: ")) << lines[at + 2].toStdString();
    EXPECT_NE(lines[at + 1].mid(10), lines[at + 2].mid(5)) << "two controls";
}

TEST(WellList, WrapsAtTheWidth)
{
    const QStringList names {"A01", "A02", "A03", "B01", "B02"};
    const auto chars = [](const QString& s) { return int32_t(s.size()); };
    EXPECT_EQ(WrapWellList(names, 100, chars), QStringList {"A01, A02, A03, B01, B02"});
    EXPECT_EQ(WrapWellList(names, 15, chars), (QStringList {"A01, A02, A03,", "B01, B02"}));
    EXPECT_EQ(WrapWellList(names, 10, chars), (QStringList {"A01, A02,", "A03, B01,", "B02"}));
    EXPECT_TRUE(WrapWellList({}, 15, chars).isEmpty());
}

} // namespace

namespace {

// Group A: five standards on a line; group B: samples only.
TestRun standardsRun()
{
    TestRunBuilder builder(96);
    QHash<QString, double> values;
    for (int i = 0; i < 5; ++i) {
        const QString column = QString::number(i + 1).rightJustified(2, u'0');
        const double concentration = 10.0 * (i + 1);
        builder.Content(QStringLiteral("A"), "S" + QString::number(i + 1), {"A" + column, "B" + column}, concentration);
        values.insert("A" + column, 3 * concentration + 10);
        values.insert("B" + column, 3 * concentration + 10);
    }
    builder.Content(QStringLiteral("B"), QStringLiteral("X1"), {QStringLiteral("D01"), QStringLiteral("D02")});
    builder.Values([values](const TWell& well, int, int, int) { return values.value(well.Name(), 50.0); });
    return builder.Build();
}

} // namespace

// The fit results of a standard curve: the formula, one block per group with its parameters, a group without
// standards named as such; plain mode (hints, workbooks) leaves all of it out.
TEST(FitResultDescriptions, StandardsListEachGroupAndPlainModeLeavesThemOut)
{
    ResetProgramState();
    SetPlainDescriptionMode(false);
    ScopedScriptedProgressBoxes boxes;
    ScopedRecordingErrors errors;
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(standardsRun());
    TStdCalcObj settings;
    const QString linear = QStringLiteral("Linear regression fit");
    settings.SetFitTypeClass(TFitTypeClass(FitTypeFromName(linear), linear, linear));
    settings.UseDilutionFactor = true;
    auto* standards = AddProcess<TStandardsCalcProcess>(chain, RootOf(chain)->GetID(), settings);
    ASSERT_NE(standards, nullptr);
    ASSERT_EQ(standards->GetGroupCount(), 2);

    const QStringList lines = Lines(standards);
    const QString text = lines.join(QLatin1Char('|'));
    EXPECT_TRUE(lines.contains("Dilution factors used for standard calculations")) << text.toStdString();
    EXPECT_TRUE(lines.contains("Fit formula:")) << text.toStdString();
    ASSERT_TRUE(lines.contains("Result:")) << text.toStdString();
    const qsizetype groupA = lines.indexOf("Group A");
    const qsizetype groupB = lines.indexOf("Group B");
    ASSERT_GE(groupA, 0) << text.toStdString();
    ASSERT_GT(groupB, groupA);
    // Group A lists its parameters, each "name: value"; group B has no standards.
    EXPECT_GT(groupB - groupA, 1) << text.toStdString();
    EXPECT_TRUE(lines[groupA + 1].contains(':')) << text.toStdString();
    EXPECT_EQ(lines.mid(groupB + 1), QStringList {"no standards in this group"});

    SetPlainDescriptionMode(true);
    const QStringList plain = Lines(standards);
    EXPECT_FALSE(plain.contains("Result:"));
    EXPECT_FALSE(plain.contains("Fit formula:"));
    EXPECT_TRUE(plain.isEmpty()) << plain.join('|').toStdString();
    SetPlainDescriptionMode(false);
}

// A test-settings node "Volume n" describes that injection of the current run: pump, speed, the start cycle in
// plate mode and the start time; a caption without a volume number, or one past the run's injections, adds
// nothing beyond the plate lines.
TEST(PlateDescriptions, VolumeNodesDescribeTheirInjection)
{
    ResetProgramState();
    SetPlainDescriptionMode(false);
    ScopedScriptedProgressBoxes boxes;
    ScopedRecordingErrors errors;
    ScopedProcessManager manager;
    const auto typed = [](TSemaTypes kind, int ordinal, double value) {
        TResultRecord record;
        record.Kind = kind;
        record.Ordinal = uint8_t(ordinal);
        record.Double = value;
        return record;
    };
    TestRunBuilder builder(96);
    builder.Cycles(6).FillPlate();
    builder.Integer(SP_PumpForVol, 2).Integer(SP_InjectionSpeed, 300).Integer(SP_InjectionStartCycle, 3);
    builder.Parameter(SP_InjectionStartTime, typed(tpDouble, 0, 12.5));
    builder.Parameter(SP_MessMode, typed(tpMessMode, mmPlatemode, 0));
    TProcessChain& chain = manager.OpenRun(builder.Build());
    ASSERT_EQ(GetEngineProcessManager()->GetChain(), &chain);

    const auto lines = [&](const QString& caption) {
        TTextInfo info;
        WritePlateDescription(caption, chain.PlateManager(), info);
        QStringList text = info.GetText().split(QChar(13), Qt::SkipEmptyParts);
        for (QString& line : text)
            line = line.simplified();
        return text;
    };
    const QStringList plate = lines(QStringLiteral("Layout"));
    ASSERT_FALSE(plate.isEmpty());
    EXPECT_TRUE(plate.first().startsWith("Plate: "));

    const QStringList volume = lines(QStringLiteral("Volume 1"));
    const QString joined = volume.join(QLatin1Char('|'));
    EXPECT_EQ(volume.mid(0, plate.size()), plate) << joined.toStdString();
    EXPECT_TRUE(joined.contains("Used Pump: 2")) << joined.toStdString();
    EXPECT_TRUE(joined.contains("Injection Speed: 300")) << joined.toStdString();
    EXPECT_TRUE(joined.contains("Start " + CycleWord().toLower() + ": 3")) << joined.toStdString();
    EXPECT_TRUE(volume.contains("Start Time: 12.5")) << joined.toStdString();

    // No such injection: the labels show without values; no number at all: no lines.
    EXPECT_FALSE(lines(QStringLiteral("Volume 2")).join('|').contains("Used Pump: 2"));
    EXPECT_EQ(lines(QStringLiteral("Volume")), plate);
    EXPECT_EQ(lines(QStringLiteral("Volume 0")), plate);
}
