// The fit results window over run 1 of the generated installation ("ABS Standard") with a 4-parameter standards
// fit: ECx values added and deleted through the keyboard and the delete buttons, refused entries, and the workbook
// export read back by python3-openpyxl (skipped visibly without it).
#include "charts/widgets/FitResWindow.h"

#include "core/ProgramServices.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "output/excel/WorkbookSink.h"
#include "platform/FileFailureHook.h"
#include "tests/data/DalFixture.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kivo;
using namespace kivo::test;

namespace {

// The rows the main window hands over: one per channel, wavelength and group with results.
TGuiFitResArray ResultsOf(const TFitCalcProcess& process)
{
    // The inner loop's g is both the index into the record's groups and the group number passed to
    // GetFitResult, so skipped groups leave a gap in the numbers and later ones are not
    // renumbered.
    TGuiFitResArray results;
    for (const TResultRecChrom& record : process.GroupResults())
        for (int g = 0; g < int(record.groups.size()); ++g) {
            // A group without a result gets no row at all. An array that ends up empty makes
            // AddFitPage build no page, which is why the first test asserts that it is not empty.
            if (!record.groups[size_t(g)].hasResult)
                continue;
            TGuiFitResults r;
            // Table, Formula and GroupName are filled by reference. Table is a plain pointer that
            // nothing here deletes, so the rows are meant for use while the process lives.
            process.GetFitResult(record.channel, record.chromatic, g, r.Table, r.Formula, r.GroupName);
            r.Channel = record.channel;
            r.ChromaticNo = record.chromatic;
            // The main window could show another text here, but these rows give the wavelength's
            // number as its text too.
            r.ChromaticText = record.chromatic;
            results.push_back(r);
        }
    return results;
}

// Keeps the workbooks the exports hand over while it lives.
class KeptBooks : public IWorkbookSink {
public:
    // Ownership moves into Books and the suggested name is ignored, so an export under this sink
    // leaves no file behind and the test can read the workbook directly from memory.
    void TakeWorkbook(std::unique_ptr<Workbook> workbook, const QString&) override
    {
        Books.push_back(std::move(workbook));
    }
    std::vector<std::unique_ptr<Workbook>> Books;

private:
    // Declared after Books on purpose: members are destroyed in reverse order, so the sink is
    // uninstalled before the kept workbooks are freed.
    TScopedInstall<IWorkbookSink> m_install {WorkbookSinkInstance(), this};
};

QString cellText(const Workbook& book, int sheet, int row, int col)
{
    const QVariant v = book.Value(sheet, row, col);
    return v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
}

// The value beside the first cell of that text on the sheet; NaN when there is none.
double valueBeside(const Workbook& book, int sheet, const QString& text)
{
    // Rows are searched from the top and the first match wins, so with several groups on a sheet
    // this reads the first one's value. A neighbour that is not a number reads as 0, while a
    // missing text gives NaN, which equals nothing and so fails a comparison.
    for (int r = 0; r < book.RowCount(sheet); ++r)
        for (int c : book.CellColumns(sheet, r))
            if (book.Value(sheet, r, c).toString() == text)
                return book.Value(sheet, r, c + 1).toDouble();
    return NAN;
}

class FitResultsOnRunOne : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramState().CurrentMeasType = MESSID_ABSORP;
        manager.NewChain();
        int32_t id = -1;
        manager.CreateRawDataProcess(1, id);
        chain = manager.GetChain(-1);
        // The tests dereference the chain and its root without asking again. A fatal failure in
        // SetUp keeps the test body from running, so these two checks protect all of them.
        ASSERT_NE(chain, nullptr);
        ASSERT_NE(RootOf(*chain), nullptr);
    }
    // The measurement type is program-wide state and would otherwise leak into the next test.
    // TearDown runs before the fixture's members are destroyed.
    void TearDown() override { ResetProgramState(); }

    TStandardsCalcProcess* AddFourParameterFit()
    {
        // The fit hangs directly below the chain's root process. Calling this twice gives two
        // separate fits with the same settings, which the workbook test relies on.
        TStdCalcObj settings;
        settings.SetFitTypeClass(TFitTypeClass(ftDoseResp, GetFitTypeName(ftDoseResp), GetFitTypeName(ftDoseResp)));
        return AddProcess<TStandardsCalcProcess>(*chain, RootOf(*chain)->GetID(), settings);
    }

    // The page's grids: every row name.
    static QStringList rowNames(const TAdvStringGrid& grid)
    {
        QStringList names;
        for (int r = 0; r < grid.rowCount(); ++r)
            names << grid.Cell(0, r);
        return names;
    }
    // Gives -1 when no row has exactly this name, and the first row when several do. Callers look
    // rows up by name because adding or deleting a value may shift them.
    static int rowOf(const TAdvStringGrid& grid, const QString& name) { return int(rowNames(grid).indexOf(name)); }

    // The order matters: the manager is built after the run access and destroyed before it. The
    // chain pointer is borrowed and is not deleted by the fixture.
    GeneratedRunAccess access;
    ScopedProcessManager manager;
    TProcessChain* chain = nullptr;
};

} // namespace

TEST_F(FitResultsOnRunOne, ECxValuesAreAddedAndDeletedOnEveryGridAndInTheFitSettings)
{
    TStandardsCalcProcess* fit = AddFourParameterFit();
    const TGuiFitResArray results = ResultsOf(*fit);
    ASSERT_FALSE(results.empty());
    ASSERT_NE(results[0].Table, nullptr) << "the 4-parameter fit of run 1";

    TFitResultsChartsFactory factory;
    // The factory returns the interface, and the cast reaches the widgets and pages that the test
    // drives.
    auto* form = dynamic_cast<TFitResWindow*>(factory.GetFitResultsWindow(TFitResultsKind::Standards, {}, nullptr));
    ASSERT_NE(form, nullptr);
    form->AddFitPage(fit->GetID(), fit->GetFitName(), true, results);
    form->Show();
    // Without an active window QApplication::focusWidget() can be null, and the key clicks below
    // would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    TFitPage* page = form->FindPage(fit->GetID());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->ECEntry, nullptr);
    EXPECT_EQ(page->ApplyButton->objectName(), QStringLiteral("fpFBECxApply%1").arg(fit->GetID()));

    // The keyboard reaches the entry from the Close button, then Apply.
    form->BClose->setFocus();
    // The key goes to whichever widget has the focus at that moment. The limit of ten turns a
    // broken tab order into a failed assertion below instead of an endless loop.
    for (int i = 0; i < 10 && QApplication::focusWidget() != page->ECEntry; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), page->ECEntry);
    // With the old text selected the typed digits replace it. Otherwise they would join it, so
    // that 20 and 30 could become one longer number.
    page->ECEntry->selectAll();
    QTest::keyClicks(page->ECEntry, "30");
    QTest::keyClick(page->ECEntry, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), page->ApplyButton);
    // Space presses the focused button, so the value is applied without the mouse.
    QTest::keyClick(page->ApplyButton, Qt::Key_Space);

    for (TAdvStringGrid* grid : page->Grids) {
        const int ec30 = rowOf(*grid, "EC30");
        const int ec50 = rowOf(*grid, "EC50");
        ASSERT_GE(ec30, 0) << rowNames(*grid).join(", ").toStdString();
        ASSERT_GE(ec50, 0);
        // The object in the name column is the delete button. EC30 was added by the user and has
        // one, while EC50 has none and so cannot be deleted from the grid.
        EXPECT_NE(grid->CellObject(0, ec30), nullptr);
        EXPECT_EQ(grid->CellObject(0, ec50), nullptr);
    }
    // The settings are read afresh on each call, so the same lambda serves before and after the
    // deletion.
    const auto holds = [&](int percent) {
        const TIArray& v = fit->Settings().ECxValues;
        return std::find(v.begin(), v.end(), percent) != v.end();
    };
    EXPECT_TRUE(holds(30));

    // Deleting EC30 on the first grid removes it everywhere.
    TAdvStringGrid* first = page->Grids[0];
    auto* button = qobject_cast<QAbstractButton*>(first->CellObject(0, rowOf(*first, "EC30")));
    ASSERT_NE(button, nullptr);
    button->click();
    // Objects released with deleteLater wait for an event loop, which the test does not run at
    // this point. Delivering those events here completes the deletion before the grids are read
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (TAdvStringGrid* grid : page->Grids)
        EXPECT_EQ(rowOf(*grid, "EC30"), -1);
    EXPECT_FALSE(holds(30));
    // Either EC50 is still listed or the list is empty. A list that kept other values but lost 50
    // would fail.
    EXPECT_TRUE(holds(50) || fit->Settings().ECxValues.empty());

    // Refused entries change nothing.
    const int rows = page->Grids[0]->rowCount();
    const TIArray before = fit->Settings().ECxValues;
    // 0 and 100 are the ends of the percent range and both are refused, as is a value that is not
    // whole. Each text is tried with Return and again with Apply, so neither way gets past the
    // check.
    for (const char* text : {"0", "100", "2.5"}) {
        SCOPED_TRACE(text);
        page->ECEntry->setFocus();
        page->ECEntry->selectAll();
        QTest::keyClicks(page->ECEntry, text);
        QTest::keyClick(page->ECEntry, Qt::Key_Return);
        EXPECT_FALSE(page->ECEntry->IsValid());
        page->ApplyButton->click();
        EXPECT_EQ(page->Grids[0]->rowCount(), rows);
        EXPECT_EQ(fit->Settings().ECxValues, before);
    }
    // The window is closed while the fit that supplied its tables still exists, since the
    // fixture's manager outlives the test body.
    factory.CloseFitResultWindows();
}

TEST_F(FitResultsOnRunOne, ASignedRunKeepsItsECxValues)
{
    TStandardsCalcProcess* fit = AddFourParameterFit();
    TFitResultsChartsFactory factory;
    auto* form = dynamic_cast<TFitResWindow*>(factory.GetFitResultsWindow(TFitResultsKind::Standards, {}, nullptr));
    ASSERT_NE(form, nullptr);
    form->AddFitPage(fit->GetID(), fit->GetFitName(), true, ResultsOf(*fit));
    TFitPage* page = form->FindPage(fit->GetID());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->ECEntry, nullptr);
    page->ECEntry->SetValue(30);
    // The window is never shown in this test. click() works on a hidden button as long as it is
    // enabled.
    page->ApplyButton->click();
    TAdvStringGrid* first = page->Grids[0];
    ASSERT_GE(rowOf(*first, "EC30"), 0);
    // This button is fetched before the run is signed, so the later click comes from a control
    // built while deleting was still allowed.
    auto* remove30 = qobject_cast<QAbstractButton*>(first->CellObject(0, rowOf(*first, "EC30")));
    ASSERT_NE(remove30, nullptr);
    const TIArray before = fit->Settings().ECxValues;

    // Signed while the window shows the page, and signed when the page is built again.
    chain->MarkSigned();
    // Both controls date from before the signature, so the refusal has to come at the time of the
    // click and not just from how the page was built.
    page->ECEntry->SetValue(40);
    page->ApplyButton->click();
    remove30->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The lambda captures by reference and walks page->Grids anew, so it also checks the grids
    // that the second AddFitPage builds.
    const auto unchanged = [&] {
        EXPECT_EQ(fit->Settings().ECxValues, before);
        for (TAdvStringGrid* grid : page->Grids) {
            EXPECT_GE(rowOf(*grid, "EC30"), 0);
            EXPECT_EQ(rowOf(*grid, "EC40"), -1);
        }
    };
    unchanged();
    form->AddFitPage(fit->GetID(), fit->GetFitName(), true, ResultsOf(*fit));
    // The rebuilt page keeps its entry box but disables it, and the EC30 row stays without its
    // delete button.
    EXPECT_FALSE(page->ECBox->isEnabled());
    for (TAdvStringGrid* grid : page->Grids)
        EXPECT_EQ(grid->CellObject(0, rowOf(*grid, "EC30")), nullptr);
    // The same refusal one level below the window: the functions take the process ID, one with the
    // percent and the other with the row name, and report false for a signed run.
    EXPECT_FALSE(AddProcessECValue(fit->GetID(), 40));
    EXPECT_FALSE(RemoveProcessECValue(fit->GetID(), QStringLiteral("EC30")));
    unchanged();
    factory.CloseFitResultWindows();
}

TEST_F(FitResultsOnRunOne, TheWorkbookHoldsASheetPerFitWithTheHeaderFirst)
{
    TStandardsCalcProcess* first = AddFourParameterFit();
    // The second fit gets no page in the window, yet two sheets are expected below.
    AddFourParameterFit();
    TFitResWindow form(TFitResultsKind::Standards, {}, nullptr);
    form.AddFitPage(first->GetID(), first->GetFitName(), true, ResultsOf(*first));
    // The callback supplies the header and its result decides whether the export goes on.
    form.SetOnGetHeaderInfo([](std::unique_ptr<THeaderInfo>& header) {
        header = std::make_unique<THeaderInfo>();
        header->TestName = "ABS Standard";
        header->TestRunNo = 1;
        return true;
    });
    KeptBooks kept;
    form.BExcelExportButton->click();
    ASSERT_EQ(kept.Books.size(), 1u);
    const Workbook& book = *kept.Books[0];
    const QString name = first->GetFitName();
    ASSERT_EQ(book.SheetCount(), 2);
    // Both fits carry the same name, so the number in brackets keeps the sheet names apart.
    EXPECT_EQ(book.SheetName(0), name + " (1)");
    EXPECT_EQ(book.SheetName(1), name + " (2)");
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(cellText(book, s, 0, 0), cellText(book, 0, 0, 0)) << "the header block in the first row";
    // Needed beside the loop above, because two empty cells would compare equal as well.
    EXPECT_FALSE(cellText(book, 0, 0, 0).isEmpty());
    IFitParameterTable* table = nullptr;
    QString equation, group;
    // Group 0 of channel A at wavelength 1 matches what valueBeside finds first on the first
    // sheet.
    first->GetFitResult("A", "1", 0, table, equation, group);
    ASSERT_NE(table, nullptr);
    const double ec50 = table->GetValueByName("EC50");
    EXPECT_DOUBLE_EQ(valueBeside(book, 0, "EC50"), ec50);

    // Without a header nothing is exported.
    form.SetOnGetHeaderInfo([](std::unique_ptr<THeaderInfo>&) { return false; });
    form.BExcelExportButton->click();
    EXPECT_EQ(kept.Books.size(), 1u);

    // Another reader sees the same.
    TempDir dir;
    const QString file = dir.FilePath("fits.xlsx");
    QString error;
    ASSERT_TRUE(book.Save(file, &error)) << error.toStdString();
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "SKIPPED: /usr/bin/python3 is missing";
    // Exit code 77 tells a missing module from a real failure. openpyxl counts rows and columns
    // from 1, so its cell (1, 1) is cell (0, 0) here, and the first EC50 is taken as in
    // valueBeside.
    const char* script = R"(
import json, sys
try:
    import openpyxl
except ImportError:
    print("python3-openpyxl is missing"); sys.exit(77)
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "a1": [ws.cell(1, 1).value for ws in wb.worksheets], "ec50": None}
for row in wb.worksheets[0].iter_rows():
    for c in row:
        if c.value == "EC50" and out["ec50"] is None:
            out["ec50"] = wb.worksheets[0].cell(c.row, c.column + 1).value
print(json.dumps(out))
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, file});
    ASSERT_TRUE(python.waitForFinished(60000));
    const QString output = QString::fromUtf8(python.readAllStandardOutput());
    // Asked before the check for exit code 0, so that a missing module skips the test instead of
    // failing it. The checks made in memory have already run by then.
    if (python.exitCode() == 77)
        GTEST_SKIP() << "SKIPPED: " << output.toStdString();
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject read = QJsonDocument::fromJson(output.toUtf8()).object();
    EXPECT_EQ(read["sheets"].toArray(), (QJsonArray {name + " (1)", name + " (2)"}));
    EXPECT_EQ(read["a1"].toArray()[0].toString(), cellText(book, 0, 0, 0));
    EXPECT_EQ(read["a1"].toArray()[1].toString(), cellText(book, 0, 0, 0));
    EXPECT_DOUBLE_EQ(read["ec50"].toDouble(), ec50);
}

TEST_F(FitResultsOnRunOne, AFailedSaveKeepsTheOldWorkbook)
{
    TStandardsCalcProcess* fit = AddFourParameterFit();
    TFitResWindow form(TFitResultsKind::Standards, {}, nullptr);
    form.AddFitPage(fit->GetID(), fit->GetFitName(), true, ResultsOf(*fit));
    form.SetOnGetHeaderInfo([](std::unique_ptr<THeaderInfo>& header) {
        header = std::make_unique<THeaderInfo>();
        header->TestName = "ABS Standard";
        return true;
    });
    TFileWorkbookSink sink;
    // Installed after the sink is made, and therefore removed before the sink is destroyed.
    TScopedInstall<IWorkbookSink> install {WorkbookSinkInstance(), &sink};
    QStringList opened;
    // Paths are recorded and nothing is opened on the desktop.
    SetDesktopOpener([&](const QString& path, QString*) {
        opened << path;
        return true;
    });
    ScopedScriptedFileDialogs dialogs;
    TempDir dir;
    const QString path = dir.WriteFile(QStringLiteral("kept.xlsx"), "the old workbook");
    const int boxes = access.Boxes().Count();
    {
        // The block limits the failure to this one export. fired() proves that the save got as far
        // as the rename; without it the old content would also survive an export that never
        // started.
        ScopedFileFailure failure(FileCall::Rename, 1);
        dialogs.EnqueueFile(path);
        form.BExcelExportButton->click();
        EXPECT_TRUE(failure.fired());
    }
    // The opener holds a reference to the local list, so it is taken back before the assertion
    // below can leave the test early.
    SetDesktopOpener({});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "the old workbook");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(access.Boxes().Count(), boxes + 1); // the failure was told
}
