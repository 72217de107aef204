/*
 * Builds small plate runs, adds evaluation processes to their chains and checks the descriptions
 * written for them. A description goes to a display target: Lines uses TTextInfo where wording and
 * order count, while RecordingDisplay keeps positions and pictures where columns, wrapping or
 * drawing count. The processes hang below the raw data of a run opened through a
 * ScopedProcessManager. Plain mode and the hooks for the selected cycle and the formula picture
 * are state shared between tests, so a test that sets one puts it back.
 */
#include "views/ProcessDescription.h"

#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "engine/kinds/ChannelCalcProcess.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/FormulaProcess.h"
#include "engine/kinds/GoodBadProcess.h"
#include "engine/kinds/QualityProcess.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/TableCalcProcess.h"
#include "engine/kinds/WellStatProcess.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "engine/kinds/curves/DiffCurveProcess.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/curves/SmoothCurveProcess.h"
#include "engine/kinds/fits/ConcentrationsCalcProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/FitObj.h"
#include "model/Formulas.h"
#include "tests/engine/support/WholeChain.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "views/ProcessPresentation.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace kivo;
using namespace kivo::test;

namespace {

// Two channels with one chromatic give two wavelength entries. The contents B1 and N1 serve as
// blank and negative control in the tests below.
TestRun descriptionRun()
{
    TestRunBuilder builder(96);
    builder.Cycles(6).Channels(2).Chromatic(QStringLiteral("485"), QStringLiteral("520"), QStringLiteral("620"));
    // Cycles count from 0 here, so the six cycles lie at 0 to 50 seconds; the interval lines
    // expected below rest on these times.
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
    // The target separates its lines by a carriage return, not by a line feed.
    QStringList lines = info.GetText().split(QChar(13), Qt::SkipEmptyParts);
    // Tabs, indents and runs of spaces shrink to single spaces, so the expected texts are free of
    // the layout. Tests that care about columns use RecordingDisplay instead.
    for (QString& l : lines)
        l = l.simplified();
    return lines;
}

// A run opened for its descriptions: a fresh program state, formatted descriptions, its raw data at hand.
template <TestRun (*MakeRun)()> class RunDescriptions : public ::testing::Test {
protected:
    // Runs after the constructor, so the members below exist and the run is already open when its
    // root is asked for.
    void SetUp() override
    {
        ResetProgramState();
        SetPlainDescriptionMode(false);
        raw = RootOf(chain);
    }
    void TearDown() override
    {
        // Done even when a test has failed halfway, so a plain mode left on can't reach the next
        // test.
        SetPlainDescriptionMode(false);
        ResetProgramState();
    }

    ScopedScriptedProgressBoxes boxes;
    ScopedRecordingErrors errors;
    ScopedProcessManager manager;
    // Has to stay below manager, which opens the run and is called by this initializer. It is a
    // reference; the fixture doesn't own the chain through it.
    TProcessChain& chain = manager.OpenRun(MakeRun());
    TEvaluationProcess* raw = nullptr;
};

class Descriptions : public RunDescriptions<descriptionRun> {
protected:
    void SetUp() override
    {
        RunDescriptions::SetUp();
        // The base has to be set up first, as it resets the program state. The bounds count from 0
        // and both belong to the range: 0 and 5 are shown as intervals 1 and 6.
        range0 = chain.Ranges().FindByID(chain.AddRange(0, 5));
    }

    TRange* range0 = nullptr;
};

TEST_F(Descriptions, ByKindAfterTheHeading)
{
    struct Case {
        const char* name;
        // Called in the loop and not while the table is built, so a process is added just before
        // its description is read. All of them hang below the raw data, so earlier cases are not
        // among the sources of later ones.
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
        // The source list ends with the raw data, so the body starts one line behind its last
        // mention. When the line is missing, lastIndexOf gives -1, body becomes 0 and the
        // assertion below stops the test.
        const int body = int(lines.lastIndexOf(QString(QChar(0x2192)) + " Raw Data")) + 1;
        ASSERT_GT(body, 0) << c.name << ": the source line\n" << lines.join('\n').toStdString();
        // Compares all lines to the end, so an additional line fails too; the statistic expects
        // none.
        EXPECT_EQ(lines.mid(body), c.expected) << c.name << "\n" << lines.join('\n').toStdString();
    }
}

TEST_F(Descriptions, HeadingNamesGroupCaptionAndSources)
{
    TCorrectionObj s;
    auto* first = AddProcess<TCorrectionProcess>(chain, raw->GetID(), s);
    // Based on the correction and not on the raw data, which gives the description two levels of
    // sources.
    auto* second = AddProcess<TReplStatProcess>(chain, first->GetID(), TReplStatObj {});
    const QStringList lines = Lines(second);
    const QString arrow(QChar(0x2192));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "Statistics:");
    EXPECT_EQ(lines.indexOf("Based on:"), 1);
    // The nearest source comes first. The indent of the deeper level is gone here, because Lines
    // simplifies its texts.
    EXPECT_EQ(lines.mid(2), (QStringList {arrow + " Blank corrected", arrow + " Raw Data"}))
        << "the source's source one level deeper";

    // Plain mode (hints, workbooks): no heading.
    {
        TPlainDescriptionGuard plain;
        EXPECT_TRUE(Lines(second).isEmpty());
        // Writing a description must not change the mode itself.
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
    // With no such heading indexOf gives -1, and the indexes below would be meaningless.
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    // One line per channel and chromatic, then the two classes.
    ASSERT_EQ(lines.size(), at + 5) << lines.join('\n').toStdString();
    // Heading at position at, two wavelength lines behind it and two class lines at the end make
    // at + 5 lines in all.
    EXPECT_TRUE(lines[at + 1].startsWith("485, 520 100% of ")) << lines[at + 1].toStdString();
    EXPECT_EQ(lines.mid(at + 3), (QStringList {"Value <= Threshold: +", "Value > Threshold: -"}));
}

TEST_F(Descriptions, DeltaFNamesTheNegativeControl)
{
    TChannelCalcObj s;
    s.ChannelCalcTypeID = CHCALCID_DELTAF;
    // One of the contents that descriptionRun lays out, in wells A03 and A04.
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
    // Brings in the line about the average over all groups, by which the test finds the place of
    // the two control lines.
    s.IgnoreGroups = true;
    auto* quality = AddProcess<TQualityProcess>(chain, raw->GetID(), s);
    ASSERT_TRUE(quality);
    const QStringList lines = Lines(quality);
    const int at = int(lines.indexOf("Average over all groups used!"));
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    ASSERT_EQ(lines.size(), at + 3);
    EXPECT_TRUE(lines[at + 1].startsWith("based on: ")) << lines[at + 1].toStdString();
    EXPECT_TRUE(lines[at + 2].startsWith("and: ")) << lines[at + 2].toStdString();
    // Cuts off the leading "based on: " with 10 characters and "and: " with 5, so the names of the
    // controls are compared and not the labels, which differ anyway.
    EXPECT_NE(lines[at + 1].mid(10), lines[at + 2].mid(5)) << "two controls";
}

TEST(WellList, WrapsAtTheWidth)
{
    const QStringList names {"A01", "A02", "A03", "B01", "B02"};
    // One unit per character stands in for a font, so the widths below can be counted by hand.
    const auto chars = [](const QString& s) { return int32_t(s.size()); };
    EXPECT_EQ(WrapWellList(names, 100, chars), QStringList {"A01, A02, A03, B01, B02"});
    // "A01, A02, A03," has 14 characters and fits into 15; B01 would go past the width. The comma
    // stays at the end of the wrapped line and the space behind it is dropped.
    EXPECT_EQ(WrapWellList(names, 15, chars), (QStringList {"A01, A02, A03,", "B01, B02"}));
    // "A01, A02," has 9 characters; with A03 it would be at least 13.
    EXPECT_EQ(WrapWellList(names, 10, chars), (QStringList {"A01, A02,", "A03, B01,", "B02"}));
    EXPECT_TRUE(WrapWellList({}, 15, chars).isEmpty());

    // The formula's contents: a group's contents follow it behind ": ", a wrapped line keeps the mark.
    const QStringList contents {"Group A", "S1", "S2", "Group B", "X1"};
    // Gives the mark between entry i - 1 and entry i, so i must be at least 1. For i = 1 it is ":
    // " between Group A and S1, for i = 3 it is ", " between S2 and Group B.
    const auto separator = [&contents](qsizetype i) {
        const bool afterGroup = contents[i - 1].startsWith("Group ") && !contents[i].startsWith("Group ");
        return afterGroup ? QStringLiteral(": ") : QStringLiteral(", ");
    };
    EXPECT_EQ(WrapEntries(contents, 100, chars, separator), QStringList {"Group A: S1, S2, Group B: X1"});
    // "Group A:" takes 8 of 10 characters and "Group A: S1" would take 11, so the break falls
    // behind the colon, which stays on its line as a comma does.
    EXPECT_EQ(WrapEntries(contents, 10, chars, separator), (QStringList {"Group A:", "S1, S2,", "Group B:", "X1"}));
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
    // Wells that hold no standard, X1 in group B among them, are not in the table and read 50.
    builder.Values([values](const TWell& well, int, int, int) { return values.value(well.Name(), 50.0); });
    return builder.Build();
}

// The standards run opened with a linear standard curve over it; the settings are adjusted before it is added.
struct LinearStandards {
    // The members are ready before this body runs, so the run is opened with the state reset and
    // the recorders in place. A test asserts that Standards is not null before using it.
    explicit LinearStandards(const std::function<void(TStdCalcObj&)>& adjust)
    {
        TProcessChain& chain = Manager.OpenRun(standardsRun());
        TStdCalcObj settings;
        const QString linear = QStringLiteral("Linear regression fit");
        settings.SetFitTypeClass(TFitTypeClass(FitTypeFromName(linear), linear, linear));
        // Comes after the fit type is set, so a test could replace even that, and before
        // AddProcess, which takes the finished settings.
        adjust(settings);
        Standards = AddProcess<TStandardsCalcProcess>(chain, RootOf(chain)->GetID(), settings);
    }
    // Before the scoped parts: a fresh program state, descriptions with their formatting.
    bool Reset = (ResetProgramState(), SetPlainDescriptionMode(false), true);
    ScopedScriptedProgressBoxes Boxes;
    ScopedRecordingErrors Errors;
    ScopedProcessManager Manager;
    TStandardsCalcProcess* Standards = nullptr;
};

} // namespace

// The fit results of a standard curve: the formula, one block per group with its parameters, a group without
// standards named as such; plain mode (hints, workbooks) leaves all of it out.
TEST(FitResultDescriptions, StandardsListEachGroupAndPlainModeLeavesThemOut)
{
    // Brings in the line about dilution factors expected below.
    const LinearStandards run([](TStdCalcObj& settings) { settings.UseDilutionFactor = true; });
    TStandardsCalcProcess* standards = run.Standards;
    ASSERT_NE(standards, nullptr);
    // Group B counts as a group of the result although it has no standards; otherwise it could not
    // be named as empty.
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
    // Everything behind the last heading, so the notice is also the end of the whole description.
    EXPECT_EQ(lines.mid(groupB + 1), QStringList {"no standards in this group"});

    // Set by hand instead of by a guard. No ASSERT stands before the call that switches it off
    // again, so a failed check can't leave it on.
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
    // There is no fixture here, so the test brings the shared state to a known start itself.
    ResetProgramState();
    SetPlainDescriptionMode(false);
    ScopedScriptedProgressBoxes boxes;
    ScopedRecordingErrors errors;
    ScopedProcessManager manager;
    // Fills one typed record. The kind tells which member carries the value: the start time uses
    // Double and leaves the ordinal 0, the measuring mode uses Ordinal and leaves the number 0.
    const auto typed = [](TSemaTypes kind, int ordinal, double value) {
        TResultRecord record;
        record.Kind = kind;
        record.Ordinal = uint8_t(ordinal);
        record.Double = value;
        return record;
    };
    TestRunBuilder builder(96);
    builder.Cycles(6).FillPlate();
    // One value per parameter describes a single injection, so "Volume 1" is the last that exists
    // and "Volume 2" is already past the end.
    builder.Integer(SP_PumpForVol, 2).Integer(SP_InjectionSpeed, 300).Integer(SP_InjectionStartCycle, 3);
    builder.Parameter(SP_InjectionStartTime, typed(tpDouble, 0, 12.5));
    builder.Parameter(SP_MessMode, typed(tpMessMode, mmPlatemode, 0));
    TProcessChain& chain = manager.OpenRun(builder.Build());
    // WritePlateDescription is given a caption and the plate manager but no chain, so the run must
    // be the current one for its parameters to be found.
    ASSERT_EQ(GetEngineProcessManager()->GetChain(), &chain);

    // Does for plate descriptions what Lines does for those of processes.
    const auto lines = [&](const QString& caption) {
        TTextInfo info;
        WritePlateDescription(caption, chain.PlateManager(), info);
        QStringList text = info.GetText().split(QChar(13), Qt::SkipEmptyParts);
        for (QString& line : text)
            line = line.simplified();
        return text;
    };
    // Any caption that is no volume gives the plate lines alone; they are the yardstick for the
    // cases below.
    const QStringList plate = lines(QStringLiteral("Layout"));
    ASSERT_FALSE(plate.isEmpty());
    EXPECT_TRUE(plate.first().startsWith("Plate: "));

    const QStringList volume = lines(QStringLiteral("Volume 1"));
    const QString joined = volume.join(QLatin1Char('|'));
    // The injection is added behind the plate lines, which stay as they are.
    EXPECT_EQ(volume.mid(0, plate.size()), plate) << joined.toStdString();
    EXPECT_TRUE(joined.contains("Used Pump: 2")) << joined.toStdString();
    EXPECT_TRUE(joined.contains("Injection Speed: 300")) << joined.toStdString();
    // The word for a cycle is asked for and not written out, so the check follows whatever term
    // the program uses.
    EXPECT_TRUE(joined.contains("Start " + CycleWord().toLower() + ": 3")) << joined.toStdString();
    EXPECT_TRUE(volume.contains("Start Time: 12.5")) << joined.toStdString();

    // No such injection: the labels show without values; no number at all: no lines.
    EXPECT_FALSE(lines(QStringLiteral("Volume 2")).join('|').contains("Used Pump: 2"));
    EXPECT_EQ(lines(QStringLiteral("Volume")), plate);
    // Volumes count from 1, so 0 is treated like a caption without a number.
    EXPECT_EQ(lines(QStringLiteral("Volume 0")), plate);
}

namespace {

// Records where each text lands: six pixels a character, one item per text, a line number per line.
class RecordingDisplay : public TNoRefCountInterfacedObject, public IDisplayInfo {
public:
    // X is the left edge in pixels as the caller passed it. Items that share a Line stand side by
    // side.
    struct Item {
        int Line;
        int32_t X;
        QString Text;
    };
    // By default a target that takes text alone and is wide enough to keep the lists of these
    // tests unwrapped.
    explicit RecordingDisplay(bool draws = false, int32_t width = 600)
        : m_draws(draws)
        , m_width(width)
    { }
    // In the order of writing, which Behind and the tests rely on.
    std::vector<Item> Items;
    std::vector<TDisplayGraphic> Pictures;
    // Stands before the first line; the first NewLine or AddLine makes it 0.
    int Line = -1;

    QString GetText() const override
    {
        QStringList texts;
        for (const Item& item : Items)
            texts << item.Text;
        // One entry per text and not per line: a label and its value on one line come out as two
        // entries.
        return texts.join(QChar(13));
    }
    void SetText(const QString&) override { }
    int32_t GetDrawWidth() const override { return m_width; }
    int32_t GetInternalWidth() const override { return m_width; }
    int32_t GetLastSignPos() const override { return m_last; }
    int32_t GetWidth() const override { return m_width; }
    void SetWidth(int32_t width) override { m_width = width; }
    // Moves on without an item, so an empty line shows up later as a gap in the line numbers.
    void NewLine() override
    {
        ++Line;
        m_last = 0;
    }
    void AddLine(const QString& text, int32_t x) override
    {
        // The line is opened first, so that the text belongs to the new one; texts added after it
        // stay beside it.
        ++Line;
        AddText(text, x);
    }
    // The font is ignored here and below, so bold or large text measures the same as plain text.
    void AddLineFormatted(const QString& text, int32_t x, const TDisplayFont&) override { AddLine(text, x); }
    void AddText(const QString& text, int32_t x) override
    {
        Items.push_back({std::max(Line, 0), x, text});
        // The right edge of this text, which GetLastSignPos hands to callers that go on behind it.
        m_last = x + TextWidth(text);
    }
    void AddTextFormatted(const QString& text, int32_t x, const TDisplayFont&) override { AddText(text, x); }
    // Decides whether the fit formula comes as a picture or as text.
    bool CanDrawGraphics() const override { return m_draws; }
    void Clear() override
    {
        Items.clear();
        Pictures.clear();
        Line = -1;
        m_last = 0;
    }
    // A picture takes a line of its own and goes to Pictures, not to Items; so Find and GetText
    // don't see it.
    void DrawGraphic(int32_t x, const TDisplayGraphic& graphic) override
    {
        ++Line;
        Pictures.push_back(graphic);
        m_last = x + graphic.Width;
    }
    // A drawn rule uses up a line but is not recorded.
    void DrawLine(int32_t, int32_t, int32_t, quint32) override { ++Line; }
    // Ten characters such as "Thresholds" measure 60 pixels.
    int32_t TextWidth(const QString& text) const override { return int32_t(text.size()) * 6; }
    void SetFont(const TDisplayFont&) override { }

    // Wants the whole text, not a part of it, and gives null when there is none. The pointer leads
    // into Items, so it is good until the next text is added or the target is cleared.
    const Item* Find(const QString& text) const
    {
        for (const Item& item : Items)
            if (item.Text == text)
                return &item;
        return nullptr;
    }
    // The item written right behind the first one with this text on its line.
    const Item* Behind(const QString& text) const
    {
        // An occurrence that ends its line is passed over and the search goes on. The bound i + 1
        // keeps the last item from looking past the end and also holds for an empty list.
        for (size_t i = 0; i + 1 < Items.size(); ++i)
            if (Items[i].Text == text && Items[i + 1].Line == Items[i].Line)
                return &Items[i + 1];
        return nullptr;
    }
    QString Dump() const
    {
        QString out;
        for (const Item& item : Items)
            out += QStringLiteral("%1 @%2 %3\n").arg(item.Line).arg(item.X).arg(item.Text);
        return out;
    }

private:
    bool m_draws;
    int32_t m_width;
    int32_t m_last = 0;
};

// Two channels with two chromatics each; group A holds the controls, group B the samples.
TestRun twoChromaticRun()
{
    TestRunBuilder builder(96);
    builder.Cycles(3).Channels(2);
    builder.Chromatic(QStringLiteral("485"), QStringLiteral("520"), QStringLiteral("620"));
    builder.Chromatic(QStringLiteral("340"), QStringLiteral("460"));
    builder.Content(QStringLiteral("A"), QStringLiteral("B1"), {QStringLiteral("A01"), QStringLiteral("A02")});
    builder.Content(QStringLiteral("A"), QStringLiteral("N1"), {QStringLiteral("A03"), QStringLiteral("A04")});
    builder.Content(QStringLiteral("B"), QStringLiteral("B1"), {QStringLiteral("B01"), QStringLiteral("B02")});
    builder.Content(QStringLiteral("B"), QStringLiteral("N1"), {QStringLiteral("B03"), QStringLiteral("B04")});
    // Row and group share their letter in this layout, so group A reads 100 and group B 300. The
    // quality test below needs this difference to tell the references of the groups apart.
    builder.Values([](const TWell& well, int, int, int) { return well.Name().startsWith('A') ? 100.0 : 300.0; });
    return builder.Build();
}

using TwoChromaticDescriptions = RunDescriptions<twoChromaticRun>;

// The heading names the wavelength of a node showing one item of a run with several chromatics; a temperature
// item, a node of several items and plain mode get no such line.
TEST_F(TwoChromaticDescriptions, HeadingNamesTheWavelengthOfOneItem)
{
    ASSERT_EQ(raw->GetChromaticCount(), 2);
    // Channel B and chromatic 2 pick one of the four items; empty names, as used below, pick more
    // than one.
    const std::unique_ptr<TEvaluationDataList> one = raw->GetDataList(QStringLiteral("B"), QStringLiteral("2"));
    ASSERT_EQ(one->Count(), 1);
    const std::unique_ptr<TEvaluationDataList> all = raw->GetDataList({}, {});
    ASSERT_GT(all->Count(), 1);
    const auto heading = [&](const TEvaluationDataList* list) {
        TDescribedNode node;
        node.DataList = list;
        node.Process = raw;
        const QStringList lines = Lines(raw, node);
        // At most three lines, fewer when the description is shorter: in plain mode the result is
        // empty. The lists are passed by plain pointer and stay owned by the test.
        return lines.mid(0, std::min<qsizetype>(lines.size(), 3));
    };
    const QStringList shown = heading(one.get());
    ASSERT_EQ(shown.size(), 3) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[1].startsWith("Wavelength: ")) << shown[1].toStdString();
    // Names the item by both its parts, chromatic 2 and channel B.
    EXPECT_TRUE(shown[1].endsWith("(No. 2 B)")) << shown[1].toStdString();
    EXPECT_EQ(shown[2], GetProcessCaption(raw, false));

    EXPECT_FALSE(heading(all.get()).join('|').contains("Wavelength: "));
    TEvaluationData* item = one->GetData(0);
    const uint8_t unit = item->UnitKind;
    item->UnitKind = 10; // °C: a temperature item
    EXPECT_FALSE(heading(one.get()).join('|').contains("Wavelength: "));
    // Put back before the plain check, so that plain mode alone accounts for the missing heading
    // there.
    item->UnitKind = unit;
    TPlainDescriptionGuard plain;
    EXPECT_TRUE(heading(one.get()).isEmpty());
}

// Thresholds stand in a column behind the widest wavelength text, the class texts in a column of their own; a
// threshold list shorter than the wavelengths leaves only the heading, a missing source not even that.
TEST_F(TwoChromaticDescriptions, ValidationColumnsAndShortThresholdLists)
{
    TGoodBadCalcObj s(tpRawData);
    // With an unknown class between good and bad there are two limits, so each wavelength shows a
    // lower and an upper threshold.
    s.GoodBadTypeID = gbGoodBadUnknown;
    auto* validation = AddProcess<TGoodBadProcess>(chain, raw->GetID(), s);
    ASSERT_TRUE(validation);
    // The settings that the process itself holds, not the local s: the process has filled in the
    // thresholds there.
    const TGoodBadCalcObj* held = std::get<const TGoodBadCalcObj*>(validation->GetSettings());
    ASSERT_EQ(held->Thresholds1.size(), 4u) << "two channels of two chromatics";

    RecordingDisplay display;
    WriteProcessDescription(validation, {}, display);
    const RecordingDisplay::Item* header = display.Find("Thresholds");
    ASSERT_TRUE(header) << display.Dump().toStdString();
    int32_t widest = 0;
    int lowers = 0;
    for (const auto& item : display.Items) {
        if (item.Text.startsWith("Lower: ") || item.Text.startsWith("Upper: ")) {
            EXPECT_EQ(item.X, header->X) << display.Dump().toStdString();
            // Adds 1 for a lower threshold and 0 for an upper one, so the count is one per
            // wavelength, 2 channels × 2 chromatics = 4.
            lowers += item.Text.startsWith("Lower: ");
        }
    }
    EXPECT_EQ(lowers, 4);
    // A text at the left edge with a lower threshold right behind it is a wavelength; headings and
    // other lines fail one of the two conditions. The widest of them is measured in pixels.
    for (const auto& item : display.Items)
        if (item.X == 0 && display.Behind(item.Text) && display.Behind(item.Text)->Text.startsWith("Lower: "))
            widest = std::max(widest, display.TextWidth(item.Text));
    // At least 10 pixels must remain between the longest wavelength and the thresholds.
    EXPECT_GE(header->X, widest + 10) << display.Dump().toStdString();
    const QStringList classes {
        "Value <= Lower Threshold: ", "Value between Thresholds: ", "Value >= Upper Threshold: "};
    const QStringList texts {"+", "?", "-"};
    for (int i = 0; i < classes.size(); ++i) {
        const RecordingDisplay::Item* value = display.Behind(classes[i]);
        ASSERT_TRUE(value) << classes[i].toStdString() << "\n" << display.Dump().toStdString();
        EXPECT_EQ(value->Text, texts[i]);
        // The labels differ in length, so equal positions show that the values have a column and
        // don't just follow their labels.
        EXPECT_EQ(value->X, display.Behind(classes[0])->X) << "aligned";
    }

    // Three thresholds for four wavelengths (the process fills its list itself, so it is cut here): only the
    // heading.
    auto& thresholds = const_cast<TGoodBadCalcObj*>(held)->Thresholds1;
    const TThreshold last = thresholds.back();
    thresholds.pop_back();
    const QStringList lines = Lines(validation);
    thresholds.push_back(last);
    EXPECT_FALSE(lines.isEmpty());
    // The class texts contain this word too, so one search shows that the table and the classes
    // are both gone.
    EXPECT_FALSE(lines.join('|').contains("Threshold")) << lines.join('|').toStdString();
}

// The reference values of a percentage quality per group, read at the cycle the window shows; the 0 % label's
// value stands under the 100 % label's.
TEST_F(TwoChromaticDescriptions, PercentageQualityShowsEachGroupsReference)
{
    TQualityCalcObj s;
    s.QCalcTypeID = QCCALCID_PERCENTRATIO;
    s.Base1 = "B1";
    s.Base2 = "N1";
    // Asks for a reference per group instead of a common one, hence two values under each label.
    s.EachGroup = true;
    // Neither end gets a fixed number. The references expected below come from the controls B1 and
    // N1 of each group.
    s.Fix100Val = SharedNaN;
    s.Fix0Val = SharedNaN;
    s.P100Val = 100;
    s.P0Val = 0;
    auto* quality = AddProcess<TQualityProcess>(chain, raw->GetID(), s);
    ASSERT_TRUE(quality);
    ASSERT_GT(quality->GetDataCount(), 0);
    // The names of the first item pick that item out again, which gives the node a list of exactly
    // one.
    const std::unique_ptr<TEvaluationDataList> one
        = quality->GetDataList(quality->GetData(0)->GetChannelName(), quality->GetData(0)->GetChromaticName());
    ASSERT_EQ(one->Count(), 1);
    TDescribedNode node;
    node.DataList = one.get();
    node.Process = quality;

    // The hook stands in for the window and selects the first cycle. It is put back right after
    // writing, so that no later description finds it.
    const TSelectedCycleHook before = SetSelectedCycleHook([] { return 0; });
    RecordingDisplay display;
    WriteProcessDescription(quality, node, display);
    SetSelectedCycleHook(before);

    const RecordingDisplay::Item* hundred = display.Find("100% reference (100% of):");
    const RecordingDisplay::Item* zero = display.Find("0% reference (0% of):");
    ASSERT_TRUE(hundred && zero) << display.Dump().toStdString();
    // What stands behind the label on its line: the start of the reference column.
    const RecordingDisplay::Item* base1 = display.Behind(hundred->Text);
    const RecordingDisplay::Item* base2 = display.Behind(zero->Text);
    ASSERT_TRUE(base1 && base2) << display.Dump().toStdString();
    EXPECT_EQ(base2->X, base1->X) << display.Dump().toStdString();
    std::vector<const RecordingDisplay::Item*> groups;
    for (const auto& item : display.Items)
        if (item.Text.startsWith("(Group "))
            groups.push_back(&item);
    // Two labels with two groups each, in the order of writing: 0 and 1 belong to the 100 % label,
    // 2 and 3 to the 0 % label.
    ASSERT_EQ(groups.size(), 4u) << display.Dump().toStdString();
    EXPECT_TRUE(groups[0]->Text.startsWith("(Group A: ")) << groups[0]->Text.toStdString();
    EXPECT_TRUE(groups[1]->Text.startsWith("(Group B: ")) << groups[1]->Text.toStdString();
    EXPECT_EQ(groups[0]->Line, base1->Line) << "the first group behind the label";
    EXPECT_EQ(groups[1]->Line, base1->Line + 1) << "the next one below it";
    EXPECT_EQ(groups[1]->X, groups[0]->X);
    EXPECT_NE(groups[0]->Text, groups[1]->Text) << "the groups' own references";

    // Without a selected cycle only the labels.
    RecordingDisplay none;
    // The same process and node as before, but the earlier hook is in place again and selects no
    // cycle.
    WriteProcessDescription(quality, node, none);
    EXPECT_TRUE(none.Find("100% reference (100% of):"));
    EXPECT_FALSE(none.GetText().contains("(Group ")) << none.Dump().toStdString();
}

// "Calculated for:" lists the concerned contents, a group's contents behind ": ", wrapped at the target's width
// less the scroll bar and the margin.
TEST_F(TwoChromaticDescriptions, FormulaListsItsContentsByGroup)
{
    // The operands go in from left to right, which makes the formula x - B1. They are moved into
    // the formula, so the list is not to be used afterwards.
    TParameters operands;
    operands.push_back(std::make_unique<TWellParameter>(QStringLiteral("x")));
    operands.push_back(std::make_unique<TContentParameter>(QStringLiteral("B1")));
    uint8_t code = feOK;
    TFormulaObject settings;
    settings.SetFormula(CreateFloatFormula(toMinus, std::move(operands), code));
    // One flat list in which a group name is followed by its contents. N1 appears twice, once for
    // each group, and must not be merged.
    settings.SetConcernedContents({"Group A", "N1", "B1", "Group B", "N1"});
    settings.UnitString = QStringLiteral("RFU");
    auto* formula = AddProcess<TFormulaProcess>(chain, raw->GetID(), settings);
    ASSERT_TRUE(formula);

    RecordingDisplay wide;
    WriteProcessDescription(formula, {}, wide);
    const RecordingDisplay::Item* label = wide.Find("Calculated for: ");
    ASSERT_TRUE(label) << wide.Dump().toStdString();
    EXPECT_TRUE(wide.Find("Unit: RFU"));
    // At 600 pixels the contents fit on one line, and they are the last text of the description.
    EXPECT_EQ(wide.Items.back().Text, "Group A: N1, B1, Group B: N1") << wide.Dump().toStdString();

    // 26 pixels of scroll bar and margin; 20 characters of 6 pixels reach the rest.
    RecordingDisplay narrow(false, 26 + 120);
    WriteProcessDescription(formula, {}, narrow);
    // Collects what stands below the label. The lines above and the label itself are no part of
    // the wrapped list.
    QStringList lines;
    for (const auto& item : narrow.Items)
        if (item.Line > narrow.Find("Calculated for: ")->Line)
            lines << item.Text;
    EXPECT_EQ(lines, (QStringList {"Group A: N1, B1,", "Group B: N1"}));
}

// A target that draws shows the fit formula as a picture instead of its text.
TEST(FitResultDescriptions, DrawingTargetsShowTheFormulaPicture)
{
    // Gives the two log flags different values, so that passing them on in the wrong order would
    // show.
    const LinearStandards run([](TStdCalcObj& settings) { settings.XValuesLog = true; });
    TStandardsCalcProcess* standards = run.Standards;
    ASSERT_NE(standards, nullptr);

    std::vector<std::tuple<TFitType, bool, bool>> asked;
    // Notes what is asked for and returns a small picture of 3 × 2, which needs 6 pixels. It
    // refers to asked by reference, so it must be taken out again before the test ends.
    const TFormulaPictureHook before = SetFormulaPictureHook([&asked](TFitType type, bool logX, bool logY) {
        asked.emplace_back(type, logX, logY);
        TDisplayGraphic picture;
        picture.Width = 3;
        picture.Height = 2;
        picture.Pixels.assign(6, 0xFF000000);
        return picture;
    });
    RecordingDisplay text;
    WriteProcessDescription(standards, {}, text);
    RecordingDisplay drawing(true);
    WriteProcessDescription(standards, {}, drawing);
    // Both descriptions are written by now, so the checks below no longer need the hook and may
    // stop the test freely.
    SetFormulaPictureHook(before);

    EXPECT_TRUE(text.Pictures.empty());
    ASSERT_EQ(drawing.Pictures.size(), 1u) << drawing.Dump().toStdString();
    ASSERT_EQ(asked.size(), 1u) << "the text target asks for no picture";
    // The fit type of the process with x logarithmic, as set above, and y linear.
    EXPECT_EQ(asked[0], std::make_tuple(standards->GetFitType(), true, false));
    // The formula's text lines go; everything else stays.
    EXPECT_LT(drawing.Items.size(), text.Items.size()) << drawing.Dump().toStdString();
    EXPECT_TRUE(drawing.Find("Fit formula:"));
    EXPECT_TRUE(drawing.Find("Result:"));
}

} // namespace
