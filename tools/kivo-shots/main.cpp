// kivo-shots DIR [--quick | --charts]: pictures of the real main window, written as PNG files into DIR, for looking at
// the windows by eye. The program starts on a copy of the generated installation (build/fixtures/base) with Operator1
// logged in, shows the empty window in both menu styles, opens runs 1, 2 and 9 through the window's controller and
// takes each working page, then the calculation dialog and the layout editor on run 2; then the chart pages as a
// user first sees them: the spectrum of run 4 in 2-D and 3-D, a standard curve of run 1 and an enzyme plot of run 2
// with their fit results windows, the print pages dialog, the test-run manager, and the 3-D surface of a spectral run
// of ten cycles. --quick takes run 2's plate page only; --charts the signal chart of run 2 and the spectrum chart of
// run 4. Each picture is probed (not blank, more than one colour); the exit code is 1 when one is not.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "app/widgets/pages/FitChartPages.h"
#include "output/widgets/KivoPrintDialog.h"
#include "settings/SettingsFactory.h"
#include "settings/widgets/ChangeLayoutDialog.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>

using namespace kivo;
using namespace kivo::test;

namespace {

// A picture worth looking at: drawn, and not one flat colour.
bool Probed(const QImage& image)
{
    if (image.isNull() || image.width() < 50 || image.height() < 50)
        return false;
    const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

class TShots {
public:
    explicit TShots(QString folder)
        : m_folder(std::move(folder))
    { }
    // Lets queued repaints and refreshes run, then saves the window's picture as NAME.png.
    void Take(QWidget& window, const QString& name)
    {
        QTest::qWait(150);
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        const QString path = m_folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!Probed(image) || !image.save(path)) {
            std::fprintf(stderr, "kivo-shots: no usable picture for %s\n", qPrintable(path));
            m_failed = true;
            return;
        }
        std::printf("%s\n", qPrintable(path));
    }
    void Fail(const char* what)
    {
        std::fprintf(stderr, "kivo-shots: %s\n", what);
        m_failed = true;
    }
    bool Failed() const { return m_failed; }

private:
    QString m_folder;
    bool m_failed = false;
};

// The run is open once the plate page shows its plate.
bool OpenRun(MainWindowOnRun& window, int32_t run)
{
    window.form->Controller().Closer().CloseAllTestRuns(false);
    QApplication::processEvents();
    if (window.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {run}, false).Loaded != 1)
        return false;
    return QTest::qWaitFor(
        [&] {
            const TProcessChain* chain = window.Chain();
            return chain && window.form->PlatePage()->ShownPlate() == chain->PlateManager()->GetPlate(0);
        },
        10000);
}

void TakePages(MainWindowOnRun& window, TShots& shots, int32_t run)
{
    static const struct {
        TPageIndex Page;
        const char* Name;
    } pages[] = {{TPageIndex::Plate, "plate"}, {TPageIndex::Table, "table"}, {TPageIndex::Signal, "signal"},
        {TPageIndex::Spectrum, "spectrum"}, {TPageIndex::Protocol, "protocol"},
        {TPageIndex::UserParameters, "user-parameters"}};
    QTabWidget& tabs = *window.form->WorkingPages();
    for (const auto& page : pages) {
        if (!tabs.isTabVisible(int(page.Page)) || !tabs.isTabEnabled(int(page.Page)))
            continue;
        tabs.setCurrentIndex(int(page.Page));
        shots.Take(*window.form, QStringLiteral("run%1-%2").arg(run).arg(QLatin1String(page.Name)));
    }
    tabs.setCurrentIndex(int(TPageIndex::Plate));
}

void TakeDialogs(MainWindowOnRun& window, TShots& shots)
{
    if (window.Open(window.Raw(), CalcCommand::Corrections)) {
        shots.Take(*window.Dialog(), QStringLiteral("run2-calculation-dialog"));
        window.CloseDialog();
    } else {
        shots.Fail("the calculation dialog did not open on run 2");
    }
    GetSettingsFactory()->GetLayoutManager().ShowChangeLayoutDialog(false);
    TChangeLayoutDialog* editor = OpenLayoutEditor();
    if (!editor || !QTest::qWaitForWindowExposed(editor)) {
        shots.Fail("the layout editor did not open on run 2");
        return;
    }
    shots.Take(*editor, QStringLiteral("run2-layout-editor"));
    QTest::mouseClick(editor->CancelButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The signal chart of run 2 (A01 and A02 of its first wavelength) and the spectrum chart of run 4 (A01 and A02).
void TakeCharts(MainWindowOnRun& window, TShots& shots)
{
    if (!OpenRun(window, 2)) {
        shots.Fail("run 2 did not open");
        return;
    }
    window.FillSignalChart();
    shots.Take(*window.form, QStringLiteral("run2-signal-curves"));
    window.form->SetActivePage(TPageIndex::Plate);
    if (!OpenRun(window, 4)) {
        shots.Fail("run 4 did not open");
        return;
    }
    window.form->Controller().ContentFilter().CheckWell(1, 1);
    window.form->Controller().ContentFilter().CheckWell(1, 2);
    window.form->SetActivePage(TPageIndex::Spectrum);
    shots.Take(*window.form, QStringLiteral("run4-spectrum-curves"));
}

// The shown top-level window of that name; nil without one.
QWidget* ShownWindow(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// A calculation of the run's raw data made through the dialog with its first settings, its node ticked and
// clicked; nil when the dialog did not make one.
TEvaluationProcess* MakeCalculation(MainWindowOnRun& window, const char* command, TProcessType type)
{
    if (!window.Open(window.Raw(), command))
        return nullptr;
    QTest::mouseClick(window.Find<QPushButton>("BApply"), Qt::LeftButton);
    TEvaluationProcess* made = window.LastOf(type);
    if (!window.CloseDialog() || !made)
        return nullptr;
    TWorkflowNode* node = window.NodeOf(made);
    if (!node)
        return nullptr;
    if (!node->Checked)
        window.Workflow().GetDataSource()->ToggleCheck(node);
    return window.Click(made) ? made : nullptr;
}

// The raw wavelength nodes of the current run put on plate rows 2 and 3 through the tree's "Row" column, as the
// user's choice in its drop-down does; false when the run has fewer than two or the tree refuses.
bool AssignRawRows(MainWindowOnRun& window)
{
    TWorkflowTreeView* view = window.form->WorkflowTree();
    TWorkflowNode* raw = window.NodeOf(window.Raw());
    if (!view || !raw)
        return false;
    view->expandAll();
    QApplication::processEvents();
    int row = 1;
    for (TSelectableTreeNode* child : window.Workflow().GetDataSource()->Descendants(raw)) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (row > 2 || !node->Caption.startsWith(QLatin1String("Wavelength")))
            continue;
        const QModelIndex index = WorkflowTreeIndexOf(view, node).siblingAtColumn(1);
        if (!index.isValid() || !view->model()->setData(index, row, Qt::EditRole))
            return false;
        view->RowDelegate()->RowChanged();
        ++row;
    }
    return row == 3;
}

// A fit page as the user first sees it, then its fit results window.
void TakeFitPage(MainWindowOnRun& window, TShots& shots, TFitChartPage& page, TPageIndex pageIndex, const char* results,
    const QString& name)
{
    window.form->SetActivePage(pageIndex);
    if (!QTest::qWaitFor([&] { return page.Results->isEnabled(); }, 10000)) {
        shots.Fail(qPrintable(name + QStringLiteral(": the chart stays empty")));
        return;
    }
    shots.Take(*window.form, name);
    QTest::mouseClick(page.Results, Qt::LeftButton);
    QWidget* shown = nullptr;
    if (!QTest::qWaitFor([&] { return (shown = ShownWindow(results)); }, 5000)) {
        shots.Fail(qPrintable(name + QStringLiteral(": no fit results window")));
        return;
    }
    shots.Take(*shown, name + QStringLiteral("-fit-results"));
    shown->close();
}

// The chart pages, the fit results windows, the print pages dialog and the test-run manager.
void TakeChartPages(MainWindowOnRun& window, TShots& shots)
{
    if (OpenRun(window, 4)) {
        window.form->SetActivePage(TPageIndex::Spectrum);
        shots.Take(*window.form, QStringLiteral("run4-spectrum-2d"));
        window.form->SpectrumPage()->ThreeD->setChecked(true);
        shots.Take(*window.form, QStringLiteral("run4-spectrum-3d"));
        window.form->SpectrumPage()->ThreeD->setChecked(false);
        window.form->SetActivePage(TPageIndex::Plate);
    } else {
        shots.Fail("run 4 did not open");
    }
    if (OpenRun(window, 1) && MakeCalculation(window, CalcCommand::StandardsCurveCalc, tpStandardsCalculation))
        TakeFitPage(window, shots, *window.form->StandardCurvePage(), TPageIndex::Standards, "FitResFormStandards",
            QStringLiteral("run1-standard-curve"));
    else
        shots.Fail("no standard curve on run 1");
    window.form->SetActivePage(TPageIndex::Plate);
    if (!OpenRun(window, 2)) {
        shots.Fail("run 2 did not open");
        return;
    }
    window.form->SetActivePage(TPageIndex::Signal);
    shots.Take(*window.form, QStringLiteral("run2-signal-first-shown"));
    if (MakeCalculation(window, CalcCommand::EnzymKinCalc, tpEnzymKinetic))
        TakeFitPage(window, shots, *window.form->EnzymeCurvePage(), TPageIndex::Enzyme, "FitResFormEnzyme",
            QStringLiteral("run2-enzyme-kinetics"));
    else
        shots.Fail("no enzyme kinetics on run 2");
    // The plate with the enzyme results and both raw wavelengths: three values in the wells that have them all.
    window.form->SetActivePage(TPageIndex::Plate);
    if (!AssignRawRows(window))
        shots.Fail("run 2's raw wavelengths did not take plate rows 2 and 3");
    shots.Take(*window.form, QStringLiteral("run2-plate-three-values"));
    InstallKivoPrintDialog();
    const bool printed = MainWindowOnRun::DriveDialog<TKivoPrintDialog>([&] { window.form->Shell().PrintClick(); },
        [&](TKivoPrintDialog& dialog) { shots.Take(dialog, QStringLiteral("run2-print-pages-dialog")); });
    if (!printed)
        shots.Fail("the print pages dialog did not show on run 2");
    {
        TOpenTestWindow manager;
        manager.show();
        if (QTest::qWaitForWindowExposed(&manager))
            shots.Take(manager, QStringLiteral("test-run-manager"));
        else
            shots.Fail("the test-run manager did not show");
    }
}

// Run 1 with a standard curve and run 2 on its signal page, closed with "Save All" and opened again: what each shows
// then must be what it showed before, drawn from its own saved settings.
void TakeSavedAndReopened(MainWindowOnRun& window, TShots& shots)
{
    if (!OpenRun(window, 1) || !MakeCalculation(window, CalcCommand::StandardsCurveCalc, tpStandardsCalculation)) {
        shots.Fail("no standard curve on run 1 to save");
        return;
    }
    window.form->SetActivePage(TPageIndex::Standards);
    shots.Take(*window.form, QStringLiteral("run1-standard-curve-before-save"));
    if (window.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded != 1) {
        shots.Fail("run 2 did not open beside run 1");
        return;
    }
    // The run's node selected: the page draws the ticked nodes below the selected one.
    window.Workflow().FocusNode(window.NodeOf(nullptr));
    window.FillSignalChart();
    shots.Take(*window.form, QStringLiteral("run2-signal-before-save"));
    window.program.Boxes.EnqueueButton(1); // "Save All"
    if (!window.Trigger(CalcCommand::CloseAll) || window.Chain()) {
        shots.Fail("Close All with Save All left a run open");
        return;
    }
    if (OpenRun(window, 1))
        TakeFitPage(window, shots, *window.form->StandardCurvePage(), TPageIndex::Standards, "FitResFormStandards",
            QStringLiteral("run1-standard-curve-reopened"));
    else
        shots.Fail("run 1 did not open again");
    if (!OpenRun(window, 2)) {
        shots.Fail("run 2 did not open again");
        return;
    }
    // An opened run selects its last calculation; the run's node is selected as before saving, and the page shown
    // anew, as the page refills on being shown rather than on another node of its run.
    window.Workflow().FocusNode(window.NodeOf(nullptr));
    window.form->SetActivePage(TPageIndex::Plate);
    window.form->SetActivePage(TPageIndex::Signal);
    shots.Take(*window.form, QStringLiteral("run2-signal-reopened"));
    window.form->SetActivePage(TPageIndex::Plate);
}

// A spectral run of ten cycles, whose wells the 3-D view stacks into surfaces.
void TakeSpectrumSurface(TShots& shots)
{
    InMemoryRunsOf<> window(40, TenCycleSpectra());
    if (!window.Ready()) {
        shots.Fail("the spectral run of ten cycles did not open");
        return;
    }
    window.form->SetActivePage(TPageIndex::Spectrum);
    window.form->SpectrumPage()->ThreeD->setChecked(true);
    shots.Take(*window.form, QStringLiteral("spectra10-spectrum-3d"));
    window.form->SpectrumPage()->ThreeD->setChecked(false);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool quick = arguments.removeAll(QStringLiteral("--quick")) > 0;
    const bool charts = arguments.removeAll(QStringLiteral("--charts")) > 0;
    const bool saved = arguments.removeAll(QStringLiteral("--saved")) > 0;
    if (arguments.size() != 1 || arguments[0].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: kivo-shots DIR [--quick | --charts | --saved]\n");
        return 2;
    }
    const QString folder = QDir(arguments[0]).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "kivo-shots: cannot make %s\n", qPrintable(folder));
        return 2;
    }
    TShots shots(folder);
    {
        // The window opens on no run; the empty state first.
        MainWindowOnRun window(std::vector<int32_t> {});
        if (!window.started || !window.exposed) {
            std::fprintf(stderr, "kivo-shots: the program did not start on the generated installation\n");
            return 1;
        }
        if (quick) {
            if (OpenRun(window, 2))
                shots.Take(*window.form, QStringLiteral("run2-plate"));
            else
                shots.Fail("run 2 did not open");
            return shots.Failed() ? 1 : 0;
        }
        if (saved) {
            TakeSavedAndReopened(window, shots);
            window.form->Controller().Closer().CloseAllTestRuns(false);
            return shots.Failed() ? 1 : 0;
        }
        if (charts) {
            TakeCharts(window, shots);
            window.form->Controller().Closer().CloseAllTestRuns(false);
            return shots.Failed() ? 1 : 0;
        }
        shots.Take(*window.form, QStringLiteral("empty-ribbon"));
        window.Trigger(ShellCommand::ClassicMenu);
        shots.Take(*window.form, QStringLiteral("empty-classic"));
        window.Trigger(ShellCommand::ModernMenu);
        for (const int32_t run : {1, 2, 9}) {
            if (!OpenRun(window, run)) {
                shots.Fail(qPrintable(QStringLiteral("run %1 did not open").arg(run)));
                continue;
            }
            TakePages(window, shots, run);
            if (run == 2)
                TakeDialogs(window, shots);
        }
        TakeChartPages(window, shots);
        window.form->Controller().Closer().CloseAllTestRuns(false);
        TakeSavedAndReopened(window, shots);
        window.form->Controller().Closer().CloseAllTestRuns(false);
    }
    TakeSpectrumSurface(shots);
    return shots.Failed() ? 1 : 0;
}
