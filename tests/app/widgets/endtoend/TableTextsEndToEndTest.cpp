// The table page through the real main window, offscreen, on runs of the generated installation: the plate, the
// table and the CSV file show a value in the same text.
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/TablePage.h"
#include "core/GlobalPaths.h"
#include "core/StringUtils.h"
#include "tests/app/widgets/MainWindowOnRun.h"
#include "views/plate/PlateViewController.h"
#include "views/plate/WellViewController.h"
#include "views/table/TableViewController.h"
#include "views/table/TableViewList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>

#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

struct TextsWindow : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    TTableViewController* Table() const { return dynamic_cast<TTableViewController*>(form->GetTableViewController()); }
    void ShowPage(int page)
    {
        form->WorkingPages()->setCurrentIndex(page);
        QApplication::processEvents();
    }
    // The plate's texts of the well's lines in the cycle.
    QStringList PlateTexts(int row, int col, int cycle) const
    {
        auto* plate = dynamic_cast<TPlateViewController*>(form->GetPlateViewController());
        bool deactivated = false;
        QStringList texts;
        plate->WellView()->GetWellTexts(col, row, deactivated, &form->Controller().Rows(), cycle, texts);
        return texts;
    }
    // The table's texts of the well's data columns.
    QStringList TableRow(int row, int col) const
    {
        QStringList texts;
        const TTableViewController* table = Table();
        for (const int32_t record : table->GetDataRows()) {
            const TTableWellRow well = GetTableWellRow(table->List(), record);
            if (well.Row() != row || well.Col() != col)
                continue;
            for (const TTableViewColumn& column : table->Columns())
                if (column.Visible && !column.WellColumn)
                    texts << table->List()->GetDisplayText(record, column.Header.DataIndex);
        }
        return texts;
    }
    void Apply() { QTest::mouseClick(Find<QPushButton>("BApply"), Qt::LeftButton); }
    void Tick(QAbstractButton* box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
    // A click on the run's node in the tree makes it the current run.
    bool SwitchTo(int32_t testRunNo)
    {
        const int32_t chain = form->Controller().Lifecycle().FindOpenChain(testRunNo);
        return ClickNode(Workflow().GetDataSource()->GetTestRunNode(chain))
            && QTest::qWaitFor([&] { return Chain() && Chain()->GetChainID() == chain; }, 5000);
    }
    // A blank correction of the raw data through the calculation dialog; its node clicked, so the views show it.
    TEvaluationProcess* BlankCorrection()
    {
        if (!Open(Raw(), CalcCommand::Corrections))
            return nullptr;
        auto* blank = Find<QCheckBox>("CBBlankCorr");
        if (!blank || !blank->isEnabled())
            return nullptr;
        Tick(blank);
        Apply();
        TEvaluationProcess* correction = LastOf(tpCorrections);
        if (!correction || !CloseDialog() || !Click(correction))
            return nullptr;
        return correction;
    }
    // "Export CSV..." clicked on the table page: per well ("A12") the fields after the well columns.
    std::map<QString, QStringList> ExportedCsv()
    {
        std::map<QString, QStringList> wells;
        QString error;
        const QString file = NativePath(TableCsvExportFile(*Chain(), nullptr, &error));
        QFile::remove(file);
        QTest::mouseClick(form->TablePage()->findChild<QPushButton*>(QStringLiteral("ExportCsv")), Qt::LeftButton);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return wells;
        const QString separator = CsvSeparator;
        int fixed = -1;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"))) {
            QStringList fields = line.split(separator);
            if (fixed < 0) {
                if (line.startsWith(QLatin1String("Well Row")))
                    fixed = fields.contains(QStringLiteral("Group")) ? 4 : 3;
                continue;
            }
            if (fields.size() <= fixed)
                continue;
            const QString well = fields[0] + fields[1];
            fields.removeLast(); // after the closing separator
            wells[well] = fields.mid(fixed);
        }
        return wells;
    }
};

} // namespace

// A blank-corrected value reads alike on the plate, in the table and in the CSV file: in the absorbance format the
// corrections show raw data in (run 3's A12 "978.238", not "978"; run 2's values "0.966", "-0.635", not
// "966E-3" beside "2"), with two runs open.
TEST(TableTextsEndToEnd, PlateTableAndCsvShowABlankCorrectedValueAlike)
{
    TextsWindow w({2, 3});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    const struct {
        int32_t run;
        QStringList a12;
    } runs[] = {{3, {"978.238", "-1144.612"}}, {2, {"0.966", "-0.635"}}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.run);
        ASSERT_TRUE(w.SwitchTo(run.run));
        ASSERT_NE(w.BlankCorrection(), nullptr) << w.LastBox();
        w.ShowPage(TPageIndex::Table);
        ASSERT_EQ(w.TableRow(1, 12), run.a12);
        const int cycle = std::max(w.form->TablePage()->CycleBox()->currentIndex(), 0);
        const std::map<QString, QStringList> csv = w.ExportedCsv();
        ASSERT_FALSE(csv.empty()) << w.LastBox();
        EXPECT_EQ(w.LastBox().rfind("Table exported to ", 0), 0u) << w.LastBox();
        int compared = 0;
        for (const auto& [well, fields] : csv) {
            const int row = LetterToRowIndex(well.left(1));
            const int col = well.mid(1).toInt();
            const QStringList table = w.TableRow(row, col);
            EXPECT_EQ(fields, table) << well.toStdString() << ": CSV and table";
            EXPECT_EQ(w.PlateTexts(row, col, cycle), table) << well.toStdString() << ": plate and table";
            compared += int(table.size());
        }
        EXPECT_GE(compared, 2 * 4) << "the wells with values";
    }
}
