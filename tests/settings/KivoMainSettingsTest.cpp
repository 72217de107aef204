/*
 * Drives TKivoFormSettings against stored test run documents and checks what it restores, collects
 * and writes back. A typical case writes a document with storeRun, opens a chain under the same
 * run number, registers the run, looks at the chain and the recording host, then saves and reads
 * the group back with savedValues. The document has to exist before the registration that reads
 * it. Group ids carry the run number as a suffix, so storing, opening and registering must use the
 * same one. Loops over several runs close the scope at the end of a pass, so that the next run
 * starts without an open one.
 */
#include "settings/KivoMainSettings.h"
#include "settings/SettingsTextForms.h"

#include "core/DALInterface.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/SettingsManager.h"
#include "data/testruns/ViewNames.h"
#include "engine/RawDataProcess.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/fits/KineticFitProcess.h"
#include "tests/data/DalFixture.h"
#include "tests/engine/support/WholeChain.h"
#include "tests/settings/RecordingFormHost.h"
#include "tests/settings/StoredAttributes.h"
#include "tests/support/FakeDALInterface.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/ResultRecords.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFile>

#include <optional>

#include <gtest/gtest.h>

#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

QString object(const QString& id, const QString& objectClass, const QString& attributes)
{
    // The three texts go in through one arg call, which replaces the markers in a single pass: a
    // percent sign followed by a digit inside an attribute is not taken for a marker, as it could
    // be with chained calls.
    return QStringLiteral("<Object ID=\"%1\" ObjectClass=\"%2\">%3</Object>").arg(id, objectClass, attributes);
}

// Gives a test its own temporary store, manager, registry and recording host. The program state is
// global and would carry over, so it is reset both before and after a test.
class KivoMainSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // Asks the store for the path, while storeRun spells out the same folder and file name. The
    // two must agree, or a test would store a document in one place and look for the saved one in
    // another.
    QString runPath(int run) const
    {
        return store.DocumentPath(QStringLiteral("TestrunSettings"), QStringLiteral("TestrunProp%1").arg(run));
    }
    void storeRun(int run, const QString& objects)
    {
        // The run number is filled in first and the objects last, so that a marker inside the
        // objects' text stays as it is.
        dir.WriteFile(QStringLiteral("TestrunSettings/TestrunProp%1.xml").arg(run),
            QStringLiteral("<SettingsClass ClassType=\"stTestrun\" HashValue=\"0\"><Setting ID1=\"%1\" ID2=\"\" "
                           "HashValue=\"0\">%2</Setting></SettingsClass>")
                .arg(run)
                .arg(objects)
                .toUtf8());
    }
    // Empty bytes mean that the document could not be opened. ClosingModes removes the file first
    // and reads this as "nothing was saved".
    QByteArray storedRun(int run) const
    {
        QFile f(runPath(run));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The values of one group as saved, read as the next registration reads them.
    QString savedValues(int run, const QString& objectId) const
    {
        TXMLDocument document(runPath(run));
        // A document that does not load gives a text of its own, so that a failing check tells it
        // from a group that holds no values.
        if (!document.LoadFromFile())
            return QStringLiteral("(no document)");
        QStringList parts;
        for (const TSettingValue& v : ReadScopeValues(document, stTestrun, QString::number(run), objectId, QString()))
            parts.append(v.Name + QLatin1Char('=') + SettingValueText(v.Value));
        // The values keep the order in which they were read, so expected texts depend on it: a
        // range group gives "Start=1;Stop=6".
        return parts.join(QLatin1Char(';'));
    }
    // Despite the name, one cycle gives a run that does not count as kinetic; ViewStateOfTheRun
    // and the chart hook test rely on that. The run number must be the one the test then
    // registers.
    TProcessChain& openKinetic(int run = 12, int cycles = 5)
    {
        return processes.OpenRun(TestRunBuilder(96).Cycles(cycles).FillPlate().Build(), run);
    }

    // The order of the members matters, as they are destroyed in reverse: the process manager with
    // its chains goes first, while the host, the registry and the manager still exist. Both
    // installs end before the object they point to is destroyed.
    TempDir dir;
    FolderDocumentStore store {dir.Path()};
    ScopedRecordingErrors errors;
    ScopedScriptedMessageBoxes boxes;
    TSettingsManager manager;
    TScopedInstall<ISettingsManager> managerInstall {SettingsManagerInstance(), &manager};
    TKivoFormSettings registry;
    TScopedInstall<IFormSettings> registryInstall {FormSettingsInstance(), &registry};
    RecordingFormHost host;
    ScopedProcessManager processes;
};

} // namespace

TEST(KivoFormSettingsIds, SuffixesAndOldIds)
{
    // The id has a second part, a path, of which nothing shows up in the expected ids below: the
    // suffix is made of the number alone.
    const TIDString run12 {QStringLiteral("12"), QStringLiteral("C:\\Users\\Operator1\\Data\\")};
    QString id = QStringLiteral("SignalCurveLegend");
    AddTestRunIdSuffix(id, run12);
    EXPECT_EQ(id, QStringLiteral("SignalCurveLegend_12"));

    // One call takes off the last underscore and what follows it: "A_B_12" becomes "A_B" and not
    // "A", and "_12" leaves an empty text. A text without an underscore stays whole.
    const struct {
        const char* id;
        const char* stripped;
    } strips[] = {{"Range0_12", "Range0"}, {"Range0", "Range0"}, {"A_B_12", "A_B"}, {"_12", ""}, {"", ""}};
    for (const auto& row : strips) {
        QString s = QString::fromUtf8(row.id);
        StripTestRunIdSuffix(s);
        EXPECT_EQ(s, QString::fromUtf8(row.stripped)) << row.id;
    }

    FakeNode node;
    node.Caption = QStringLiteral("Slope (1)");
    node.Ancestors = {QStringLiteral("Kinetic"), QStringLiteral("Blank corrected")};
    node.Path = QStringLiteral("2/5");
    node.OnPlates = false;
    // The two old ids treat the caption "Slope (1)" differently. NodeOldId drops the bracketed
    // number but keeps the space before it, then sets a colon and the path "2/5". NodeRemoveOldId
    // keeps the caption whole and puts the path directly behind it.
    EXPECT_EQ(NodeOldId(node, run12), QStringLiteral("Kinetic: Blank corrected: Slope : 2/5_12"));
    EXPECT_EQ(NodeRemoveOldId(node, run12), QStringLiteral("Kinetic: Blank corrected: Slope (1)2/5_12"));
    node.OnPlates = true;
    // For a node on plates the path and its colon are left out, so the suffix follows the space
    // that the bracketed number left behind.
    EXPECT_EQ(NodeOldId(node, run12), QStringLiteral("Kinetic: Blank corrected: Slope _12"));
}

TEST_F(KivoMainSettingsTest, TheTableFilterTakesTheSuffixOnlyInTheTestRunScope)
{
    // Hands out a fixed text for saving and keeps the applied texts in a list of their own, so
    // that a restored value cannot be mistaken for the one to be saved.
    struct Table : ITableFilterSettings {
        QString GetFilterSettingText() const override { return Text; }
        void ApplyFilterSettingText(const QString& text) override { Applied.append(text); }
        QString Text = QStringLiteral("Replicates only once");
        QStringList Applied;
    } table;
    // The user scope gets its id before the table is registered in it. The group is then found
    // under the plain name, without a run number.
    manager.SetScopeId(stZEPUser, {QStringLiteral("Operator1"), QString()});
    registry.RegisterTableFilterSettings(&table, stZEPUser);
    EXPECT_TRUE(manager.IsObjectRegistered(QStringLiteral("TTableViewController"), QString()));
    registry.UnregisterTableFilter(&table, stZEPUser);

    registry.RegisterTableFilterSettings(&table, stTestrun); // scope closed: nothing
    EXPECT_FALSE(manager.IsObjectRegistered(QStringLiteral("TTableViewController_12"), QString()));
    storeRun(12,
        object(QStringLiteral("TTableViewController_12"), QStringLiteral("TTableViewController"),
            StoredText("FilteredCols", QStringLiteral("  (1,2,3)  "))));
    // The document is already written at this point; with the scope set, the same registration
    // that did nothing above now finds the stored filter.
    registry.SetTestRunScope(QStringLiteral("12"));
    registry.RegisterTableFilterSettings(&table, stTestrun);
    EXPECT_TRUE(manager.IsObjectRegistered(QStringLiteral("TTableViewController_12"), QString()));
    EXPECT_EQ(table.Applied.last(), QStringLiteral("(1,2,3)")); // trimmed
    // Saving asks the table for its present text, so the stored "(1,2,3)" is replaced by
    // "Replicates only once" although the former was applied last.
    registry.SaveTestRunSettings(QStringLiteral("no"));
    EXPECT_EQ(savedValues(12, QStringLiteral("TTableViewController_12")),
        QStringLiteral("FilteredCols=Replicates only once"));
    registry.UnregisterTableFilter(&table, stTestrun);
}

TEST_F(KivoMainSettingsTest, RegisteringNeedsANumberAndAReadyChain)
{
    // Two spaces count as no number: the scope stays empty instead of being opened under a blank
    // id.
    registry.RegisterTestRunSettings(QStringLiteral("  "), false);
    EXPECT_TRUE(manager.GetScopeId(stTestrun).IsEmpty());

    // No chain: the scope is set, the view state is not.
    ProgramState().CurrentKineticTime = 77;
    registry.RegisterTestRunSettings(QStringLiteral("12"), false);
    EXPECT_EQ(manager.GetScopeId(stTestrun).ID1, QStringLiteral("12"));
    // The 77 was put there before registering. Finding it again shows that no time was taken over
    // while there was no chain to take it from.
    EXPECT_EQ(ProgramState().CurrentKineticTime, 77);
    EXPECT_FALSE(manager.IsObjectRegistered(QStringLiteral("TProcessChain_12"), QString()));
    EXPECT_TRUE(host.Calls.isEmpty());
}

TEST_F(KivoMainSettingsTest, ViewStateOfTheRun)
{
    // Two cycles end at 10 and five at 40, which fits cycles 10 apart that start at 0. The single
    // cycle makes the run not kinetic, and 5 is expected for it.
    const struct {
        int cycles;
        bool kinetic;
        int lastTime;
    } rows[] = {{1, false, 5}, {2, true, 10}, {5, true, 40}};
    int run = 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cycles);
        openKinetic(++run, row.cycles);
        registry.RegisterTestRunSettings(QString::number(run), false);
        EXPECT_EQ(ProgramState().IsKineticRun, row.kinetic);
        EXPECT_EQ(ProgramState().CurrentKineticTime, row.lastTime);
        EXPECT_EQ(ProgramState().CurrentNoOfWells, 96);
        EXPECT_FALSE(ProgramState().HasSpectra);
        EXPECT_FALSE(ProgramState().CurrentUsesInjectors);
        // Mode 2 closes without a question and without saving, see ClosingModes. The next pass can
        // then register its run with no scope open.
        EXPECT_TRUE(registry.CloseTestRunScope(2, QString()));
    }
    // A kinetic spectra run has no cycle data: the last cycle's time comes from the raw data's cycle list.
    processes.OpenRun(TestRunBuilder(96)
                          .MeasurementType(MESSID_SPECTRO)
                          .Cycles(3)
                          .Times([](int cycle) { return 30.0 * cycle + 0.4; })
                          .Spectra(400, 440, 10)
                          .Content("A", "X1", {"B01", "B02"})
                          .Build(),
        ++run);
    registry.RegisterTestRunSettings(QString::number(run), false);
    EXPECT_TRUE(ProgramState().IsKineticRun);
    EXPECT_TRUE(ProgramState().HasSpectra);
    // The cycles count from 0, so the third one lies at 30.0 * 2 + 0.4 = 60.4, and the state keeps
    // the whole number 60.
    EXPECT_EQ(ProgramState().CurrentKineticTime, 60);
    EXPECT_TRUE(registry.CloseTestRunScope(2, QString()));

    // The measurement mode names the cycle unit.
    const struct {
        // No value means that the parameter is not added to the run at all; such a run is expected
        // to count in intervals, like one in well mode.
        std::optional<TMessMode> mode;
        const char* word;
    } modes[] = {{mmPlatemode, "Cycle"}, {mmWellmode, "Interval"}, {std::nullopt, "Interval"}};
    for (const auto& row : modes) {
        SCOPED_TRACE(row.word);
        TestRunBuilder builder(96);
        builder.Cycles(3).FillPlate();
        if (row.mode) {
            TResultRecord value;
            value.Kind = tpMessMode;
            value.Ordinal = uint8_t(*row.mode);
            builder.Parameter(SP_MessMode, value);
        }
        processes.OpenRun(builder.Build(), ++run);
        // Sets the opposite of what the row expects: false for plate mode, true for the other two.
        // A registration that left the mode alone would fail the checks below.
        SetCycleMode(!row.mode || *row.mode != mmPlatemode);
        registry.RegisterTestRunSettings(QString::number(run), false);
        EXPECT_EQ(CycleWord(), QLatin1String(row.word));
        EXPECT_EQ(GetCycleMode(), QLatin1String(row.word) == QLatin1String("Cycle"));
        EXPECT_TRUE(registry.CloseTestRunScope(2, QString()));
    }
    // The table's row filter goes off and the spectrum boxes are refilled; the row mode is 2 while the chain
    // group restores, and back afterwards.
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("SetTableFilterEnabled 0")));
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("FillSpectrumSelection")));
    // The host notes its row mode along with this call. The 0 shows that the 2 used for the chain
    // group was not in force when the nodes were marked as registered.
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("SetNodeSettingsRegistered 1 (row mode 0)")));
    EXPECT_EQ(host.RowMode, 0);
}

TEST_F(KivoMainSettingsTest, ChartHookRunsAtItsThreeSteps)
{
    QStringList steps;
    registry.SetChartSettingsHook([&](TChartSettingsStep step, const TChartSettingsContext& context) {
        // The flag is written as 0 or 1, so "2 0" is the last step of a run without cycles.
        steps.append(QStringLiteral("%1 %2").arg(int(step)).arg(context.HasCycles));
    });
    openKinetic(12, 1);
    registry.RegisterTestRunSettings(QStringLiteral("12"), false);
    EXPECT_EQ(steps, QStringList({"0 0", "1 0", "2 0"}));
    EXPECT_TRUE(registry.CloseTestRunScope(2, QString()));

    // Spectra keep their cycle list also when measured once: the spectrum chart's flag with and without cycles.
    const struct {
        int cycles;
        bool hasCycles, spectraWithCycles;
    } rows[] = {{1, false, true}, {4, true, true}};
    int run = 40;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cycles);
        std::optional<TChartSettingsContext> seen;
        // The hook is set anew in each pass because it writes into that pass's variable, which is
        // gone when the pass ends.
        registry.SetChartSettingsHook([&](TChartSettingsStep step, const TChartSettingsContext& context) {
            // Keeps the context of a single step out of the three. If that step did not come, the
            // variable stays empty and the assertion below stops the test before it is read.
            if (step == TChartSettingsStep::Comments)
                seen = context;
        });
        processes.OpenRun(
            TestRunBuilder(96).MeasurementType(MESSID_SPECTRO).Cycles(row.cycles).Spectra(400, 700, 10).Build(), ++run);
        registry.RegisterTestRunSettings(QString::number(run), false);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->HasCycles, row.hasCycles);
        EXPECT_EQ(seen->SpectraWithCycles, row.spectraWithCycles);
        EXPECT_TRUE(registry.CloseTestRunScope(2, QString()));
    }
}

// Stored text -> the host's state -> the text collected again.
TEST_F(KivoMainSettingsTest, ViewModesComeBackAndAreCollectedAgain)
{
    // A character of the intervals text stands for the switch at its place, x for on: "-xxx" gives
    // off, on, on, and its fourth character has no switch to set. Row positions are read one by
    // one: "1;0;" sets the first two rows and leaves the others at 2 and 3, while the x in
    // "2;x;0;" becomes -1 and makes the one report.
    const struct {
        const char* sIntervals; // nullptr: absent
        const char* groups;
        const char* rowPositions;
        std::vector<bool> intervals; // CBSInterval after the restore
        std::vector<int32_t> positions;
        const char* collectedRows;
        int reports;
    } rows[] = {
        {nullptr, "x-x", "3;2;1;0;", {false, false, false}, {3, 2, 1, 0}, "3;2;1;0;", 0}, // absent: as it was
        {"-x", "x-x", "3;2;1;0;", {false, true, false}, {3, 2, 1, 0}, "3;2;1;0;", 0},
        {"-", "x", "1;0;", {false, false, false}, {1, 0, 2, 3}, "1;0;2;3;", 0}, // short texts
        {"-xxx", "", "2;x;0;", {false, true, true}, {2, -1, 0, 3}, "2;-1;0;3;", 1}, // a bad position
    };
    int run = 30;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rowPositions);
        errors.Clear();
        // The pass needs a host whose switches and rows are untouched, because an absent or short
        // text leaves them as they were; values of the pass before would show through.
        RecordingFormHost fresh;
        QString attributes = StoredInteger("FViewMode", 2) + StoredInteger("CycleNr", 3) + StoredInteger("TCycleNr", 4)
            + StoredText("TCyclesGroups", QString::fromUtf8(row.groups))
            + StoredText("RowPositions", QString::fromUtf8(row.rowPositions)) + StoredInteger("FMVZoomFactor", 80)
            + StoredAttribute("ShowWellScan", QStringLiteral("True"), 11) + StoredInteger("ShowSpectrumMV", 1);
        // For the first row the attribute is left out altogether, which is a different case from
        // an attribute with a text that switches nothing on.
        if (row.sIntervals)
            attributes += StoredText("SIntervals", QString::fromUtf8(row.sIntervals));
        ++run;
        storeRun(run, object(QStringLiteral("KivoForm_%1").arg(run), QStringLiteral("TKivoForm"), attributes));
        openKinetic(run);
        registry.RegisterTestRunSettings(QString::number(run), false);
        EXPECT_EQ(fresh.Controls.ViewMode, 2);
        EXPECT_EQ(fresh.Controls.CycleNr, 3);
        EXPECT_EQ(fresh.Controls.TCycleNr, 4);
        EXPECT_EQ(fresh.Controls.ZoomFactor, 80);
        EXPECT_TRUE(fresh.Controls.ShowWellScan);
        EXPECT_EQ(fresh.Controls.ShowSpectrumMV, 1);
        EXPECT_EQ(fresh.Controls.SpectrumIntervals, row.intervals);
        std::vector<int32_t> positions;
        for (const auto& r : fresh.Rows.Rows())
            positions.push_back(r.Position);
        EXPECT_EQ(positions, row.positions);
        EXPECT_TRUE(fresh.Calls.contains(QStringLiteral("ChangeViewClick")));
        EXPECT_TRUE(fresh.Calls.contains(QStringLiteral("BWellScanMClick")));
        EXPECT_TRUE(fresh.Calls.contains(QStringLiteral("ZoomValueChange")));
        EXPECT_EQ(errors.Count(), row.reports);

        // Saved while the scope is still open, since the close at the end of the pass uses the
        // mode that writes nothing.
        registry.SaveTestRunSettings(QStringLiteral("no"));
        const QString saved = savedValues(run, QStringLiteral("KivoForm_%1").arg(run));
        EXPECT_TRUE(saved.contains(QStringLiteral("RowPositions=") + QString::fromUtf8(row.collectedRows)))
            << saved.toStdString();
        EXPECT_TRUE(saved.contains(QStringLiteral("FViewMode=2"))) << saved.toStdString();
        EXPECT_TRUE(registry.CloseTestRunScope(2, QString()));
    }
}

TEST_F(KivoMainSettingsTest, WellScanThresholdsFollowTheOrderOfTheValues)
{
    // The values take effect in the order in which they are stored. In the first row the stop 5
    // comes while the switch is still off and is lost; the start 2 then turns the switch on. In
    // the second row the start comes first, so the 5 is kept. In the third the start turns the
    // switch on and the stop of -1 turns it off again.
    const struct {
        QString attributes;
        bool between;
        double stop; // NaN: off
    } rows[] = {
        // a stop before its start finds the between switch off
        {StoredInteger("WellscanThresholdBetweenStop", 5) + StoredInteger("WellscanThresholdBetweenStart", 2), true,
            std::nan("")},
        {StoredInteger("WellscanThresholdBetweenStart", 2) + StoredInteger("WellscanThresholdBetweenStop", 5), true,
            5.0},
        {StoredInteger("WellscanThresholdBetweenStart", 2) + StoredInteger("WellscanThresholdBetweenStop", -1), false,
            std::nan("")},
        {StoredText("WellscanThresholdBetweenStart", QStringLiteral("abc")), false,
            std::nan("")}, // default -10000: off
    };
    int run = 50;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.attributes.toStdString());
        ++run;
        // The fixture's host serves all passes, so its scan state goes back to the defaults.
        // Otherwise the stop of 5 from the second row would still be there when the third one
        // expects none.
        host.WellScan = TWellScanState();
        host.ScanPoints.clear();
        storeRun(run,
            object(QStringLiteral("WellScanningSettings_%1").arg(run), QStringLiteral("WellScanningSettings"),
                row.attributes + StoredText("UnusedScanPoints", QStringLiteral("(1;1;[0,0][x,1])(1;2;[1,1])"))
                    + StoredInteger("WellscanCalculationMethod", 2)));
        TProcessChain& chain = processes.OpenRun(TestRunBuilder(96)
                                                     .FillPlate()
                                                     .Parameter(SP_ScanMode, {OrdinalRecord(tpGridTypes, gtMatrix)})
                                                     .Integer(SP_WellWidth, 6)
                                                     .Integer(SP_ScanMatrixDim, 3)
                                                     .Build(),
            run);
        ASSERT_TRUE(chain.IsWellScanRun());
        // Drops reports and calls that came from opening the run, so that what is counted below
        // belongs to the registration.
        errors.Clear();
        host.Calls.clear();
        registry.RegisterTestRunSettings(QString::number(run), false);
        EXPECT_EQ(host.WellScan.UseBetween, row.between) << host.WellScan.BetweenStart;
        // NaN does not equal itself. Whether the stop is off is therefore compared first, and its
        // number just for the row that has one.
        EXPECT_EQ(std::isnan(host.WellScan.BetweenStop), std::isnan(row.stop));
        if (!std::isnan(row.stop)) {
            EXPECT_EQ(host.WellScan.BetweenStop, row.stop);
        }
        EXPECT_EQ(host.WellScan.Method, 2);
        // The well (1;1) keeps its point [0,0] and loses [x,1]: a point that does not read takes
        // neither its well nor the rest of the list with it.
        EXPECT_EQ(ScanPointsText(host.ScanPoints), QStringLiteral("(1;1;[0,0])(1;2;[1,1])"));
        // The "abc" of the fourth row falls back to its default without a report, so the count is
        // the same for all rows.
        EXPECT_EQ(errors.Count(), 1); // the bad point
        EXPECT_TRUE(host.Calls.contains(QStringLiteral("WellThresholdsChanged")));

        registry.SaveTestRunSettings(QStringLiteral("no"));
        const QString saved = savedValues(run, QStringLiteral("WellScanningSettings_%1").arg(run));
        // With the switch off, the start is saved as -1 whatever was stored: the third row goes in
        // with a start of 2 and is saved with -1.
        EXPECT_TRUE(saved.contains(row.between ? QStringLiteral("WellscanThresholdBetweenStart=2")
                                               : QStringLiteral("WellscanThresholdBetweenStart=-1")))
            << saved.toStdString();
        EXPECT_TRUE(saved.contains(QStringLiteral("UnusedScanPoints=(1;1;[0,0])(1;2;[1,1])"))) << saved.toStdString();
        EXPECT_TRUE(registry.CloseTestRunScope(2, QString()));
    }
}

TEST_F(KivoMainSettingsTest, RangeCountsAndBounds)
{
    // The chain has one range before the registration. A count of 3 appends two, 1 leaves it
    // alone, and 0 does not remove it. 5000 is refused with a report, and the one range stays.
    const struct {
        int numRanges;
        int ranges; // after the restore
        int reports;
    } rows[] = {{3, 3, 0}, {1, 1, 0}, {0, 1, 0}, {5000, 1, 1}};
    int run = 40;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.numRanges);
        ++run;
        errors.Clear();
        TProcessChain& chain = openKinetic(run, 8);
        // The first range covers the cycles 0 to 7. The stored group Range0 then narrows it to 2
        // to 5, also in the rows whose count adds nothing or is refused.
        chain.AddFullCycleRange();
        storeRun(run,
            object(QStringLiteral("TProcessChain_%1").arg(run), QStringLiteral("TProcessChain"),
                StoredInteger("NumRanges", row.numRanges))
                + object(QStringLiteral("Range0_%1").arg(run), QStringLiteral("TRange"),
                    StoredInteger("Start", 2) + StoredInteger("Stop", 5)));
        registry.RegisterTestRunSettings(QString::number(run), false);
        EXPECT_EQ(chain.Ranges().GetRangeCount(false), row.ranges);
        EXPECT_EQ(errors.Count(), row.reports);
        const TRange* first = chain.Ranges().GetItem(0);
        EXPECT_EQ(first->GetStartIndex(), 2);
        EXPECT_EQ(first->GetStopIndex(), 5);
        if (row.ranges == 3) {
            // The document holds bounds for Range0 alone, so the appended ranges keep the full 0
            // to 7 of the eight cycles.
            EXPECT_EQ(chain.Ranges().GetItem(2)->GetStartIndex(), 0); // appended over all cycles
            EXPECT_EQ(chain.Ranges().GetItem(2)->GetStopIndex(), 7);
        }
        // Moved away from the stored 2 to 5, so that the text read back shows whether saving took
        // the bounds from the chain or just repeated the old document.
        chain.Ranges().GetItem(0)->SetBounds(1, 6);
        registry.SaveTestRunSettings(QStringLiteral("no"));
        EXPECT_EQ(savedValues(run, QStringLiteral("Range0_%1").arg(run)), QStringLiteral("Start=1;Stop=6"));
        EXPECT_TRUE(registry.CloseTestRunScope(2, QString()));
    }
}

TEST_F(KivoMainSettingsTest, MalformedListsLoseOnlyTheirBadEntries)
{
    TProcessChain& chain = openKinetic(12);
    storeRun(12,
        object(QStringLiteral("TProcessChain_12"), QStringLiteral("TProcessChain"),
            StoredText("InaktiveWells", QStringLiteral("(1;1)(a;2)(20;1)(2;3)"))
                + StoredText("Comments", QStringLiteral("kept")))
            + object(QStringLiteral("ContentFilterTree_12"), QStringLiteral("ContentFilterTree"),
                StoredText("SelectedWells", QStringLiteral("(1;2)(1;x)")))
            + object(QStringLiteral("WorkingPageControl_12"), QStringLiteral("WorkingPageControl"),
                StoredText("ActivePage", QStringLiteral("NoSuchPage"))));
    host.ActivePage = QStringLiteral("TableView");
    registry.RegisterTestRunSettings(QStringLiteral("12"), false);
    // The active page has a registration of its own, made after the run's, when the scope that
    // holds its group is open.
    registry.RegisterActivePageSettings();
    // The entry (a;2) is no pair of numbers, and 20 lies beyond both the 8 rows and the 12 columns
    // of a 96 well plate. The good entries on either side of them survive.
    EXPECT_EQ(chain.GetRawDataProcess()->GetInactiveWells(), (TCellArray {{1, 1}, {2, 3}}));
    EXPECT_EQ(chain.Comment(), QStringLiteral("kept"));
    EXPECT_EQ(host.FilterWells, (TCellArray {{1, 2}}));
    EXPECT_EQ(host.ActivePage, QStringLiteral("TableView")); // an unknown page changes nothing
    EXPECT_EQ(host.ProtocolScrollWaitsEnded, 1); // the protocol page's wait ends after registering
    // The inactive wells count once although two of their entries are bad, and the filter's
    // selection counts once. The unknown page name adds no report.
    EXPECT_EQ(errors.Count(), 2); // one per damaged attribute
}

// Through the program's own data access layer: a stored document that does not read is reported, kept beside the
// new one, and the run opens with its defaults; one of another kind is reported and left as it is.
TEST(KivoMainSettingsStore, ADamagedSettingsFileIsReportedAndKept)
{
    // Takes the place that FolderDocumentStore has in the fixture. The settings folder is
    // therefore asked of GetDALInterface below and not made from a temporary directory.
    GeneratedRunAccess access;
    ScopedRecordingErrors errors;
    TSettingsManager manager;
    TScopedInstall<ISettingsManager> managerInstall {SettingsManagerInstance(), &manager};
    TKivoFormSettings registry;
    TScopedInstall<IFormSettings> registryInstall {FormSettingsInstance(), &registry};
    RecordingFormHost host;
    ScopedProcessManager processes;
    const QString folder = NativePath(GetDALInterface()->GetDirPath(QStringLiteral("TestrunSettings")));
    ASSERT_FALSE(folder.isEmpty());
    // The first text breaks off inside a tag and the second closes an element it did not open, so
    // neither is well-formed XML. The third is well-formed but has another root element, and that
    // decides whether a copy is made.
    const struct {
        QByteArray bytes;
        bool keptBeside; // a ".bad" copy
    } rows[] = {
        {"<SettingsClass ClassType=\"stTestrun\"><Setting ID1=\"12\"><Object ID=\"Range0_12\"", true},
        {"<SettingsClass><Setting></Object></SettingsClass>", true},
        {"<OtherRoot/>", false},
    };
    int run = 11;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes.toStdString());
        ++run;
        const QString file = QDir(folder).filePath(QStringLiteral("TestrunProp%1.xml").arg(run));
        errors.Clear();
        {
            // The inner block closes the file, so that the bytes are written out before the
            // registration reads them.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(row.bytes);
        }
        TProcessChain& chain = processes.OpenRun(TestRunBuilder(96).Cycles(4).FillPlate().Build(), run);
        chain.AddFullCycleRange();
        registry.RegisterTestRunSettings(QString::number(run), false);
        EXPECT_EQ(chain.Ranges().GetRangeCount(false), 1);
        EXPECT_GE(errors.Count(), 1);
        chain.Ranges().GetItem(0)->SetBounds(1, 2);
        // Mode 1 saves without a question, so the changed bounds meet the damaged document here.
        // For the first two rows its old bytes must then be in the ".bad" file; for the third they
        // must still be in the document itself.
        EXPECT_TRUE(registry.CloseTestRunScope(1, QString()));
        if (row.keptBeside) {
            QFile bad(file + QStringLiteral(".bad"));
            ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
            EXPECT_EQ(bad.readAll(), row.bytes);
        } else {
            QFile kept(file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), row.bytes);
        }
        processes.DeleteChain(chain.GetChainID());
    }
}

TEST_F(KivoMainSettingsTest, ClosingModes)
{
    TProcessChain& chain = openKinetic(12, 8);
    chain.AddFullCycleRange();
    // Mode 2 closes and discards. Mode 0 asks: button 3 refuses, so the close answers false and
    // the scope stays open, while button 2 closes without saving. Mode 1 saves and closes without
    // asking.
    const struct {
        uint8_t mode;
        int button; // 0: no box
        bool result;
        bool saved;
    } rows[] = {{2, 0, true, false}, {0, 3, false, false}, {0, 2, true, false}, {1, 0, true, true}};
    // The stop rises with each pass, to 4, 5, 6 and 7. There is thus a fresh change each time, and
    // the 7 in the saved text at the end proves that it came from the fourth row.
    int stop = 3;
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.mode) * 10 + row.button);
        // Removed first, so that a document found after the close was written by this pass.
        QFile::remove(runPath(12));
        boxes.Clear();
        // The refused close of the second row leaves the scope open, and the third row goes on
        // with it. After the other closes the run has to be registered again.
        if (manager.GetScopeId(stTestrun).IsEmpty())
            registry.RegisterTestRunSettings(QStringLiteral("12"), false);
        chain.Ranges().GetItem(0)->SetBounds(1, ++stop);
        if (row.button)
            boxes.EnqueueButton(row.button);
        EXPECT_EQ(registry.CloseTestRunScope(row.mode, QStringLiteral("Save changed settings of test run no. 12")),
            row.result);
        EXPECT_EQ(boxes.Count(), row.button ? 1 : 0);
        EXPECT_EQ(!storedRun(12).isEmpty(), row.saved);
        EXPECT_EQ(manager.GetScopeId(stTestrun).IsEmpty(), row.result);
    }
    EXPECT_EQ(savedValues(12, QStringLiteral("Range0_12")), QStringLiteral("Start=1;Stop=7"))
        << storedRun(12).toStdString();

    // The last row has closed the run's scope already, so the user scope gets an id here to give
    // SaveAndCloseAll one to close.
    manager.SetScopeId(stZEPUser, {QStringLiteral("Operator1"), QString()});
    EXPECT_TRUE(registry.SaveAndCloseAll());
    EXPECT_TRUE(manager.GetScopeId(stZEPUser).IsEmpty());
}

TEST_F(KivoMainSettingsTest, NodeGroupsRoundTrip)
{
    openKinetic(12);
    storeRun(12,
        object(QStringLiteral("N1_12"), QStringLiteral("TWorkflowNode"),
            StoredInteger("RowValue", 2) + StoredAttribute("Selected", QStringLiteral("True"), 11)
                + StoredInteger("TableViewColWidth", 120)
                + StoredText("TableViewColSortOder", QStringLiteral("soDescending"))
                + StoredText("FormatType", QStringLiteral("tnScience")) + StoredInteger("FormatNumDigits", 4))
            + object(QStringLiteral("N2_12"), QStringLiteral("TWorkflowNode"),
                StoredText("FormatType", QStringLiteral("tnFloat"))));
    // The run comes before its nodes: this call opens the scope in which the nodes' registrations
    // then find their groups.
    registry.RegisterTestRunSettings(QStringLiteral("12"), false);
    // Keeps its default id, under which the group N1_12 is stored above.
    FakeNode withData;
    FakeNode without;
    // The id and the missing data have to be set before the node is registered, because that call
    // looks up the group and applies it.
    without.Id = QStringLiteral("N2");
    without.Data = false;
    registry.RegisterNodeSettings(&withData);
    registry.RegisterNodeSettings(&without);
    EXPECT_EQ(withData.Row, 2);
    EXPECT_TRUE(withData.Selected);
    EXPECT_EQ(withData.Column.Width, 120);
    EXPECT_EQ(withData.Column.SortOrder, soDescending);
    EXPECT_EQ(withData.Format.Format, tnScience);
    EXPECT_EQ(withData.Format.Digits, 4);
    EXPECT_EQ(without.Format.Format, tnGeneral); // no data: the format is not applied

    registry.SaveTestRunSettings(QStringLiteral("no"));
    const QString saved = savedValues(12, QStringLiteral("N2_12"));
    EXPECT_TRUE(saved.contains(QStringLiteral("FormatType=0"))) << saved.toStdString(); // the byte 0 without data
    registry.UnregisterNodeSettings(&withData);
    registry.RemoveNodeSettings(&without);
    EXPECT_FALSE(manager.IsObjectRegistered(QStringLiteral("N2_12"), QString()));
}

TEST_F(KivoMainSettingsTest, TheChainTextRecreatesTheCalculationsOnlyOnAFreshChain)
{
    QString chainText;
    {
        // A process manager of its own makes the chain whose text is stored. Both are gone at the
        // end of the block, before the same run number is opened again without calculations.
        ScopedProcessManager first;
        TProcessChain& chain = first.OpenRun(AssayKineticRun(96, 6, 1), 12);
        const int32_t range = chain.AddRange(1, 4);
        TCorrectionObj correction;
        auto* corrected = AddProcess<TCorrectionProcess>(chain, chain.GetRawDataProcess()->GetID(), correction);
        TKinCalcObj slope;
        slope.SetCalcType(KINID_SLOPE);
        slope.Range = chain.Ranges().FindByID(range);
        AddProcess<TKineticProcess>(chain, corrected->GetID(), slope);
        AddProcess<TKineticFitProcess>(
            chain, corrected->GetID(), KineticFitSettings(ftLinReg, false, false, chain.Ranges().FindByID(range)));
        ASSERT_TRUE(chain.SaveProcessChainToText(false, chainText));
    }
    // Stored with CR LF line ends: the chain must still be read from them, and the text saved at
    // the end must hold no CR.
    chainText.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    storeRun(12,
        object(QStringLiteral("TProcessChain_12"), QStringLiteral("TProcessChain"),
            StoredInteger("NumRanges", 1) + StoredText("SettingString", chainText)));
    TProcessChain& chain = processes.OpenRun(AssayKineticRun(96, 6, 1), 12);
    registry.RegisterTestRunSettings(QStringLiteral("12"), false);
    // Raw data, correction, slope and fit. The raw data process comes with the run, so the three
    // restored ones account for the three added nodes.
    ASSERT_EQ(chain.GetProcessCount(), 4);
    EXPECT_EQ(host.Calls.count(QStringLiteral("AddProcessNode")), 3);
    // The fit's results reach the main window.
    EXPECT_EQ(host.Calls.count(QStringLiteral("KineticFitResultsCreated")), 1);

    // Registering again on the open chain never re-creates processes.
    registry.CollectTestRunSettings();
    registry.RegisterTestRunSettings(QStringLiteral("12"), false);
    // A second restore would add the three stored calculations again and give 7.
    EXPECT_EQ(chain.GetProcessCount(), 4);

    registry.SaveTestRunSettings(QStringLiteral("no"));
    const QString saved = savedValues(12, QStringLiteral("TProcessChain_12"));
    EXPECT_FALSE(saved.contains(QLatin1Char('\r')));
    EXPECT_TRUE(saved.contains(QStringLiteral("NumRanges=1"))) << saved.left(200).toStdString();
}

// A stored chain that brings spectral calculations back rebuilds the run's tree with its new nodes applying their
// stored settings, rows appended, and has the plate draw its wells anew.
TEST_F(KivoMainSettingsTest, StoredSpectralCalculationsRebuildTheTree)
{
    QString chainText;
    {
        ScopedProcessManager first;
        TProcessChain& chain = first.OpenRun(SmallSpectralRun(), 12);
        int index = -1;
        auto* raw = dynamic_cast<TRawDataProcess*>(chain.GetRawDataProcess());
        ASSERT_NE(raw, nullptr);
        ASSERT_TRUE(raw->AddSpectrumKineticCalc({0, 2, scDifference, true, false}, index));
        ASSERT_TRUE(chain.SaveProcessChainToText(false, chainText));
    }
    storeRun(12,
        object(QStringLiteral("TProcessChain_12"), QStringLiteral("TProcessChain"),
            StoredText("SettingString", chainText)));
    TProcessChain& chain = processes.OpenRun(SmallSpectralRun(), 12);
    // A row mode that differs from both 0 and the 1 of the rebuild, so that the final check can
    // tell a restored mode from one that was merely reset.
    host.RowMode = 3;
    registry.RegisterTestRunSettings(QStringLiteral("12"), false);
    EXPECT_EQ(chain.GetRawDataProcess()->GetSpectrumKineticCalcCount(), 1);
    // The flag is raised right before the rebuild and lowered right after it, so that it covers
    // the nodes made in between and no later ones.
    const QStringList expected {QStringLiteral("SetNewNodeFlag 1"), QStringLiteral("RebuildTestRunTree 1 (row mode 1)"),
        QStringLiteral("SetNewNodeFlag 0"), QStringLiteral("InvalidatePlateCache")};
    // The four calls must stand next to one another in this order, so a slice of the list is
    // compared whole. The assertion comes first because indexOf gives -1 for a missing call, which
    // is no place to cut from.
    const qsizetype first = host.Calls.indexOf(expected.front());
    ASSERT_GE(first, 0) << host.Calls.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(host.Calls.mid(first, expected.size()), expected);
    EXPECT_FALSE(host.Calls.contains(QStringLiteral("AddProcessNode")));
    EXPECT_EQ(host.RowMode, 3);
}

// The user-added wavelengths come back and are kept only while the spectrum chart takes part in the run's settings;
// otherwise the stored list stays as it was.
TEST_F(KivoMainSettingsTest, UserAddedWavelengthsFollowTheSpectrumChart)
{
    // Three entries for one wavelength: the text that is no number and the second 410 add nothing,
    // so the data count below grows by one.
    const QString stored = ValueListText({QStringLiteral("410"), QStringLiteral("no number"), QStringLiteral("410")});
    struct Case {
        const char* Name;
        std::optional<bool> ChartActive; // none: no chart part
        bool Added;
    };
    const Case cases[] = {{"no chart part", std::nullopt, true}, {"active", true, true}, {"inactive", false, false}};
    int run = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ++run;
        // A function that answers false and no function at all are different cases: with false the
        // wavelengths stay out, without a function they are restored.
        if (c.ChartActive)
            registry.SetSpectrumChartActive([active = *c.ChartActive] { return active; });
        else
            registry.SetSpectrumChartActive({});
        storeRun(run,
            object(QStringLiteral("TRawDataProcess_%1").arg(run), QStringLiteral("SpectrumSettings"),
                StoredText("ChreatedChromatics", stored)));
        TProcessChain& chain = processes.OpenRun(SmallSpectralRun(), run);
        // Counted before the registration, since a restored wavelength shows up as one more data
        // set of the raw data.
        const int before = chain.GetRawDataProcess()->GetDataCount();
        host.Calls.clear();
        registry.SetTestRunScope(QString::number(run));
        registry.RegisterTestRunSettings(QString::number(run), false);
        EXPECT_EQ(chain.GetRawDataProcess()->GetDataCount(), before + (c.Added ? 1 : 0));
        EXPECT_EQ(host.Calls.count(QStringLiteral("RebuildTestRunTree 0 (row mode 2)")), c.Added ? 1 : 0)
            << host.Calls.join(QLatin1Char(',')).toStdString();
        registry.CollectTestRunSettings();
        registry.SaveTestRunSettings(QStringLiteral("no"));
        const QString saved = savedValues(run, QStringLiteral("TRawDataProcess_%1").arg(run));
        // What follows the first equals sign is the list itself. Where the wavelength was
        // restored, the saved list is down to one entry; with the chart inactive the stored text
        // comes back unchanged, bad entry and repetition included.
        if (c.Added)
            EXPECT_EQ(ReadValueList(saved.section(QLatin1Char('='), 1)).size(), 1) << saved.toStdString();
        else
            EXPECT_EQ(saved, QStringLiteral("ChreatedChromatics=") + stored);
        EXPECT_TRUE(registry.CloseTestRunScope(2, QString()));
    }
}

TEST_F(KivoMainSettingsTest, RangesLeaveByNumberWithoutTouchingAnotherRun)
{
    TProcessChain& older = openKinetic(12, 8);
    older.AddFullCycleRange();
    registry.RegisterTestRunSettings(QStringLiteral("12"), false);
    registry.CollectTestRunSettings();
    // Its ranges are made while the older run's scope is still set: they wait for their own run.
    TProcessChain& current = openKinetic(13, 8);
    for (int i = 0; i < 3; ++i)
        current.AddFullCycleRange();
    // The older run has just one range, number 0. A group Range1_12 could therefore come from the
    // new chain's ranges alone, registered under the wrong run.
    EXPECT_FALSE(manager.IsObjectRegistered(QStringLiteral("Range1_12"), QString()));
    // Moves the scope from run 12 to 13 without a close in between; from here on the waiting
    // ranges can be registered with the suffix of their own run.
    registry.SetTestRunScope(QStringLiteral("13"));
    registry.RegisterTestRunSettings(QStringLiteral("13"), false);
    // Sets range 2 apart from the others, which stay at 0 to 7, so that it can be recognised after
    // it has been renumbered.
    current.Ranges().GetItem(2)->SetBounds(3, 6);

    ASSERT_TRUE(manager.IsObjectRegistered(QStringLiteral("Range0_13"), QString()));
    // The older run's chain goes: its Range0 leaves, the current run's stays.
    processes.DeleteChain(older.GetChainID());
    // Both chains have a range number 0, so removing a group by its number alone would take the
    // current run's.
    EXPECT_TRUE(manager.IsObjectRegistered(QStringLiteral("Range0_13"), QString()));

    // Deleting range 1 renumbers range 2, whose bounds go with it to the group "Range1".
    current.Ranges().DeleteRange(current.Ranges().GetItem(1));
    // Three ranges become two, so the highest number is the one to disappear. Range1 then holds 3
    // to 6, the bounds of the former range 2, and not the 0 to 7 of the deleted one.
    EXPECT_FALSE(manager.IsObjectRegistered(QStringLiteral("Range2_13"), QString()));
    registry.SaveTestRunSettings(QStringLiteral("no"));
    EXPECT_EQ(savedValues(13, QStringLiteral("Range1_13")), QStringLiteral("Start=3;Stop=6"));
    EXPECT_EQ(savedValues(13, QStringLiteral("Range0_13")), QStringLiteral("Start=0;Stop=7"));
}

TEST_F(KivoMainSettingsTest, PlateColoursAndZoomRoundTrip)
{
    const TEvaluationProcess* raw = openKinetic(12).GetRawDataProcess();
    // Mode is stored twice. The values are applied in turn, so the 9 comes after the 1 and decides
    // the result.
    storeRun(12,
        object(QStringLiteral("Microplate.GradientValues_12"), QStringLiteral("TGradientValues"),
            StoredInteger("Mode", 1) + StoredInteger("UpperColor3", 255)
                + StoredAttribute("Threshold2", QStringLiteral("12@5"), 5)
                + StoredText("EndValG", QStringLiteral("no number")) + StoredInteger("Mode", 9))
            + object(QStringLiteral("BMZoomValue_12"), QStringLiteral("ZoomValue"),
                StoredText("Text", QStringLiteral("75%"))));
    host.Colors.EndValG = 900;
    registry.RegisterTestRunSettings(QStringLiteral("12"), false);
    EXPECT_EQ(host.Colors.Mode, 2); // 9 is clamped to the last mode
    EXPECT_EQ(host.Colors.UpperColor3, 255u);
    // The at sign is the decimal separator of stored numbers: "12@5" is read as 12.5 and is
    // written back in the same form below.
    EXPECT_EQ(host.Colors.Threshold2, 12.5);
    // A value that does not convert keeps the run's own: the defaults fitted to its raw data, not the colours shown
    // before it.
    EXPECT_EQ(host.Colors.EndValG, raw->GetMaxValue(false));
    EXPECT_EQ(host.ZoomText, QStringLiteral("75%"));

    // Changed at the host after the restore, so the saved colour can come only from collecting the
    // host's present state.
    host.Colors.LowerColor2 = 0x123456;
    registry.CollectTestRunSettings();
    registry.SaveTestRunSettings(QStringLiteral("no"));
    const QString saved = savedValues(12, QStringLiteral("Microplate.GradientValues_12"));
    // The colour is stored as a decimal number: 0x123456 is saved as 1193046.
    EXPECT_TRUE(saved.contains(QStringLiteral("LowerColor2=%1").arg(0x123456))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("Threshold2=12@5"))) << saved.toStdString();
}
