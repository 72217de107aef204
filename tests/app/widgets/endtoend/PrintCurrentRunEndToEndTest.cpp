// The Print command of the real main window after runs were closed and one reopened: the report saved as a PDF
// through the real print pages dialog, with no page of the reopened run visited, holds that run (its table's
// captions and rows, its standard curve with both axes) and is the report printed again after its pages were
// shown.
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "core/ProgramServices.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/widgets/GuiRegistry.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/PlateLayout.h"
#include "output/PageSetup.h"
#include "output/widgets/KivoPrintDialog.h"
#include "tests/app/widgets/MainWindowOnRun.h"
#include "tests/app/widgets/endtoend/DumpedRun.h"
#include "tests/output/PrintTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/FakePrinterDevice.h"
#include "views/table/TableViewController.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace print_current_run_test {

QToolButton* AddButton(TKivoPrintDialog& dialog, const QString& kindName)
{
    for (const TAddRow& row : dialog.AddRows().Rows())
        if (row.Kind->Name == kindName)
            return dialog.findChild<QToolButton*>(row.ButtonName());
    return nullptr;
}

struct PrintFixture {
    PrintFixture()
    {
        SetDesktopOpener([this](const QString& path, QString*) {
            Opened << path;
            return true;
        });
        device.Names.clear();
        device.Index = -1;
        InstallKivoPrintDialog();
        ReadPrinterPhysicalArea();
    }
    ~PrintFixture()
    {
        SetDesktopOpener({});
        PrintGeneratorFlags() = savedFlags;
    }
    ScopedPageSetup pageSetup;
    TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    FakePrinterDevice device {300};
    TScopedGuiSlot<IPrinterDevice> installed {Gui().PrinterDevice, &device};
    TScopedGuiMaker<TPrintDialogFactory> printDialog {Gui().PrintDialog, Gui().PrintDialog};
    TempDir dir;
    QStringList Opened;
};

// A printed report: its text and its pages as pictures.
struct Report {
    QString Text;
    std::vector<QImage> Pages;
};

// Print with the table and the standard curve in the list, saved as a PDF by the dialog's "Save as PDF".
Report PrintTableAndCurve(MainWindowOnRun& f, PrintFixture& p, const QString& name)
{
    const QString file = p.dir.FilePath(name + QStringLiteral(".PDF"));
    const bool ran = MainWindowOnRun::DriveDialog<TKivoPrintDialog>([&] { f.form->Shell().PrintClick(); },
        [&](TKivoPrintDialog& dialog) {
            while (dialog.EntryCount() > 0) {
                dialog.SelectedList()->setCurrentRow(0);
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BDelete")), Qt::LeftButton);
            }
            for (const char* kind : {"Table View", "Standard Fit Curve(s)"}) {
                QToolButton* add = AddButton(dialog, QString::fromLatin1(kind));
                ASSERT_TRUE(add && add->isEnabled()) << kind;
                QTest::mouseClick(add, Qt::LeftButton);
            }
            const qsizetype opened = p.Opened.size();
            const int boxes = f.program.Boxes.Count();
            f.program.Files.EnqueueFile(file);
            MainWindowOnRun::Activate(&dialog);
            QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return p.Opened.size() > opened || f.program.Boxes.Count() > boxes; }, 10000));
        });
    Report report;
    EXPECT_TRUE(ran);
    if (!QFile::exists(file)) {
        ADD_FAILURE() << "no report written: " << f.LastBox();
        return report;
    }
    report.Text
        = RunTool(PopplerTool(QStringLiteral("pdftotext")), {QStringLiteral("-raw"), file, QStringLiteral("-")});
    const QString prefix = p.dir.FilePath(name);
    RunTool(PopplerTool(QStringLiteral("pdftoppm")),
        {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), file, prefix});
    QDir folder(p.dir.Path());
    const QString shots = qEnvironmentVariable("KIVO_SHOTS_DIR");
    for (const QString& picture : folder.entryList({name + QStringLiteral("-*.png")}, QDir::Files, QDir::Name)) {
        report.Pages.push_back(QImage(folder.filePath(picture)));
        if (!shots.isEmpty())
            report.Pages.back().save(shots + QStringLiteral("/print-after-close-all-") + picture);
    }
    return report;
}

// The text without its lines of numbers only (axis labels).
QString WithoutNumberLines(const QString& text)
{
    static const QRegularExpression numbers(QStringLiteral("^[0-9. ]*$"));
    QStringList kept;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!numbers.match(line.trimmed()).hasMatch())
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

// Run 1 with a standard curve saved, runs 1 and 9 opened with run 9's table shown, Close All answered as given,
// run 1 opened again: the print made then, before any page was shown, is the one made after its pages were shown.
class PrintCurrentRunEndToEnd : public ::testing::TestWithParam<int> { };

TEST_P(PrintCurrentRunEndToEnd, HoldsTheReopenedRunBeforeItsPagesAreShown)
{
    if (PopplerTool(QStringLiteral("pdftotext")).isEmpty() || PopplerTool(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "SKIPPED: poppler-utils are missing";
    PrintFixture p;
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    const DumpedRun dumped = DumpRun(f.program.Root(), 1);
    ASSERT_FALSE(dumped.Values.isEmpty());
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::StandardsCurveCalc));
    QTest::mouseClick(f.Find<QPushButton>("BApply"), Qt::LeftButton);
    ASSERT_NE(f.LastOf(tpStandardsCalculation), nullptr);
    ASSERT_TRUE(f.CloseDialog());
    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));

    TTestRunLifecycle& runs = f.form->Controller().Lifecycle();
    ASSERT_EQ(runs.LoadTestRun(std::vector<int32_t> {1, 9}, false).Loaded, 2);
    QApplication::processEvents();
    f.form->WorkingPages()->setCurrentIndex(TPageIndex::Table);
    QApplication::processEvents();
    f.program.Boxes.EnqueueButton(GetParam());
    ASSERT_TRUE(f.Trigger(CalcCommand::CloseAll));
    ASSERT_EQ(f.Chain(), nullptr) << f.LastBox();
    ASSERT_EQ(runs.LoadTestRun(std::vector<int32_t> {1}, false).Loaded, 1);
    QApplication::processEvents();
    ASSERT_NE(f.form->WorkingPages()->currentIndex(), TPageIndex::Table);

    const Report first = PrintTableAndCurve(f, p, QStringLiteral("first"));
    // The table it printed: run 1's wells, every one a row.
    auto* table = dynamic_cast<TTableViewController*>(f.form->GetTableViewController());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->List(), nullptr);
    QStringList printedCaptions;
    for (const TTableViewColumn& column : table->Columns())
        if (column.Visible)
            printedCaptions << column.Header.Caption;
    QStringList wells;
    for (const int32_t record : table->GetDataRows()) {
        const TTableWellRow row = GetTableWellRow(table->List(), record);
        wells << WellName(RowIndexToLetter(row.Row()), row.Col());
    }
    wells.sort();
    QStringList dumpedWells = dumped.Values.keys();
    dumpedWells.sort();
    EXPECT_EQ(wells, dumpedWells);
    EXPECT_TRUE(first.Text.contains(QStringLiteral("Test run: 1 (") + dumped.TestName)) << first.Text.toStdString();
    // The standard curve with both axes' titles.
    EXPECT_TRUE(first.Text.contains(QStringLiteral("Concentrations in ng/ml"))) << first.Text.toStdString();
    EXPECT_TRUE(first.Text.contains(QStringLiteral("\nOD\n"))) << first.Text.toStdString();

    f.form->WorkingPages()->setCurrentIndex(TPageIndex::Table);
    QApplication::processEvents();
    QStringList shownCaptions;
    for (const TTableViewColumn& column : table->Columns())
        if (column.Visible)
            shownCaptions << column.Header.Caption;
    EXPECT_EQ(printedCaptions, shownCaptions);
    f.form->WorkingPages()->setCurrentIndex(TPageIndex::Standards);
    QApplication::processEvents();
    f.form->WorkingPages()->setCurrentIndex(TPageIndex::Plate);
    QApplication::processEvents();
    const Report second = PrintTableAndCurve(f, p, QStringLiteral("second"));
    // The same report; only the curve's axis labels may be spaced anew for the chart's size on screen.
    EXPECT_EQ(WithoutNumberLines(first.Text), WithoutNumberLines(second.Text));
    ASSERT_EQ(first.Pages.size(), second.Pages.size());
    ASSERT_GE(first.Pages.size(), 2u) << "the table of 96 wells takes more than a page";
    for (size_t i = 0; i + 1 < first.Pages.size(); ++i)
        EXPECT_EQ(first.Pages[i], second.Pages[i]) << "page " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(SaveAllOrNone, PrintCurrentRunEndToEnd, ::testing::Values(1, 2),
    [](const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "SaveAll" : "SaveNone"; });

} // namespace print_current_run_test
