// The Print command of the real main window and its print pages dialog, the reports saved as PDF files: after runs
// were closed and one reopened, the report made with no page of that run visited holds the run (its table's
// captions and rows, its standard curve with both axes) and is the report printed again after its pages were
// shown (plate, table, protocol and fit results alike); a report over the page limit is refused and writes nothing.
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/PlateLayout.h"
#include "tests/app/widgets/endtoend/DumpedRun.h"
#include "tests/app/widgets/endtoend/PrintDialogDriving.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/table/TableViewController.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace print_current_run_test {

// A printed report: its text and its pages as pictures.
struct Report {
    QString Text;
    std::vector<QImage> Pages;
};

// Print with the plate, the table, the protocol, the fit results and the standard curve in the list, saved as a PDF by
// the dialog's "Save as PDF".
Report PrintRunReport(MainWindowOnRun& f, PrintDialogFixture& p, const QString& name)
{
    const QString file = p.dir.FilePath(name + QStringLiteral(".PDF"));
    const bool ran = PrintWithDialog(f, [&](TKivoPrintDialog& dialog) {
        ClearPrintList(dialog);
        for (const char* kind :
            {"Microplate View", "Table View", "Protocol Information", "Std. Fit Result(s)", "Standard Fit Curve(s)"}) {
            QToolButton* add = PrintKindAddButton(dialog, QString::fromLatin1(kind));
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
    PrintDialogFixture p;
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    InstallKivoPrintDialog();
    ReadPrinterPhysicalArea();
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
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    f.program.Boxes.EnqueueButton(GetParam());
    ASSERT_TRUE(f.Trigger(CalcCommand::CloseAll));
    ASSERT_EQ(f.Chain(), nullptr) << f.LastBox();
    ASSERT_EQ(runs.LoadTestRun(std::vector<int32_t> {1}, false).Loaded, 1);
    QApplication::processEvents();
    ASSERT_NE(f.form->WorkingPages()->currentIndex(), int(TPageIndex::Table));

    const Report first = PrintRunReport(f, p, QStringLiteral("first"));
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

    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    QStringList shownCaptions;
    for (const TTableViewColumn& column : table->Columns())
        if (column.Visible)
            shownCaptions << column.Header.Caption;
    EXPECT_EQ(printedCaptions, shownCaptions);
    for (const TPageIndex page : {TPageIndex::Standards, TPageIndex::Protocol, TPageIndex::Plate}) {
        f.form->WorkingPages()->setCurrentIndex(int(page));
        QApplication::processEvents();
    }
    const Report second = PrintRunReport(f, p, QStringLiteral("second"));
    // The same report; only the curve's axis labels may be spaced anew for the chart's size on screen.
    EXPECT_EQ(WithoutNumberLines(first.Text), WithoutNumberLines(second.Text));
    ASSERT_EQ(first.Pages.size(), second.Pages.size());
    ASSERT_GE(first.Pages.size(), 2u) << "the table of 96 wells takes more than a page";
    for (size_t i = 0; i + 1 < first.Pages.size(); ++i)
        EXPECT_EQ(first.Pages[i], second.Pages[i]) << "page " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(SaveAllOrNone, PrintCurrentRunEndToEnd, ::testing::Values(1, 2),
    [](const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "SaveAll" : "SaveNone"; });

// Run 9's table of all cycles (220 value columns) with the protocol page: more than the 80 pages a report may
// have. "Save as PDF" says so with the page limit's message and writes nothing: the report that was there before
// stays as it was, and none is opened.
TEST(PrintCurrentRunEndToEnd, AReportOverThePageLimitIsNotWritten)
{
    PrintDialogFixture p;
    MainWindowOnRun f({9});
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    InstallKivoPrintDialog();
    ReadPrinterPhysicalArea();
    ASSERT_TRUE(ShowTableOfAllCycles(f));
    auto* table = dynamic_cast<TTableViewController*>(f.form->GetTableViewController());
    ASSERT_GT(table->Columns().size(), 200u);

    const QString limitText
        = QStringLiteral("The maximum number of print pages exceeded! Please reduce the print objects to continue!");
    const QString file = p.dir.FilePath(QStringLiteral("earlier.PDF"));
    {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier report");
    }
    int limitBoxes = 0;
    const bool ran = PrintWithDialog(f, [&](TKivoPrintDialog& dialog) {
        // The table page preselects the table.
        QTest::mouseClick(PrintKindAddButton(dialog, QStringLiteral("Protocol Information")), Qt::LeftButton);
        ASSERT_EQ(dialog.EntryCount(), 2);
        EXPECT_EQ(dialog.EntryText(0), QStringLiteral("Table View"));
        const int boxes = f.program.Boxes.Count();
        f.program.Files.EnqueueFile(file);
        MainWindowOnRun::Activate(&dialog);
        QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.program.Boxes.Count() > boxes; }, 30000));
        QApplication::processEvents();
        for (const auto& box : f.program.Boxes.Records())
            limitBoxes += box.Text == limitText && box.Caption == QLatin1String("Createing Print Page Error");
        EXPECT_EQ(f.program.Boxes.Last().Text, limitText);
    });
    ASSERT_TRUE(ran);
    EXPECT_GT(limitBoxes, 0);
    EXPECT_TRUE(p.Opened.isEmpty()) << p.Opened.join(' ').toStdString();
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("the earlier report"));
}

} // namespace print_current_run_test
