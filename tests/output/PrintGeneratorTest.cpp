// The print pages generator over a recording main window, a scripted print pages dialog and a recording page sink:
// the kinds a run offers, preselection, the stored composition, chart sizes and the chart cache, comments, the
// plate print's arguments, placeholders, default tables and their stored form.

#include "core/ProgramState.h"
#include "core/errors/LogInterface.h"
#include "core/users/UserManager.h"
#include "data/testruns/TestRun.h"
#include "data/testruns/ViewNames.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "output/KivoPrintGenerator.h"
#include "output/PageSetup.h"
#include "output/PrinterDevice.h"
#include "tests/data/DalFixture.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/RecordingPrintMainForm.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/PrintGeneratorFakes.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/RecordingErrorManager.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

namespace kivo {
namespace {

using test::FakePartSink;
using test::RecordingPrintMainForm;
using test::ScopedFakePartSink;
using test::ScopedScriptedPrintDialogs;
using test::ScriptedPrintDialog;

// The program-wide print state as the test found it, put back at its end.
class ScopedPrintState {
public:
    // The initialisers copy the values behind the accessors, not references to them, so a test may
    // change flags, options and program state freely. The globals themselves are left untouched
    // here: a test starts with whatever values it finds and sets those it depends on.
    ScopedPrintState()
        : m_flags(PrintGeneratorFlags())
        , m_options(PrintOptions())
        , m_signed(TestRunSigned)
        , m_state(ProgramState())
    { }
    // Runs also when a fatal assertion leaves the test early, because ASSERT_ returns from the
    // test body and the fixture is still destroyed. Restoring at the end of a test body instead
    // would be skipped in that case.
    ~ScopedPrintState()
    {
        PrintGeneratorFlags() = m_flags;
        PrintOptions() = m_options;
        TestRunSigned = m_signed;
        ProgramState() = m_state;
    }
    // A copy would hold the same saved values and write them back a second time when it goes,
    // possibly over changes made since the first restore.
    ScopedPrintState(const ScopedPrintState&) = delete;
    ScopedPrintState& operator=(const ScopedPrintState&) = delete;

private:
    TPrintGeneratorFlags m_flags;
    TPrintOptions m_options;
    bool m_signed;
    TProgramState m_state;
    // Declared last, so it is constructed after the copies above are taken, and its destructor
    // runs after the body of ~ScopedPrintState has put the other values back.
    test::ScopedPageSetup m_page;
};

class PrintGenerator : public ::testing::Test {
protected:
    // Builds a filled 96-well run and opens it through the fixture's manager. Several tests call
    // this once per loop pass, so a pass must use the reference it got itself and not one kept
    // from an earlier pass.
    TProcessChain& OpenRun(int cycles = 3, const QString& testName = QStringLiteral("Assay 7"))
    {
        TestRunBuilder builder(96);
        builder.Cycles(cycles).FillPlate().Text(SP_TestName, {testName});
        return manager.OpenRun(builder.Build());
    }
    static void AddStandards(TProcessChain& chain)
    {
        // The process settings receive the address of this object. Being static, it is still there
        // when this function has returned and the test prints the chain; a local object would
        // leave a dangling pointer.
        static TStdCalcObj settings;
        AddProcess<CopyProcess>(
            chain, chain.GetRawDataProcessID(), tpStandardsCalculation, TProcessSettings(&settings));
    }
    static void AddEnzyme(TProcessChain& chain, TEnzymEquations equation)
    {
        // One settings object per equation, indexed by the equation's value. Two calls on one
        // chain, such as Lineweaver and then Eadie, therefore keep separate equations; a single
        // shared static would turn the first process into the second one's kind.
        static std::array<TEnzymKinObj, EnzymeEquationCount> settings;
        settings[size_t(equation)].EnzymEquation = equation;
        AddProcess<CopyProcess>(
            chain, chain.GetRawDataProcessID(), tpEnzymKinetic, TProcessSettings(&settings[size_t(equation)]));
    }
    // Every chart with series.
    void AllChartsFilled()
    {
        // Filled charts let a test look at selection alone: BuildKinds calls the window's fill
        // routines for charts without series and disables a kind whose chart stays empty.
        form.Signal.Series = form.Spectrum.Series = form.Standards.Series = true;
        for (auto& chart : form.Enzyme)
            chart.Series = true;
    }

    // The order of these members matters. state is constructed first and destroyed last, so the
    // process manager and the form are gone before the global print state is put back, and nothing
    // they change on the way out survives into the next test.
    ScopedPrintState state;
    ScopedProcessManager manager;
    RecordingPrintMainForm form;
};

// Builds the kind list for a poor and a rich situation and compares which kinds are unavailable.
// Neither case adds an enzyme process, which is why types 8 and 10 stand in both expected lists.
TEST_F(PrintGenerator, KindsFollowTheRunAndTheWindow)
{
    struct Case {
        const char* name;
        int cycles;
        bool standards;
        bool hiddenShown;
        bool spectra;
        std::vector<int> unavailable;
    };
    const std::vector<Case> cases = {
        {"one cycle, no standards, hidden tab hidden", 1, false, false, false, {4, 5, 6, 7, 8, 9, 10}},
        {"kinetic with standards and the hidden tab", 3, true, true, true, {8, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProcessChain& chain = OpenRun(c.cycles);
        if (c.standards)
            AddStandards(chain);
        // The form does not derive this from the run. It has to be set to agree with the cycle
        // count, or window and chain would describe different runs.
        form.Kinetic = c.cycles > 1;
        form.HiddenShown = c.hiddenShown;
        form.Spectra = c.spectra;
        TKivoPrinter printer(&form);
        bool hasCharts = false;
        printer.BuildKinds(&chain, hasCharts);
        ASSERT_TRUE(printer.Settings());
        // Fatal, because the checks after the loop index the list by kind constant, which needs
        // the full number of entries.
        ASSERT_EQ(printer.Settings()->size(), size_t(PrintObjKindCount));
        std::vector<int> unavailable;
        for (const auto& kind : *printer.Settings()) {
            EXPECT_EQ(kind->Name, QString::fromLatin1(ViewNames[size_t(kind->ObjType)]));
            // Types 5 to 8 are the ones that can carry a size of their own. A new sizeable kind
            // outside that range needs this check changed too.
            EXPECT_EQ(kind->Sizeable, kind->ObjType >= 5 && kind->ObjType <= 8);
            if (!kind->Available)
                unavailable.push_back(kind->ObjType);
        }
        // The types were collected in list order, so this compares the order of the kinds as well
        // as their availability.
        EXPECT_EQ(unavailable, c.unavailable);
        // Either more than one cycle, a standards calculation or spectra is enough for hasCharts.
        // The first case has none of the three and expects false, the second has them all.
        EXPECT_EQ(hasCharts, c.cycles > 1 || c.standards || c.spectra);
        QStringList keys;
        for (const auto& kind : *printer.Settings()) {
            keys << kind->Key;
            for (int i = 0; i < kind->SubCount(); ++i)
                keys << kind->GetSub(i)->Key;
        }
        // Counts the keys of kinds and sub-kinds together. It has to come before the next check,
        // since removeDuplicates shortens the list in place and returns how many entries it took
        // out.
        EXPECT_EQ(keys.size(), 22);
        EXPECT_EQ(keys.removeDuplicates(), 0) << "each kind's add controls are found by their key";
        EXPECT_EQ((*printer.Settings())[pkComment]->MaxCount, 30);
        EXPECT_EQ((*printer.Settings())[pkProtocol]->MaxCount, 1);
    }
}

// Two different questions are kept apart here: Available says whether the run has the data for a
// kind, Enabled whether its chart has series once BuildKinds has tried to fill it. The enzyme
// charts are set up so that the two answers differ.
TEST_F(PrintGenerator, EmptyChartsAreFilledAndEnzymeSubKindsFollowTheEquations)
{
    TProcessChain& chain = OpenRun();
    AddStandards(chain);
    AddEnzyme(chain, EE_LINEWEAVER);
    AddEnzyme(chain, EE_EADIE);
    form.Standards.FillGivesSeries = false; // a fill that finds nothing to draw
    // Lineweaver and Eadie have a process in the chain, so filling their charts gives series. The
    // fills of the other equations find nothing.
    for (int i = 0; i < EnzymeEquationCount; ++i)
        form.Enzyme[size_t(i)].FillGivesSeries = i == EE_LINEWEAVER || i == EE_EADIE;
    form.Enzyme[EE_HANES].Series = true; // already filled: not filled again
    // Filling goes through the enzyme charts one by one and may change the active one. A value
    // that is neither the default nor touched by the test shows below that the user's choice is
    // put back.
    form.ActiveEnzyme = 3;

    TKivoPrinter printer(&form);
    bool hasCharts = false;
    printer.BuildKinds(&chain, hasCharts);
    const TPrintObjSettings& kinds = *printer.Settings();

    EXPECT_TRUE(form.Calls.contains(QStringLiteral("ShowSignalCurves")));
    EXPECT_TRUE(kinds[pkSignalCurves]->Enabled);
    EXPECT_TRUE(form.Calls.contains(QStringLiteral("ShowStandardCurves")));
    EXPECT_FALSE(kinds[pkStandardCurves]->Enabled) << "still without series";
    EXPECT_FALSE(kinds[pkStandardFitResults]->Enabled);
    EXPECT_FALSE(form.Calls.contains(QStringLiteral("ShowSpectrumCurves"))) << "not available";
    // The filtered list is compared whole, so an additional fill, a repeated one or another order
    // fails. It also shows that a fill is tried for equations without a process, since only two of
    // them have one here.
    EXPECT_EQ(form.Calls.filter(QStringLiteral("ShowEnzymeKineticFits")),
        QStringList({QStringLiteral("ShowEnzymeKineticFits 0"), QStringLiteral("ShowEnzymeKineticFits 1"),
            QStringLiteral("ShowEnzymeKineticFits 2"), QStringLiteral("ShowEnzymeKineticFits 3")}));
    EXPECT_EQ(form.ActiveEnzyme, 3) << "the noted chart active again";

    for (int type : {pkEnzymeKinetics, pkEnzymeKineticResults}) {
        SCOPED_TRACE(type);
        const TPrintObjSetting& kind = *kinds[size_t(type)];
        // Fatal, because the loop below dereferences each sub-kind without checking for null.
        ASSERT_EQ(kind.SubCount(), EnzymeEquationCount);
        EXPECT_TRUE(kind.Available);
        EXPECT_TRUE(kind.Enabled);
        for (int i = 0; i < EnzymeEquationCount; ++i) {
            const TPrintObjSetting& sub = *kind.GetSub(i);
            EXPECT_EQ(sub.Name, QString::fromLatin1(EnzymeSubKindNames[size_t(i)]));
            EXPECT_EQ(sub.Parent, &kind);
            EXPECT_EQ(sub.ObjType, type);
            EXPECT_EQ(sub.Available, i == EE_LINEWEAVER || i == EE_EADIE) << i;
            // Hanes is the telling case: its chart already has series, so it is enabled, yet the
            // chain has no Hanes process, so the check above expects it to be unavailable.
            EXPECT_EQ(sub.Enabled, i == EE_LINEWEAVER || i == EE_EADIE || i == EE_HANES) << i;
            EXPECT_EQ(sub.Sizeable, type == pkEnzymeKinetics);
        }
        // The index one past the last sub-kind gives null and not an out-of-range access, so
        // callers can test the result.
        EXPECT_EQ(kind.GetSub(EnzymeEquationCount), nullptr);
    }
}

// Without stored settings the dialog opens with the entries belonging to the window's active page;
// with stored settings the page is ignored. Printing a mere preselection must not turn it into a
// stored composition, or the next run of the dialog would no longer follow the page.
TEST_F(PrintGenerator, PreselectionFollowsTheActivePageUnlessSettingsAreStored)
{
    struct Case {
        const char* name;
        TPageIndex page;
        QStringList expected;
    };
    // A page can preselect two entries, the curve and its results. An enzyme entry's text is the
    // kind's name followed by the sub-kind's, here "Enzyme Kinentic(s) " and "Eadie-Hofstee";
    // Eadie is the one equation this chain has a process for.
    const std::vector<Case> cases = {
        {"table view", TPageIndex::Table, {QStringLiteral("Table View")}},
        {"standard curve", TPageIndex::Standards,
            {QStringLiteral("Standard Fit Curve(s)"), QStringLiteral("Std. Fit Result(s)")}},
        {"enzyme kinetics", TPageIndex::Enzyme,
            {QStringLiteral("Enzyme Kinentic(s) Eadie-Hofstee"),
                QStringLiteral("Enzyme Kin. Result(s) Eadie-Hofstee")}},
        {"hidden parameters while the tab is hidden", TPageIndex::HiddenParameters, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProcessChain& chain = OpenRun();
        AddStandards(chain);
        AddEnzyme(chain, EE_EADIE);
        AllChartsFilled();
        form.Page = c.page;
        // Made anew in each pass, so Made and Texts below start empty and belong to this case
        // alone.
        ScopedScriptedPrintDialogs dialogs;
        TKivoPrinter printer(&form);
        printer.Execute();
        // The dialog opens for the hidden parameters page too, just with an empty list, so an
        // empty preselection does not end the run.
        EXPECT_EQ(dialogs.Made, 1);
        EXPECT_EQ(dialogs.Texts, c.expected);
        // Printed as preselected: no composition of the user's, so the run's settings are not changed.
        EXPECT_TRUE(chain.GetPrintSettings().Objects.empty());
    }

    // Stored settings: nothing preselected, the stored list rebuilt.
    TProcessChain& chain = OpenRun();
    AllChartsFilled();
    // The table page would preselect "Table View". Its absence from the texts below proves that
    // the stored list took over.
    form.Page = TPageIndex::Table;
    TPrintSetting plate;
    plate.ObjType = pkMicroplateView;
    TPrintSetting pageBreak;
    // An object type of -1 marks a page break. It belongs to no kind and comes back as the fixed
    // PageBreakText.
    pageBreak.ObjType = -1;
    pageBreak.SubObjNr = -1;
    TPrintSetting unknown;
    // No kind has this type. The entry is left out when the list is rebuilt, while the plate after
    // it still arrives, so one unknown entry does not cost the rest of the composition. The plate
    // stored twice also stays twice.
    unknown.ObjType = 12;
    chain.PrintSettings().Objects = {plate, pageBreak, unknown, plate};
    ScopedScriptedPrintDialogs dialogs;
    TKivoPrinter printer(&form);
    printer.Execute();
    EXPECT_EQ(dialogs.Texts,
        QStringList({QStringLiteral("Microplate View"), QString::fromLatin1(PageBreakText),
            QStringLiteral("Microplate View")}));
}

// A stored entry refers to one equation. It is rebuilt if the current run has a process for that
// equation and left out otherwise, and the list written back after printing is the one the dialog
// showed.
TEST_F(PrintGenerator, AStoredEnzymeEntryStaysWithDataAndGoesWithout)
{
    for (bool withData : {true, false}) {
        SCOPED_TRACE(withData);
        TProcessChain& chain = OpenRun();
        AddEnzyme(chain, withData ? EE_EADIE : EE_MICHAELIS);
        // All charts have series in both passes, so the missing entry in the second pass comes
        // from the missing Eadie process and not from an empty chart.
        AllChartsFilled();
        TPrintSetting stored;
        stored.ObjType = pkEnzymeKinetics;
        stored.SubObjNr = EE_EADIE;
        stored.PrevName = QStringLiteral("Enzyme Kinentic(s) ");
        stored.HasSize = true;
        stored.Left = stored.Top = 100;
        stored.Width = stored.Height = 50;
        chain.PrintSettings().Objects = {stored};
        ScopedScriptedPrintDialogs dialogs;
        TKivoPrinter printer(&form);
        printer.Execute();
        EXPECT_EQ(dialogs.Texts,
            withData ? QStringList({QStringLiteral("Enzyme Kinentic(s) Eadie-Hofstee")}) : QStringList());
        // Unlike a preselection, a composition that was stored before is written back after the
        // run. In the second pass that empties it: the entry without data is gone from the chain's
        // settings, not merely hidden.
        EXPECT_EQ(chain.GetPrintSettings().Objects.size(), withData ? 1u : 0u) << "stored again as listed";
    }
}

TEST_F(PrintGenerator, TheCompositionGoesThroughTheChainsXmlAndComesBack)
{
    // The stored landscape composition turns the program's printer; later tests expect it as it was.
    struct OrientationGuard {
        // Reads the orientation when the guard is created. As the guard is the first local of the
        // test, its destructor runs last, after generator and scripted dialogs are gone, and also
        // when an assertion ends the test early.
        bool Saved = GetPrinterDevice()->Landscape();
        ~OrientationGuard() { GetPrinterDevice()->SetLandscape(Saved); }
    } orientation;
    TProcessChain& chain = OpenRun();
    AllChartsFilled();
    TKivoPrinter printer(&form);
    TCommentSettings comment;
    comment.Text = QStringLiteral("First line\nsecond line");
    // Name, size, colour, bold and underline are read back one by one at the end. Each differs
    // from a plain font, so a value lost on the way through the XML cannot pass as a default.
    comment.Font = TFontSpec {QStringLiteral("Courier"), 14, 0x0000FF, true, false, true, false};
    comment.Align = taCenter;
    {
        ScopedScriptedPrintDialogs dialogs([&](ScriptedPrintDialog& dialog) {
            dialog.Script = [&](ScriptedPrintDialog& d) {
                // Drops what the dialog was opened with, so the four entries added below are the
                // whole composition.
                d.Items.clear();
                d.SetLandscape(true, true);
                d.Fit = false;
                d.Rows = true;
                const TPrintObjSettings& kinds = *d.Args.Kinds;
                // The numbers after the sub-kind index are left, top, width and height in percent:
                // 20, 100, 50, 60. The entries below pass -1 for all four, which means no size of
                // their own.
                d.AddPrintObject(kinds[pkSignalCurves].get(), QString(), -1, 20, 100, 50, 60, nullptr);
                d.AddPageBreak();
                d.AddPrintObject(kinds[pkComment].get(), QString(), -1, -1, -1, -1, -1, &comment);
                d.AddPrintObject(kinds[pkTableView].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            };
        });
        // The script refers to comment and the other locals by reference. That holds because it
        // runs inside this call; the dialogs object ends with the block, before the second one is
        // installed.
        printer.Execute();
    }
    // Through the chain's XML into a fresh record.
    const QString xml = chain.SavePrintSettings();
    // Empties the record in memory first. Without this the values checked below could be the ones
    // left from the first run instead of those read from the XML.
    chain.PrintSettings() = TPrintSettings();
    ASSERT_TRUE(chain.LoadPrintSettings(xml)) << xml.toStdString();

    ScopedScriptedPrintDialogs dialogs([&](ScriptedPrintDialog& dialog) {
        dialog.Script = [&](ScriptedPrintDialog& d) {
            EXPECT_TRUE(d.IsLandscape);
            EXPECT_FALSE(d.OrientationNotified) << "applied without the buttons' handlers";
            EXPECT_FALSE(d.Fit);
            EXPECT_TRUE(d.Rows);
            // An ASSERT in the script returns from the lambda only. Execute then carries on and
            // the checks after it still run, so the size has to be checked here before the items
            // are indexed.
            ASSERT_EQ(d.Items.size(), 4u);
            auto* chart = dynamic_cast<TSizeablePrintObj*>(d.Items[0].Object.get());
            ASSERT_TRUE(chart);
            EXPECT_TRUE(chart->Size().Custom);
            EXPECT_EQ(chart->Size().LeftPercent, 20);
            EXPECT_EQ(chart->Size().WidthPercent, 50);
            EXPECT_EQ(chart->Size().HeightPercent, 60);
            // A page break is a list item without an object, so code walking the items has to test
            // Object before using it.
            EXPECT_EQ(d.Items[1].Object, nullptr);
            auto* note = dynamic_cast<TPrintCommentObj*>(d.Items[2].Object.get());
            ASSERT_TRUE(note);
            EXPECT_EQ(note->Text, comment.Text);
            EXPECT_EQ(note->Alignment, taCenter);
            EXPECT_EQ(note->Font.Name, QStringLiteral("Courier"));
            EXPECT_EQ(note->Font.PointSize, 14);
            EXPECT_TRUE(note->Font.Bold);
            EXPECT_TRUE(note->Font.Underline);
            EXPECT_EQ(note->Font.Color, 0x0000FFu);
            EXPECT_EQ(d.Items[3].Text, QStringLiteral("Table View"));
        };
    });
    printer.Execute();
    // Guards the checks in the script: had no dialog been made, the script would not have run and
    // its expectations would have passed unseen.
    EXPECT_EQ(dialogs.Made, 1);
    EXPECT_EQ(dialogs.Texts.size(), 4);
}

// Covers what has to be there before a dialog appears, which destination is preselected, and that
// the paths chosen in the dialog are kept in the page setup for the next time.
TEST_F(PrintGenerator, ExecuteNeedsAWindowAndAReadyRunAndKeepsItsDestinations)
{
    ScopedScriptedPrintDialogs dialogs([](ScriptedPrintDialog& dialog) {
        dialog.Script = [](ScriptedPrintDialog& d) {
            d.Html = QStringLiteral("/h");
            d.Pdf = QStringLiteral("/p");
        };
    });
    TKivoPrinter without(nullptr);
    without.Execute();
    TKivoPrinter printer(&form);
    printer.Execute();
    EXPECT_EQ(dialogs.Made, 0) << "no window, no run: no dialog";

    OpenRun(3, QStringLiteral("Kinetics 12"));
    // A destination beyond the list (printers removed since) is not selected; a listed one is.
    for (int stored : {5, 2}) {
        SCOPED_TRACE(stored);
        PageSetup().SelectedPrinterIdx = stored;
        // -2 is neither of the two expected values, so a script that did not run shows up as a
        // failure.
        int selected = -2;
        QString defaultName;
        // Takes over from the outer scripted dialogs until the pass ends. Dialogs made in the loop
        // are counted here, which is why the outer count is still 0 before the last Execute and
        // exactly 1 after it.
        ScopedScriptedPrintDialogs checked([&](ScriptedPrintDialog& dialog) {
            dialog.Script = [&](ScriptedPrintDialog& d) {
                selected = d.CurrentDestination;
                defaultName = d.DefaultName;
            };
        });
        printer.Execute();
        // Index 5 falls back to the first destination, index 2 is kept.
        EXPECT_EQ(selected, stored == 5 ? 0 : 2);
        EXPECT_EQ(defaultName, QStringLiteral("Kinetics 12"));
    }
    printer.Execute();
    EXPECT_EQ(dialogs.Made, 1);
    EXPECT_EQ(PageSetup().LastUsedHTMLPrintingPath, QStringLiteral("/h"));
    EXPECT_EQ(PageSetup().LastUsedPDFPrintingPath, QStringLiteral("/p"));
    // The first three calls naming the protocol come from the first Execute that had a run: layout
    // suspended, released, then laid out once. Relayout has to follow the release.
    EXPECT_EQ(form.Calls.filter(QStringLiteral("Protocol")).mid(0, 3),
        QStringList({QStringLiteral("SetProtocolLayoutSuspended 1"), QStringLiteral("SetProtocolLayoutSuspended 0"),
            QStringLiteral("RelayoutProtocol")}));
}

// The whole chart takes 95 percent of the area's width: 950 of 1000, 1330 of 1400. In landscape
// its height is 95 percent of the area's, 950 of 1000. Beside fit results the landscape standard
// curve drops to 667, about two thirds of 1000, while the portrait one keeps 665. Own percentages
// apply to the whole chart's size: half of 950 by 665 is 475 by 332.5, expected as 333.
TEST_F(PrintGenerator, ChartsAreSizedByTheAreaAndTheEntrysSize)
{
    struct Case {
        const char* name;
        QSize area;
        bool landscape;
        bool standardsNextToFit;
        QSize custom; // percentages, empty for none
        QSize printed; // expected
    };
    const std::vector<Case> cases = {
        {"portrait", {1000, 1400}, false, false, {}, {950, 665}},
        {"landscape", {1400, 1000}, true, false, {}, {1330, 950}},
        {"standard curve beside fit results", {1400, 1000}, true, true, {}, {1330, 667}},
        {"portrait standard curve beside fit results", {1000, 1400}, false, true, {}, {950, 665}},
        {"half and half", {1000, 1400}, false, false, {50, 50}, {475, 333}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFakePartSink sinks(c.area, QSize(c.area.width(), c.area.height()));
        // Set in each pass, also to false, because the flag is global and would otherwise carry
        // over from the case before.
        PrintGeneratorFlags().NextToFitResult = c.standardsNextToFit;
        TKivoPrinter printer(&form);
        TPrintObjSize size;
        if (!c.custom.isEmpty()) {
            size.Custom = true;
            size.WidthPercent = c.custom.width();
            size.HeightPercent = c.custom.height();
        }
        ASSERT_EQ(printer.PrintChart(&form.Standards, pcStandards, nullptr, size, ptPrinter, true), prPlaced);
        ASSERT_EQ(sinks.Sink.Handovers.size(), 1u);
        const FakePartSink::Handed& part = sinks.Sink.Handovers[0];
        EXPECT_EQ(part.UsedHeight, c.printed.height());
        EXPECT_TRUE(part.ClosePage);
        EXPECT_EQ(part.Title, QStringLiteral("Standard Curve"));
        // lround rounds halves away from zero. For the half-sized chart (1000 - 475) / 2 = 262.5
        // becomes 263; for the whole one (1000 - 950) / 2 = 25.
        const int x = int(std::lround((c.area.width() - c.printed.width()) / 2.0));
        const QRect drawn = part.Picture.boundingRect();
        EXPECT_EQ(drawn.left(), x) << "centred";
        EXPECT_EQ(drawn.top(), 0);
        // One pixel of tolerance, because the bounds are those of the recorded picture after
        // scaling. Left and top have to match exactly.
        EXPECT_NEAR(drawn.width(), c.printed.width(), 1);
        EXPECT_NEAR(drawn.height(), c.printed.height(), 1);
        // PrintChart writes the part's geometry back into size, and it describes the whole chart
        // even when the entry is smaller: in the half-and-half case PartWidth is still 950 and not
        // 475. The + 1 rounds an odd remainder up: (1000 - 950 + 1) / 2 = 25.
        EXPECT_EQ(size.PartWidth, c.area.width() * 95 / 100);
        EXPECT_EQ(size.PartLeft, (c.area.width() - size.PartWidth + 1) / 2);
    }

    // An area without height leaves no room for a chart. The result says so and no part is handed
    // to the sink, so no empty part lands on the page.
    ScopedFakePartSink empty(QSize(1000, 0), QSize(1000, 0));
    TKivoPrinter printer(&form);
    TPrintObjSize size;
    EXPECT_EQ(printer.PrintChart(&form.Signal, pcSignal, nullptr, size, ptPrinter, false), prNothingToPrint);
    EXPECT_TRUE(empty.Sink.Handovers.empty());
}

// A print to the screen also reports back where the chart ended up, in percent, and takes its
// picture from a cache shared by later builds. The test follows both: first the recorded size,
// then the number of renderings.
TEST_F(PrintGenerator, APreviewRecordsTheSizeAndEachChartIsDrawnOncePerRun)
{
    ScopedFakePartSink sinks(QSize(1000, 1400), QSize(1000, 1400));
    // The crosshair texts end up in the axis title: name and value are put in brackets behind the
    // x title, giving "Conc (EC50 1.5)", while the y title stays as it is.
    form.Crosshairs[pcStandards]
        = {QStringLiteral("Conc"), QStringLiteral("OD"), QStringLiteral("EC50"), QStringLiteral("1.5"), true};
    TKivoPrinter printer(&form);
    TPrintObjSize size;
    size.Custom = true;
    size.WidthPercent = size.HeightPercent = 50;
    // Going in, 100 stands for the centred position. The chart is 475 wide on an area of 1000, so
    // it starts at 263; the whole chart, 950 wide, would start at 25. Both numbers go into the
    // left percentage expected below.
    size.LeftPercent = size.TopPercent = 100;
    ASSERT_EQ(printer.PrintChart(&form.Standards, pcStandards, nullptr, size, ptScreen, false), prPlaced);
    EXPECT_EQ(form.Standards.LastX, QStringLiteral("Conc (EC50 1.5)"));
    EXPECT_EQ(form.Standards.LastY, QStringLiteral("OD"));
    // x of the half-wide chart against the centring offset of the whole one: 263 * 100 / 25.
    EXPECT_EQ(size.LeftPercent, 1052);
    EXPECT_EQ(size.TopPercent, 100);
    EXPECT_EQ(size.WidthPercent, 50);
    EXPECT_EQ(size.HeightPercent, 50);
    // The part is the whole chart's, 950 by 665, although this entry is printed at half that size.
    // Percentages and part have to be read together to get the printed rectangle.
    EXPECT_EQ(size.PartWidth, 950);
    EXPECT_EQ(size.PartHeight, 665);

    // Preview builds reuse the picture until the page geometry changes.
    for (int i = 0; i < 3; ++i) {
        TPrintObjSize again;
        printer.PrintChart(&form.Standards, pcStandards, nullptr, again, ptScreen, false);
        printer.PrintChart(&form.Signal, pcSignal, nullptr, again, ptScreen, false);
    }
    // The count includes the print before the loop, which had an own size, while the loop prints
    // at the default size. One rendering for both shows that the cached picture does not depend on
    // the entry's size.
    EXPECT_EQ(form.Standards.Renderings, 1);
    EXPECT_EQ(form.Signal.Renderings, 1);
    EXPECT_EQ(printer.CachedChartCount(), 2);
    // The flag is a request: the next PrintChart empties the cache, clears the flag and draws
    // anew. Signal is rendered a second time and is then the one entry left, as the standards
    // picture went with the rest.
    PrintGeneratorFlags().ChartCacheStale = true;
    TPrintObjSize again;
    printer.PrintChart(&form.Signal, pcSignal, nullptr, again, ptScreen, false);
    EXPECT_EQ(form.Signal.Renderings, 2);
    EXPECT_EQ(printer.CachedChartCount(), 1) << "a stale cache is dropped whole";
    EXPECT_FALSE(PrintGeneratorFlags().ChartCacheStale);
}

// Follows the size record of one entry through its changes: percentages set by the user, a copy
// handed out for printing, the result taken back, and the reset.
TEST(PrintObjects, SizeableEntriesKeepTheirSize)
{
    TPrintObjSetting kind(pkSignalCurves, QStringLiteral("Signal Curve(s)"), true, true, false, true);
    TSizeablePrintObj entry(&kind, QString(), -1);
    EXPECT_FALSE(entry.Size().Custom);
    entry.SetSize(10, 100, 50, -1);
    EXPECT_FALSE(entry.Size().Custom) << "a negative value resets";
    entry.SetSize(10, 100, 50, 40);
    TPrintObjSize size;
    size.PageIndex = 4;
    // Copies the entry's size into the caller's record. PartLeft is -1 there, the mark for a part
    // not yet placed by a print.
    entry.GetSize(size);
    EXPECT_TRUE(size.Custom);
    EXPECT_EQ(size.WidthPercent, 50);
    EXPECT_EQ(size.PartLeft, -1);
    size.Custom = false;
    size.PartTop = 30;
    size.PageIndex = 2;
    // Taking a size back that is not custom keeps the part's position and the page index, but
    // returns the percentages to 100. The 50 set earlier must not survive, or it would reappear if
    // the entry became custom again.
    entry.TakeSize(size);
    EXPECT_FALSE(entry.Size().Custom);
    EXPECT_EQ(entry.Size().WidthPercent, 100) << "not custom: percentages reset";
    EXPECT_EQ(entry.Size().PartTop, 30);
    EXPECT_EQ(entry.Size().PageIndex, 2);
    // With true the recorded part goes as well: PartTop falls from 30 back to -1.
    entry.ResetSize(true);
    EXPECT_EQ(entry.Size().PartTop, -1);
}

// Lines drawn and parts handed over by LayoutComment with characters 10 pixels wide.
struct CommentRun {
    QStringList lines; // "text@y"
    QStringList handovers; // "used/close"
    // -1 until Run has stored a result, so a run that was forgotten is not mistaken for a real
    // one.
    int result = -1;
    int limitAfter = 1000;

    void Run(const QString& text, int maxWidth, int lineHeight, int partHeight)
    {
        TCommentPartSink sink;
        sink.DrawLine = [this](const QString& line, int y) { lines << QStringLiteral("%1@%2").arg(line).arg(y); };
        sink.HandOver = [this](int used, bool close) {
            // Refuses before recording, so handovers holds accepted parts only. With limitAfter =
            // 1 the first part is taken and the second gets prPageLimit, the way a page sink stops
            // a print.
            if (handovers.size() >= limitAfter)
                return int(prPageLimit);
            handovers << QStringLiteral("%1/%2").arg(used).arg(close);
            return int(prPlaced);
        };
        // Ten pixels for each character make the widths countable by hand and independent of the
        // fonts installed: "bbb ccc" is 70 wide.
        const TTextMeasure measure = [](const QString& t) { return int(t.size()) * 10; };
        // The false is the close flag for the last part. It explains why the last handover in the
        // expected lists ends in 0, while parts closed by an overflow end in 1.
        result = LayoutComment(text, measure, maxWidth, lineHeight, partHeight, false, sink);
    }
};

// Lines advance by the line height plus one, so with a height of 10 they stand at 0, 11, 22.
// Breaks are decided by measured width, where a width equal to the maximum still fits, and the
// blank at which a line breaks stays at its end.
TEST(PrintComment, BreaksLinesAndParts)
{
    struct Case {
        const char* name;
        QString text;
        int maxWidth;
        int partHeight;
        QStringList lines;
        QStringList handovers;
        int result;
    };
    // Two traces. At width 70 "aaa bbb " measures 80, so the break falls back to the blank after
    // "aaa"; "bbb ccc" with exactly 70 fits. At part height 30 the line after 22 would start at
    // 33, so the part is handed over as 30/1, the last line starts at y 5 on the next one and the
    // rest is reported as 5 + 11 = 16.
    const std::vector<Case> cases = {
        {"a break at the last blank that fits", QStringLiteral("aaa bbb ccc"), 70, 1000,
            {QStringLiteral("aaa @0"), QStringLiteral("bbb ccc@11")}, {QStringLiteral("22/0")}, prPlaced},
        {"a long word at its last fitting character", QStringLiteral("abcdefghij"), 45, 1000,
            {QStringLiteral("abcd@0"), QStringLiteral("efgh@11"), QStringLiteral("ij@22")}, {QStringLiteral("33/0")},
            prPlaced},
        {"line feeds and returns", QStringLiteral("ab\r\ncd"), 100, 1000,
            {QStringLiteral("ab @0"), QStringLiteral("cd@11")}, {QStringLiteral("22/0")}, prPlaced},
        {"blanks only", QStringLiteral("  \r\n "), 100, 1000, {}, {}, prNothingToPrint},
        {"an overflow restarts at y 5", QStringLiteral("abcdefgh"), 25, 30,
            {QStringLiteral("ab@0"), QStringLiteral("cd@11"), QStringLiteral("ef@22"), QStringLiteral("gh@5")},
            {QStringLiteral("30/1"), QStringLiteral("16/0")}, prPlaced},
        {"lines beyond the part start a new one", QStringLiteral("a\nb\nc"), 100, 20,
            {QStringLiteral("a@0"), QStringLiteral("b@11"), QStringLiteral("c@5")},
            {QStringLiteral("20/1"), QStringLiteral("16/0")}, prPlaced},
        {"no character fits: one a line, and it ends", QStringLiteral("abc"), 5, 1,
            {QStringLiteral("a@0"), QStringLiteral("b@5"), QStringLiteral("c@5")},
            {QStringLiteral("1/1"), QStringLiteral("1/1"), QStringLiteral("16/0")}, prPlaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentRun run;
        // The line height is 10 in all cases, which the expected y values of 11 and 22 rely on.
        run.Run(c.text, c.maxWidth, 10, c.partHeight);
        EXPECT_EQ(run.lines, c.lines);
        EXPECT_EQ(run.handovers, c.handovers);
        EXPECT_EQ(run.result, c.result);
    }

    CommentRun limited;
    limited.limitAfter = 1;
    // The first part takes a and b and is accepted. The second one is refused after c, and the
    // layout stops with the sink's result: d is not drawn.
    limited.Run(QStringLiteral("a\nb\nc\nd"), 100, 10, 20);
    EXPECT_EQ(limited.result, prPageLimit);
    EXPECT_EQ(limited.lines.size(), 3) << "nothing drawn after the refused part";

    // A margin of 5 is kept at the side the text leans on: 5 from the left, 500 - 100 - 5 = 395
    // for the right. The centred line stands at 195, five pixels left of the exact middle of 200.
    EXPECT_EQ(AlignedLineX(taLeftJustify, 500, 100), 5);
    EXPECT_EQ(AlignedLineX(taRightJustify, 500, 100), 395);
    EXPECT_EQ(AlignedLineX(taCenter, 500, 100), 195);
}

// Prints comment entries through their OnPrint callback, as the generator's list would, and judges
// the result by the coloured pixels in the parts the sink received.
TEST_F(PrintGenerator, ACommentPrintsInItsFontAndAlignment)
{
    ScopedFakePartSink sinks(QSize(600, 400), QSize(600, 400));
    TPrintObjSetting kind(pkComment, QStringLiteral("Comment"), true, true, false, false);
    TCommentSettings settings;
    settings.Text = QStringLiteral("Right");
    // The colour's lowest byte is red, so 0x0000FF is what the search for Qt::red below finds.
    // Read as RGB it would be blue.
    settings.Font = TFontSpec {QStringLiteral("DejaVu Sans"), 20, 0x0000FF, false, false, false, false};
    settings.Align = taRightJustify;
    auto entry = CreatePrintObject(&kind, QString(), -1, -1, -1, -1, -1, &settings);
    TPrintObjSize size;
    ASSERT_TRUE(entry->OnPrint);
    EXPECT_EQ(entry->OnPrint(nullptr, true, ptPrinter, size, -1), prPlaced);
    ASSERT_EQ(sinks.Sink.Handovers.size(), 1u);
    // Refers to the image inside the sink's list, so it is read before the next print adds another
    // part to that list.
    const QImage& part = sinks.Sink.Handovers[0].Part;
    EXPECT_TRUE(sinks.Sink.Handovers[0].ClosePage);
    // The tolerance of 80 lets the softened edges of the glyphs count as red.
    const QRect red = test::ColourBox(part, Qt::red, 80);
    ASSERT_FALSE(red.isEmpty());
    EXPECT_GT(red.left(), 600 / 2) << "right-aligned";
    EXPECT_LE(red.right(), 600 - 5);

    // A new comment takes the options' comment font, which has size 0 until the settings give one: its text is
    // as high as text of the default size, not a pixel.
    TCommentSettings plain;
    plain.Text = QStringLiteral("Hg");
    auto sizeless = CreatePrintObject(&kind, QString(), -1, -1, -1, -1, -1, &plain);
    // Set to 0 directly, so the check does not depend on what the options hold. The cast to a
    // reference throws if the entry is not a comment, where a pointer cast would give null.
    dynamic_cast<TPrintCommentObj&>(*sizeless).Font.PointSize = 0;
    EXPECT_EQ(sizeless->OnPrint(nullptr, false, ptPrinter, size, -1), prPlaced);
    ASSERT_EQ(sinks.Sink.Handovers.size(), 2u);
    const QRect ink = test::ColourBox(sinks.Sink.Handovers[1].Part, Qt::black, 100);
    ASSERT_FALSE(ink.isEmpty());
    // Half the ascent is a loose bound that holds whatever default font the machine has, yet it is
    // far above text one pixel high.
    EXPECT_GE(ink.height(), QFontMetrics(QFont()).ascent() / 2);

    settings.Text = QStringLiteral("   ");
    auto blank = CreatePrintObject(&kind, QString(), -1, -1, -1, -1, -1, &settings);
    EXPECT_EQ(blank->OnPrint(nullptr, false, ptPrinter, size, -1), prNothingToPrint);
    EXPECT_EQ(sinks.Sink.Handovers.size(), 2u) << "the next entry follows directly";
}

// Checks how the state of the window's cycle selector, the number of wells and the print options
// become the arguments of the plate print.
TEST_F(PrintGenerator, ThePlatePrintsWithTheWindowsCycleModeAndOptions)
{
    struct Case {
        const char* name;
        TCycleSelectorState cycles;
        int wells;
        int mode;
        bool blackWhiteOption;
        bool rowTables;
        // The third value is the plates per page, 4 to the power of the option: 1 gives 4, 2 gives
        // 16, 0 gives 1. 12 wells lie below the 16 to 384 option's range and give 1. The fifth is
        // the cycle: the selected one, 0 if the selector is hidden or has no selection, -1 if it
        // is disabled. The last value is the opposite of rowTables.
        TPlatePrintArgs expected;
        // Whether the legend's row colours are switched on again: expected when row tables or the
        // black and white option is set, and not when both are off.
        bool rowColoursBack;
    };
    const std::vector<Case> cases = {
        {"selector hidden", {false, true, true, 4}, 96, 0, false, true, {ptPrinter, true, 4, 0, 0, false, true, false},
            true},
        {"selector disabled", {true, false, true, 4}, 12, 2, false, true,
            {ptPrinter, true, 1, 2, -1, false, false, false}, true},
        {"selected cycle", {true, true, true, 4}, 384, 1, false, false, {ptPrinter, true, 4, 1, 4, false, false, true},
            false},
        {"enabled without selection", {true, true, false, 4}, 1536, 3, false, false,
            {ptPrinter, true, 16, 3, 0, false, false, true}, false},
        {"black and white option", {false, false, false, 0}, 1536, 0, true, false,
            {ptPrinter, true, 1, 0, 0, false, false, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.Cycles = c.cycles;
        form.Wells = c.wells;
        form.DisplayMode = c.mode;
        // The form is shared by all cases. Without clearing, the size check would fail in the
        // second pass and a colour call from an earlier case would satisfy the check at the end.
        form.PlatePrints.clear();
        form.Calls.clear();
        TKivoPrinter printer(&form);
        PrintOptions().PrintBlackWhite = c.blackWhiteOption;
        PrintOptions().PrintMicroplates16To384Pages = 1;
        // Only the 1536-well cases read this option, so it can be tied to the black and white
        // case: 0 there, 2 otherwise.
        PrintOptions().PrintMicroplates1536Pages = c.blackWhiteOption ? 0 : 2;
        PrintGeneratorFlags().RowTablesOption = c.rowTables;
        TPrintObjSize size;
        EXPECT_EQ(printer.PrintMicroplateView(nullptr, true, ptPrinter, size), prPlaced);
        ASSERT_EQ(form.PlatePrints.size(), 1u);
        EXPECT_EQ(form.PlatePrints[0], c.expected);
        EXPECT_EQ(form.Calls.contains(QStringLiteral("SetRowColorsInLegend 1")), c.rowColoursBack);
    }
}

// The remaining print routines pass their work to the window with a title and the close flag. The
// calls are compared as one list, so their order counts too.
TEST_F(PrintGenerator, OtherRoutinesCallTheWindowWithTheirTitles)
{
    TProcessChain& chain = OpenRun();
    AddStandards(chain);
    AddEnzyme(chain, EE_SCATCHARD);
    TKivoPrinter printer(&form);
    // These routines are called without Execute, so the chain they read their results from has to
    // be set by hand.
    printer.SetChain(&chain);
    TPrintObjSize size;
    EXPECT_EQ(printer.PrintTableView(nullptr, true, ptPDF), prPlaced);
    EXPECT_EQ(printer.PrintPanel(nullptr, ppCfrPart11, false, ptScreen), prPlaced);
    EXPECT_EQ(printer.PrintStandardFitResults(nullptr, false, ptPrinter), prPlaced);
    EXPECT_EQ(printer.PrintEnzymeKineticResults(nullptr, false, ptPrinter, EE_SCATCHARD), prPlaced);
    // The chain has a Scatchard process but none for Hanes. Nothing is printed and the window is
    // not called, which is why five routine calls leave four entries in the list below.
    EXPECT_EQ(printer.PrintEnzymeKineticResults(nullptr, false, ptPrinter, EE_HANES), prNothingToPrint);
    EXPECT_EQ(form.Calls,
        QStringList({QStringLiteral("PrintTableView 3 1"), QStringLiteral("PrintPanel 1 0 1 21 CFR Part 11 0"),
            QStringLiteral("PrintFitResults 0 Fit Results 0 0"), QStringLiteral("PrintFitResults 1 Results 0 0")}));
    // One process was handed over for the fit results, the standards calculation added above.
    EXPECT_EQ(form.FitPrints[0].size(), 1u);
}

// Resolves the same texts in three situations: a chain set for the run, no chain at all, and no
// chain but a callback that supplies the current one. Values of the run change between them; user,
// method, page numbers and the signed mark do not.
TEST_F(PrintGenerator, PlaceholdersResolveWithAndWithoutRun)
{
    TUserManager users;
    // Declared after users, so it is undone first and the global pointer does not outlive the user
    // manager it points to.
    TScopedInstall<IUserManager> usersInstall {UserManagerInstance(), &users};
    // Two different paths are given, so the expected text shows which of them #User path# takes:
    // the first one.
    ASSERT_TRUE(users.SetUser(QStringLiteral("Operator1"), QStringLiteral("C:\\Data\\Operator1\\"),
        QStringLiteral("C:\\Users\\Operator1\\"), 0));
    TestRunBuilder builder(96);
    builder.FillPlate()
        .Text(SP_TestName, {QStringLiteral("Assay 5")})
        .Text(SP_ModifState, {QStringLiteral("x")})
        .Text(SP_Date, {QStringLiteral("01.02.2026")})
        .Text(SP_SerialNum, {QStringLiteral("SN-42")});
    TProcessChain& chain = manager.OpenRun(builder.Build(), 5);
    // The index counts from zero, so 1 is what #ID2# shows. ID1 is left without a text and
    // resolves to nothing, without an "ID1: " in front.
    chain.SetIDText(1, QStringLiteral("Plate B"));
    TestRunSigned = true;
    ProgramState().CurrentMeasType = MESSID_ABSORP;
    TKivoPrinter printer(&form);

    struct Case {
        QString text;
        QString withRun;
        QString withoutRun;
    };
    // Names are matched with their case, so #pageno# is unknown and vanishes just as #Unknown# and
    // the empty ## do. An opening # without a closing one drops the rest of the text. Without a
    // run some fields say "no test run!", while the date and the IDs stay empty.
    const std::vector<Case> cases = {
        {QStringLiteral("Page: #PageNo# of #NoPages#"), QStringLiteral("Page: 3 of 7"), QStringLiteral("Page: 3 of 7")},
        {QStringLiteral("#PageTitle#"), QStringLiteral("Title"), QStringLiteral("Title")},
        {QStringLiteral("#TrName# (#TrNo#)"), QStringLiteral("Assay 5 (5)"),
            QStringLiteral("no test run! (no test run!)")},
        {QStringLiteral("#SerialNo#"), QStringLiteral("SN-42"), QStringLiteral("no test run!")},
        {QStringLiteral("[#ID1#][#ID2#]"), QStringLiteral("[][ID2: Plate B]"), QStringLiteral("[][]")},
        {QStringLiteral("#TRDate#"), QStringLiteral("01.02.2026"), QString()},
        {QStringLiteral("#IsSigned# #IsManipulated#"), QStringLiteral("signed manipulated"), QStringLiteral("signed ")},
        {QStringLiteral("#TRMethod#"), QStringLiteral("Absorbance"), QStringLiteral("Absorbance")},
        {QStringLiteral("#User# #User path#"), QStringLiteral("Operator1 C:\\Data\\Operator1\\"),
            QStringLiteral("Operator1 C:\\Data\\Operator1\\")},
        {QStringLiteral("#Company# #ApplicationName#"), QStringLiteral("ZEP NORIMAT KIVO"),
            QStringLiteral("ZEP NORIMAT KIVO")},
        {QStringLiteral("a#pageno#b#Unknown#c##d"), QStringLiteral("abcd"), QStringLiteral("abcd")},
        {QStringLiteral("kept#dropped"), QStringLiteral("kept"), QStringLiteral("kept")},
    };
    // Outside a print run the window's current run stands in (a window printing with the tables on its own).
    enum Pass { InRun, NoRun, CurrentRun };
    // The order of the passes matters. The callback for the current run is set in the third pass
    // and not removed again, so the pass without a run has to come before it.
    for (Pass pass : {InRun, NoRun, CurrentRun}) {
        const bool withRun = pass != NoRun;
        printer.SetChain(pass == InRun ? &chain : nullptr);
        if (pass == CurrentRun)
            printer.SetChainOutsideRun([&chain] { return &chain; });
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text.toStdString()
                + (pass == InRun  ? " in run"
                        : withRun ? " current run"
                                  : " without run"));
            // Starts with a foreign text to show that the result is replaced and not appended to,
            // also when the expected text is empty.
            QString result = QStringLiteral("stale");
            printer.ResolvePlaceholders(3, 7, QStringLiteral("Title"), c.text, result);
            EXPECT_EQ(result, withRun ? c.withRun : c.withoutRun);
        }
    }
    QString version;
    printer.ResolvePlaceholders(1, 1, QString(), QStringLiteral("#Version#"), version);
    EXPECT_FALSE(version.isEmpty());
    EXPECT_FALSE(version.contains(QLatin1Char('\r')));
    EXPECT_EQ(TextFields.size(), 23u);
    EXPECT_EQ(QString::fromLatin1(TextFields[9].Placeholder), QStringLiteral("#User path#"));
}

// The default header and footer are tables of three rows with three columns each, whose texts hold
// placeholders. The logo is the exception, a picture column in the footer's last row.
TEST_F(PrintGenerator, DefaultTablesCarryTheirTexts)
{
    // A logo of known size is given to the window first, because the footer takes its picture from
    // there when it is created.
    form.LogoImage = QImage(60, 30, QImage::Format_RGB32);
    form.LogoImage.fill(Qt::blue);
    TKivoPrinter printer(&form);
    const auto header = printer.CreateDefaultHeader();
    const auto footer = printer.CreateDefaultFooter();
    auto text = [](const THeaderFooterTable& table, int row, int col) {
        const THeaderFooterTableRow* r = table.GetRow(row);
        const auto& column = col == 0 ? r->FirstCol : col == 1 ? r->SecondCol : r->ThirdCol;
        // A column that is not a text column gives a null pointer, shown as "<picture>", so one
        // comparison checks both the kind of column and its text.
        auto* t = dynamic_cast<const THeaderFooterTextCol*>(column.get());
        return t ? t->Text : QStringLiteral("<picture>");
    };
    // Fatal, since the lambda above dereferences the row it asks for.
    ASSERT_EQ(header->RowCount(), 3);
    EXPECT_EQ(text(*header, 0, 0), QStringLiteral("Test Name: #TrName#"));
    EXPECT_EQ(text(*header, 0, 1), QStringLiteral("#IsSigned# #IsManipulated#"));
    EXPECT_EQ(text(*header, 0, 2), QStringLiteral("Date: #TRDate#  Time: #TRTime#"));
    EXPECT_EQ(text(*header, 1, 0), QStringLiteral("#ID1# #ID2# #ID3#"));
    EXPECT_EQ(text(*header, 2, 1), QStringLiteral("#PageTitle#"));
    EXPECT_EQ(header->LeftLine.Style, psSolid);
    EXPECT_EQ(header->BottomLine.Width, 2);
    ASSERT_EQ(footer->RowCount(), 3);
    EXPECT_EQ(text(*footer, 0, 0), QStringLiteral("Reader: #Reader# User: #User# (#User path#)"));
    EXPECT_EQ(text(*footer, 1, 2), QStringLiteral("Page: #PageNo# of #NoPages#"));
    EXPECT_EQ(text(*footer, 2, 1), QStringLiteral("<picture>"));
    auto* logo = dynamic_cast<const THeaderFooterBmpCol*>(footer->GetRow(2)->SecondCol.get());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->Resolution, 300);
    EXPECT_EQ(logo->Bitmap.size(), QSize(60, 30));
    EXPECT_EQ(footer->TopLine.Width, 1);
    EXPECT_EQ(footer->BottomLine.Style, psClear);

    // The tables resolve through the generator.
    QString page;
    auto* pageCol = dynamic_cast<const THeaderFooterTextCol*>(footer->GetRow(1)->ThirdCol.get());
    // The column asks the generator that created it, so printer has to live as long as its tables
    // are used. Page numbers need no chain; none is set here.
    page = pageCol->GetText(3, 7, QString());
    EXPECT_EQ(page, QStringLiteral("Page: 3 of 7"));
}

// Three stored forms have to be told apart: an empty text means that defaults are created at the
// next run, an empty element means deliberately none, and an element with a table brings that
// table back. HeaderFixed reports that the present state, even an absent header, must not be
// replaced by a default.
TEST_F(PrintGenerator, StoredHeadersAndFootersComeBack)
{
    // Execute returns before creating the default tables if no run is open, so the checks on them
    // need this.
    OpenRun();
    test::RecordingLog log;
    TScopedInstall<ILogManager> logInstall {LogManagerInstance(), &log};
    ScopedScriptedPrintDialogs dialogs;

    // A generator that has not printed yet keeps its defaults to come, through any number of saves and restores.
    {
        TKivoPrinter fresh(&form);
        // Each round loads what the round before it saved. Were the empty text read as "no
        // header", the first restore would already cost the generator its defaults.
        for (int round = 0; round < 3; ++round) {
            QString headerXml = QStringLiteral("stale"), footerXml = QStringLiteral("stale");
            fresh.SaveHeaderFooter(true, headerXml);
            fresh.SaveHeaderFooter(false, footerXml);
            EXPECT_TRUE(headerXml.isEmpty()) << round;
            EXPECT_TRUE(footerXml.isEmpty()) << round;
            fresh.LoadHeaderFooter(true, headerXml);
            fresh.LoadHeaderFooter(false, footerXml);
        }
        fresh.Execute();
        ASSERT_TRUE(fresh.Header());
        ASSERT_TRUE(fresh.Footer());
        EXPECT_EQ(fresh.Header()->RowCount(), 3);
    }

    // An empty text: defaults at the next run.
    TKivoPrinter printer(&form);
    printer.LoadHeaderFooter(true, QString());
    printer.LoadHeaderFooter(false, QString());
    EXPECT_FALSE(printer.HeaderFixed());
    printer.Execute();
    ASSERT_TRUE(printer.Header());
    ASSERT_TRUE(printer.Footer());
    EXPECT_EQ(printer.Header()->RowCount(), 3);

    // An empty element: no header, also after a restart, until one is set.
    QString headerXml, footerXml;
    // After Execute has created the default header, null removes it on purpose. That is saved as
    // an empty element and not as an empty text.
    printer.SetHeader(nullptr);
    printer.SaveHeaderFooter(true, headerXml);
    printer.SaveHeaderFooter(false, footerXml);
    EXPECT_EQ(headerXml, QStringLiteral("<?xml version=\"1.0\"?><Header/>"));
    EXPECT_TRUE(footerXml.contains(QStringLiteral("<Footer><HeaderFooterTable")));
    TKivoPrinter restarted(&form);
    restarted.LoadHeaderFooter(true, headerXml);
    restarted.LoadHeaderFooter(false, footerXml);
    EXPECT_TRUE(restarted.HeaderFixed());
    // The footer came back as a real table, so nothing has to be held against the defaults and the
    // flag stays off.
    EXPECT_FALSE(restarted.FooterFixed());
    restarted.Execute();
    EXPECT_FALSE(restarted.Header()) << "no default replaces a stored empty header";
    ASSERT_TRUE(restarted.Footer());
    EXPECT_EQ(restarted.Footer()->RowCount(), 3);
    QString page;
    // Calls the column's callback directly with a text of its own. A table read from XML carries
    // no callbacks, so the generator has to attach its own when loading.
    dynamic_cast<THeaderFooterTextCol*>(restarted.Footer()->GetRow(1)->ThirdCol.get())
        ->OnGetText(2, 4, QString(), QStringLiteral("#PageNo#/#NoPages#"), page);
    EXPECT_EQ(page, QStringLiteral("2/4")) << "read back with the generator's callback";

    // A header the dialog replaced is the generator's afterwards.
    {
        // Replaces the scripted dialogs installed at the top until the block ends. The table is
        // moved into the dialog and belongs to the generator after Execute, even though the header
        // was fixed as absent before.
        ScopedScriptedPrintDialogs replacing([](ScriptedPrintDialog& dialog) {
            dialog.Script = [](ScriptedPrintDialog& d) {
                auto table = std::make_unique<THeaderFooterTable>();
                table->AddRow();
                d.ReplaceHeader(std::move(table));
            };
        });
        restarted.Execute();
        ASSERT_TRUE(restarted.Header());
        EXPECT_EQ(restarted.Header()->RowCount(), 1);
    }

    // Unreadable texts and damaged tables: no table, no default; a damaged table is logged once.
    struct Case {
        const char* name;
        QString xml;
        int errors;
    };
    // All three texts lead to the same state, no header and none to be created, since something
    // was stored but could not be used. They differ in the log: a text that is not XML or has
    // another root is passed over silently, a table that fails while being read is reported.
    const std::vector<Case> cases = {
        {"not XML", QStringLiteral("<Header><HeaderFooterTable"), 0},
        {"another root", QStringLiteral("<Footer><HeaderFooterTable/></Footer>"), 0},
        {"a damaged table",
            QStringLiteral("<Header><HeaderFooterTable><HFRows><HFRowSettings><FirstCol ColType=\"Bitmap\">"
                           "<Bitmap>$ZZ</Bitmap></FirstCol></HFRowSettings></HFRows></HeaderFooterTable></Header>"),
            1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared with the earlier parts of the test and with the other cases, so the
        // count below has to start from zero.
        log.errors.clear();
        TKivoPrinter loaded(&form);
        loaded.LoadHeaderFooter(true, c.xml);
        EXPECT_FALSE(loaded.Header());
        EXPECT_TRUE(loaded.HeaderFixed());
        EXPECT_EQ(log.errors.size(), c.errors);
        // A run after the failed load confirms that the fixed state holds: the header stays absent
        // instead of being replaced by the default.
        loaded.Execute();
        EXPECT_FALSE(loaded.Header());
    }
}

} // namespace
} // namespace kivo

namespace kivo {
namespace {

// Runs 5 and 1 of the generated installation as the program opens them: run 5 is signed; a run whose modified
// state reads "x" prints as manipulated.
TEST(PrintGeneratorOnGeneratedRuns, SignedAndManipulatedRuns)
{
    // Opening run 5 changes the global signed mark, so the state is saved first and, as the first
    // local, restored last.
    ScopedPrintState state;
    test::ScopedRecordingErrors errors;
    test::GeneratedRunAccess access;
    ScopedProcessManager manager;
    RecordingPrintMainForm form;
    TKivoPrinter printer(&form);
    struct Case {
        int run;
        QString modifiedState; // empty: as stored
        QString expected;
    };
    // The blank between the two placeholders is kept whichever of them is empty: "signed " ends
    // with it, " manipulated" begins with it. The signed run comes first, and since the test never
    // sets TestRunSigned itself, opening run 1 afterwards also has to clear the mark.
    for (const Case& c : std::vector<Case> {
             {5, QString(), QStringLiteral("signed ")}, {1, QStringLiteral("x"), QStringLiteral(" manipulated")}}) {
        SCOPED_TRACE(c.run);
        const int32_t chainId = manager.NewChain();
        int32_t id = -1;
        manager.CreateRawDataProcess(c.run, id, chainId);
        TProcessChain* chain = manager.GetChain(chainId);
        // Fatal, because the chain is dereferenced below. The number of recorded errors in the
        // message helps to tell a failed load from other causes.
        ASSERT_TRUE(IsChainReady(chain)) << errors.Count();
        if (!c.modifiedState.isEmpty()) {
            TParameter* modified = chain->GetParameters()->GetParameter(SP_ModifState);
            ASSERT_TRUE(modified);
            ASSERT_TRUE(modified->SetValueText(c.modifiedState, 0));
        }
        // One generator serves both runs. The chain has to be set again in each pass, otherwise
        // the second pass would still resolve against run 5.
        printer.SetChain(chain);
        QString result;
        printer.ResolvePlaceholders(1, 1, QString(), QStringLiteral("#IsSigned# #IsManipulated#"), result);
        EXPECT_EQ(result, c.expected);
        // The run number confirms that the texts above came from the intended run and not from the
        // one opened before.
        printer.ResolvePlaceholders(1, 1, QString(), QStringLiteral("#TrNo#"), result);
        EXPECT_EQ(result, QString::number(c.run));
    }
}

} // namespace
} // namespace kivo
