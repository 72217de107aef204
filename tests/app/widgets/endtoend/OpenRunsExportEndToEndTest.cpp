// Runs 1, 2 and 9 of the generated installation open in the real main window, offscreen: after every way of
// making another run current (a click in the Navigation tree, the recent-runs menu, closing the current run) the
// table's CSV file, its workbook and the printed PDF name the run that is current and hold its values, as kivo-dump
// maps them.
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/TablePage.h"
#include "app/mainwindow/testruns/MruList.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/PrintMainFormAdapter.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "core/GlobalPaths.h"
#include "core/widgets/GuiRegistry.h"
#include "output/PageSetup.h"
#include "output/excel/Workbook.h"
#include "output/widgets/PrintJob.h"
#include "tests/app/widgets/endtoend/DumpedRun.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/PrintGeneratorFakes.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/ScopedPrinterPartSink.h"
#include "tools/harness/TempDir.h"
#include "tools/harness/XlsxReadBack.h"
#include "views/table/TableViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace open_runs_exports_test {

// How another run becomes current.
enum class SwitchWay { TreeClick, RecentMenu, CloseCurrent };

const char* SwitchName(SwitchWay way)
{
    switch (way) {
    case SwitchWay::TreeClick:
        return "a click on the run in the Navigation tree";
    case SwitchWay::RecentMenu:
        return "the run in the recent-runs menu";
    case SwitchWay::CloseCurrent:
        return "closing the current run";
    }
    return "";
}

struct OpenRunsOf : MainWindowOnRun {
    explicit OpenRunsOf(const std::vector<int32_t>& runs)
        : MainWindowOnRun(runs)
    { }
    int32_t CurrentRun() const { return Chain() ? Chain()->GetRawDataTestRunID() : -1; }
    TTableViewController* Table() const { return dynamic_cast<TTableViewController*>(form->GetTableViewController()); }
    void ShowTablePage()
    {
        form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
        QApplication::processEvents();
    }
    // The captions the table view's header shows.
    QStringList TableCaptions() const
    {
        QStringList captions;
        const TTableViewController* table = Table();
        for (const TTableViewColumn& column : table ? table->Columns() : std::vector<TTableViewColumn> {})
            if (column.Visible)
                captions << column.Header.Caption;
        return captions;
    }
    // The run made current the given way; false when it did not become current.
    bool SwitchTo(SwitchWay way, int32_t run)
    {
        switch (way) {
        case SwitchWay::TreeClick: {
            int32_t chainId = -1;
            if (!GetEngineProcessManager()->FindChainOfTestRun(run, chainId))
                return false;
            if (!ClickNode(Workflow().GetDataSource()->GetTestRunNode(chainId)))
                return false;
            break;
        }
        case SwitchWay::RecentMenu: {
            QAction* entry = nullptr;
            for (QAction* action : form->CommandBars().Ribbon()->RecentRunActions())
                if (TMruList::TestRunNoOf(action->text()) == run)
                    entry = action;
            if (!entry)
                return false;
            entry->trigger();
            break;
        }
        case SwitchWay::CloseCurrent:
            // A question about changed settings takes its default answer.
            if (!Trigger(TestRunCommand::CloseTestRun))
                return false;
            break;
        }
        // Closing leaves whichever run the window chooses.
        return QTest::qWaitFor([&] { return run < 0 ? CurrentRun() > 0 : CurrentRun() == run; }, 5000);
    }
};

// The table's CSV file: header lines and the data lines split into their fields.
struct CsvTable {
    QStringList Header;
    QStringList Captions;
    std::vector<QStringList> Rows;
};

CsvTable ReadCsv(const QString& file)
{
    CsvTable table;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return table;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    const QChar sep = CsvSeparator.isEmpty() ? QLatin1Char(';') : CsvSeparator.front();
    bool data = false;
    for (const QString& line : lines) {
        if (!data && line.startsWith(QLatin1String("Well Row"))) {
            data = true;
            table.Captions = line.split(sep);
            continue;
        }
        if (!data)
            table.Header << line;
        else if (!line.isEmpty())
            table.Rows.push_back(line.split(sep));
    }
    return table;
}

// The wells of the CSV rows against the run's mapped values, in the first data column.
Tally CompareCsv(const CsvTable& csv, const DumpedRun& dumped)
{
    Tally tally;
    const int column = csv.Captions.indexOf(QStringLiteral("Group")) >= 0 ? 4 : 3;
    for (const QStringList& row : csv.Rows) {
        if (row.size() <= column)
            continue;
        const QString well = WellName(row[0], row[1].toInt());
        if (dumped.Values.contains(well))
            tally.Add(well, ShowsValue(row[column], dumped.Values[well]), row[column], dumped.Values[well]);
    }
    return tally;
}

TEST(OpenRunsExportEndToEnd, EveryExportAfterEverySwitchNamesAndHoldsTheCurrentRun)
{
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    ScopedPageSetup pageSetup;
    const TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    FakePrinterDevice device(300);
    TScopedGuiSlot<IPrinterDevice> installed(Gui().PrinterDevice, &device);
    ReadPrinterPhysicalArea();
    ScopedPrinterPartSink sinks;
    TempDir dir;

    OpenRunsOf w({1, 2, 9});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ASSERT_EQ(w.CurrentRun(), 9);
    QHash<int, DumpedRun> dumped;
    for (const int run : {1, 2, 9}) {
        dumped.insert(run, DumpRun(w.program.Root(), run));
        ASSERT_FALSE(dumped[run].Values.isEmpty()) << "run " << run;
    }
    w.ShowTablePage();

    // The walk: each step makes the run current and every export is taken of it.
    const struct {
        SwitchWay Way;
        int32_t Run;
    } steps[] = {
        {SwitchWay::TreeClick, 1},
        {SwitchWay::RecentMenu, 2},
        {SwitchWay::TreeClick, 9},
        {SwitchWay::RecentMenu, 1},
        {SwitchWay::TreeClick, 2},
        {SwitchWay::CloseCurrent, -1},
        {SwitchWay::TreeClick, -1}, // the other run still open
        {SwitchWay::CloseCurrent, -1},
    };
    int pdfs = 0;
    for (const auto& step : steps) {
        int32_t run = step.Run;
        if (step.Way == SwitchWay::CloseCurrent) {
            // Another run is left current: which one is the window's choice, and the test follows it.
            const int32_t closed = w.CurrentRun();
            ASSERT_TRUE(w.SwitchTo(step.Way, -1)) << "closing run " << closed;
            run = w.CurrentRun();
            ASSERT_NE(run, closed);
            ASSERT_LT(w.form->Controller().Lifecycle().FindOpenChain(closed), 0) << "run " << closed << " closed";
        } else {
            if (run < 0)
                for (const int r : {1, 2, 9})
                    if (w.form->Controller().Lifecycle().FindOpenChain(r) >= 0 && r != w.CurrentRun())
                        run = r;
            ASSERT_TRUE(w.SwitchTo(step.Way, run)) << SwitchName(step.Way) << " to run " << run;
        }
        const std::string where = std::string("run ") + std::to_string(run) + " after " + SwitchName(step.Way);
        const DumpedRun& expected = dumped[run];
        // The PDF of the table, printed from the page the switch left shown: its page header names the run, the
        // table it drew holds the run's values.
        if (!pdftotext.isEmpty()) {
            const QString pdf = dir.FilePath(QStringLiteral("run%1-%2.pdf").arg(run).arg(++pdfs));
            bool rendered = false;
            ScopedScriptedPrintDialogs dialogs([&](ScriptedPrintDialog& dialog) {
                dialog.Script = [&](ScriptedPrintDialog& d) {
                    const TPrintObjSettings& kinds = *d.Args.Kinds;
                    d.Items.clear();
                    d.AddPrintObject(kinds[pkTableView].get(), QString(), -1, -1, -1, -1, -1, nullptr);
                    TZEPPrintJob job(QStringLiteral("Table"), d.Header(), d.Footer());
                    for (int i = 0; i < d.EntryCount(); ++i) {
                        TPrintObj* entry = d.Entry(i);
                        TPrintObjSize size;
                        if (auto* sizeable = dynamic_cast<TSizeablePrintObj*>(entry))
                            sizeable->GetSize(size);
                        entry->OnPrint(&job, false, ptPDF, size, entry->SubIndex);
                    }
                    QString pdfError;
                    rendered = job.RenderPDF(pdf, nullptr, &pdfError);
                };
            });
            w.form->Shell().PrintClick();
            PrintGeneratorFlags() = savedFlags;
            ASSERT_TRUE(rendered) << where;
            const QString text = RunTool(pdftotext, {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
            EXPECT_TRUE(text.contains(QStringLiteral("Test run: %1 (").arg(run))) << where << "\n"
                                                                                  << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Table View"))) << where;
        }
        const TTableViewController* table = w.Table();
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->List(), nullptr) << where;
        Tally printed;
        const int32_t dataItem = table->FixedCount();
        for (const int32_t record : table->GetDataRows()) {
            const TTableWellRow row = GetTableWellRow(table->List(), record);
            const QString well = WellName(RowIndexToLetter(row.Row()), row.Col());
            double value = 0;
            if (expected.Values.contains(well)) {
                const bool number = table->List()->Rows().Number(record, dataItem, value);
                printed.Add(well, number && std::abs(value - expected.Values[well]) < 1e-6,
                    table->List()->GetDisplayText(record, dataItem), expected.Values[well]);
            }
        }
        EXPECT_GT(printed.Compared, 0) << where << " (printed table)";
        EXPECT_EQ(printed.Wrong, 0) << where << " (printed table): " << printed.Text();

        // The exports of the table page.
        w.ShowTablePage();

        // CSV: the header names the run, the values are its.
        QString error;
        const QString csvFile = TableCsvExportFile(*w.Chain(), nullptr, &error);
        ASSERT_FALSE(csvFile.isEmpty()) << error.toStdString();
        QFile::remove(NativePath(csvFile));
        auto* csvButton = w.form->TablePage()->findChild<QPushButton*>(QStringLiteral("ExportCsv"));
        ASSERT_NE(csvButton, nullptr);
        QTest::mouseClick(csvButton, Qt::LeftButton);
        const CsvTable csv = ReadCsv(NativePath(csvFile));
        const QString header = csv.Header.join(QLatin1Char('\n'));
        EXPECT_TRUE(header.contains(QStringLiteral("Test run no.: %1").arg(run))) << where << "\n"
                                                                                  << header.toStdString();
        EXPECT_TRUE(header.contains(QStringLiteral("Test name: ") + expected.TestName)) << where << "\n"
                                                                                        << header.toStdString();
        const Tally csvWells = CompareCsv(csv, expected);
        EXPECT_GT(csvWells.Compared, 0) << where << " (CSV)";
        EXPECT_EQ(csvWells.Wrong, 0) << where << " (CSV): " << csvWells.Text();

        // The workbook: its header block names the run; the table's first data column holds its values.
        KeptBooks kept;
        auto* excel = w.form->TablePage()->findChild<QPushButton*>(QStringLiteral("TExcelExportButton"));
        ASSERT_NE(excel, nullptr);
        QTest::mouseClick(excel, Qt::LeftButton);
        ASSERT_EQ(kept.Books.size(), 1u) << where;
        const Workbook& book = *kept.Books.front();
        ASSERT_GT(book.SheetCount(), 0);
        const int sheet = 0;
        // The table's sheet is the first; find the caption row ("Well\nRow") and the header cells.
        int captionRow = -1;
        QStringList headerTexts;
        for (int r = 0; r < book.RowCount(sheet) && captionRow < 0; ++r) {
            for (const int c : book.CellColumns(sheet, r))
                headerTexts << book.Value(sheet, r, c).toString();
            if (book.Value(sheet, r, 0).toString() == QLatin1String("Well\nRow"))
                captionRow = r;
        }
        ASSERT_GE(captionRow, 0) << where << "\n" << headerTexts.join('|').toStdString();
        const QString bookHeader = headerTexts.join(QLatin1Char('|'));
        EXPECT_TRUE(bookHeader.contains(QString::number(run))) << where << "\n" << bookHeader.toStdString();
        EXPECT_TRUE(bookHeader.contains(expected.TestName)) << where << "\n" << bookHeader.toStdString();
        int dataColumn = 3;
        if (book.Value(sheet, captionRow, 3).toString() == QLatin1String("Group"))
            dataColumn = 4;
        Tally bookWells;
        for (int r = captionRow + 1; r < book.RowCount(sheet); ++r) {
            const QVariant rowLetter = book.Value(sheet, r, 0);
            const QVariant column = book.Value(sheet, r, 1);
            const QVariant value = book.Value(sheet, r, dataColumn);
            if (!rowLetter.isValid() || !column.isValid())
                continue;
            const QString well = WellName(rowLetter.toString(), column.toInt());
            if (expected.Values.contains(well))
                bookWells.Add(well,
                    value.typeId() == QMetaType::Double && std::abs(value.toDouble() - expected.Values[well]) < 1e-6,
                    value.toString(), expected.Values[well]);
        }
        EXPECT_GT(bookWells.Compared, 0) << where << " (workbook)";
        EXPECT_EQ(bookWells.Wrong, 0) << where << " (workbook): " << bookWells.Text();
    }
}

} // namespace open_runs_exports_test

namespace open_runs_exports_test {

// A row whose texts were made for the data item it held before (another run's, or one taken away and put back):
// the next build of the table takes its captions from the item the row holds now, in the header, the legend and
// the CSV file.
TEST(OpenRunsExportEndToEnd, TableCaptionsComeFromTheItemTheRowHoldsNow)
{
    OpenRunsOf w({1});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    w.ShowTablePage();
    const QStringList own = w.TableCaptions();
    ASSERT_EQ(own.size(), 4) << own.join('|').toStdString();
    TRows& rows = *w.Workflow().Rows();
    const int row = rows.GetDisplayOrder(true).front();
    rows.SetTitle(row, QStringLiteral("Blank corrected raw data (485, 520 A/B)"));
    rows.SetCaption(row, QStringLiteral("Blank corrected raw data (485, 520 A/B)"));

    // "Only used wells" off rebuilds the table.
    auto* onlyUsed = w.form->TablePage()->findChild<QCheckBox*>(QStringLiteral("OnlyUsedWells"));
    ASSERT_NE(onlyUsed, nullptr);
    QTest::mouseClick(onlyUsed, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w.TableCaptions(), own);
    QStringList legend;
    for (const TLegendTexts& texts : w.form->PagesRefresh().Legend(TPageIndex::Table).Texts)
        legend << texts.Caption;
    EXPECT_FALSE(legend.join('|').contains(QStringLiteral("corrected"))) << legend.join('|').toStdString();
    QString error;
    const QString file = TableCsvExportFile(*w.Chain(), nullptr, &error);
    ASSERT_FALSE(file.isEmpty()) << error.toStdString();
    QFile::remove(NativePath(file));
    QTest::mouseClick(w.form->TablePage()->findChild<QPushButton*>(QStringLiteral("ExportCsv")), Qt::LeftButton);
    const CsvTable csv = ReadCsv(NativePath(file));
    EXPECT_FALSE(csv.Captions.join('|').contains(QStringLiteral("corrected"))) << csv.Captions.join('|').toStdString();
    EXPECT_GT(CompareCsv(csv, DumpRun(w.program.Root(), 1)).Compared, 0);
}

} // namespace open_runs_exports_test
