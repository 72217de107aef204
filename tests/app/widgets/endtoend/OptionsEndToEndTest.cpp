// The option dialogs in the real main window on run 2 of the generated installation, offscreen: what the user sets
// in "File Export Settings" and "Excel Export Settings" shapes the table's CSV file and the plate's workbook (read
// back by python3-openpyxl), and the printer's margins and header come back in a window started again over the
// same installation.
#include "app/mainwindow/commands/CommandLayout.h"
#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/settings/ProgramOptions.h"
#include "core/settings/SettingsManager.h"
#include "data/WorkflowServices.h"
#include "output/HeaderFooter.h"
#include "output/KivoPrintGenerator.h"
#include "output/PageSetup.h"
#include "settings/SettingsContracts.h"
#include "settings/widgets/OptionsDialogs.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/TempDir.h"
#include "tools/harness/XlsxReadBack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace kivo;
using namespace kivo::test;

namespace {

// Triggers the command; the script drives its dialog, then Close is clicked.
template <class Form> bool withDialog(MainWindowOnRun& f, const char* command, const std::function<void(Form&)>& script)
{
    bool triggered = false;
    return MainWindowOnRun::DriveDialog<Form>([&] { triggered = f.Trigger(command); }, script) && triggered;
}

// Puts the export options back as a fresh program has them.
struct ExportOptionsKept {
    ~ExportOptionsKept()
    {
        ExportNamePattern = Pattern;
        ExportNameList = Names;
        CsvSeparator = Separator;
        CsvOverwriteWithoutAsking = Overwrite;
        SetProgramOptions(Options);
        PageSetup() = Page;
    }
    QString Pattern = ExportNamePattern;
    std::optional<QStringList> Names = ExportNameList;
    QString Separator = CsvSeparator;
    bool Overwrite = CsvOverwriteWithoutAsking;
    TProgramOptions Options = GetProgramOptions();
    TPageSetup Page = PageSetup();
};

} // namespace

// ";", the pattern "<ID1>_x" and overwrite set in the dialog: the table's CSV export writes that file with ";"
// fields, and again without asking.
TEST(OptionsEndToEnd, CsvExportOfRun2FollowsTheFileExportSettings)
{
    ExportOptionsKept kept;
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    CsvSeparator = QStringLiteral("\t");
    CsvOverwriteWithoutAsking = false;
    const QString pattern = GetExportNameTag(3) + QStringLiteral("_x");
    ASSERT_EQ(pattern, QStringLiteral("<ID1>_x"));

    ASSERT_TRUE(withDialog<TCSVSettingsDialog>(f, ShellCommand::FileExportSettings, [&](TCSVSettingsDialog& d) {
        d.CBSep->setFocus();
        d.CBSep->lineEdit()->selectAll();
        QTest::keyClicks(d.CBSep->lineEdit(), QStringLiteral(";"));
        QTest::keyClick(d.CBSep->lineEdit(), Qt::Key_Tab);
        d.CBFileName->setFocus();
        d.CBFileName->lineEdit()->selectAll();
        QTest::keyClicks(d.CBFileName->lineEdit(), pattern);
        d.CBoverwrite->setFocus();
        QTest::keyClick(d.CBoverwrite, Qt::Key_Space);
    }));
    EXPECT_EQ(CsvSeparator, QStringLiteral(";"));
    EXPECT_EQ(ExportNamePattern, pattern);
    EXPECT_TRUE(CsvOverwriteWithoutAsking);
    ASSERT_TRUE(ExportNameList);
    EXPECT_TRUE(ExportNameList->contains(pattern)) << "a new pattern is kept in the list";

    // The run's first identifier followed by "_x".
    const QString built = f.Chain()->BuildExportFileName(pattern) + QLatin1Char('.') + ExportFormat;
    const QString expected = built.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    ASSERT_TRUE(expected.endsWith(QStringLiteral("_x.") + ExportFormat)) << built.toStdString();
    ASSERT_GT(expected.size(), 6) << built.toStdString();
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    auto* csv = f.form->TablePage()->findChild<QPushButton*>(QStringLiteral("ExportCsv"));
    ASSERT_NE(csv, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        f.program.Boxes.Clear();
        csv->click();
        ASSERT_EQ(f.program.Boxes.Count(), 1) << f.LastBox();
        const QString text = f.program.Boxes.Last().Text;
        ASSERT_TRUE(text.startsWith(QStringLiteral("Table exported to "))) << text.toStdString();
        const QString file = text.mid(18).chopped(1);
        EXPECT_TRUE(file.endsWith(QLatin1Char('\\') + expected, Qt::CaseInsensitive)
            || file.endsWith(QLatin1Char('/') + expected, Qt::CaseInsensitive))
            << file.toStdString() << " for " << expected.toStdString();
        QFile written(NativePath(file));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << NativePath(file).toStdString();
        const QString content = QString::fromLatin1(written.readAll());
        EXPECT_FALSE(content.contains(QLatin1Char('\t'))) << "the separator before the dialog";
        int fielded = 0;
        for (const QString& line : content.split(QRegularExpression(QStringLiteral("\r?\n"))))
            if (line.split(QLatin1Char(';')).size() >= 3)
                ++fielded;
        EXPECT_GE(fielded, 8) << content.left(400).toStdString();
    }
}

// "below data" in the Excel dialog: the plate's workbook of run 2 has its header block below the data.
TEST(OptionsEndToEnd, PlateWorkbookOfRun2HasTheHeaderBelowTheData)
{
    ExportOptionsKept kept;
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(withDialog<TExcelSettingsDialog>(f, ShellCommand::ExcelExportSettings, [](TExcelSettingsDialog& d) {
        if (!d.CBAddHeader->isChecked())
            QTest::mouseClick(d.CBAddHeader, Qt::LeftButton);
        d.CBHeaderPos->setFocus();
        QTest::keyClick(d.CBHeaderPos, Qt::Key_Down);
        EXPECT_EQ(d.CBHeaderPos->currentText(), QStringLiteral("below data"));
    }));
    EXPECT_EQ(GetProgramOptions().ExcelExportHeaderPos, 2);

    KeptBooks books;
    ASSERT_TRUE(f.Click(f.Raw()));
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Plate));
    QApplication::processEvents();
    f.program.Boxes.Clear();
    f.program.Boxes.EnqueueButton(1); // the current cycle
    auto* excel = f.form->PlatePage()->findChild<QPushButton*>(QStringLiteral("MExcelExportButton"));
    ASSERT_NE(excel, nullptr);
    excel->click();
    ASSERT_EQ(books.Books.size(), 1u) << f.LastBox();
    TempDir dir;
    ReadBook book;
    if (!ReadBackWorkbook(*books.Books[0], dir.FilePath(QStringLiteral("plate.xlsx")), book)) {
        if (!book.Skipped.isEmpty())
            GTEST_SKIP() << book.Skipped.toStdString();
        FAIL();
    }
    ASSERT_EQ(book.Sheets.size(), 1u);
    const ReadBook::Sheet& sheet = book.Sheets[0];
    // The row letters of the data first, then the header's test-run name.
    int rowA = -1;
    int name = -1;
    for (int r = 0; r < 400; ++r)
        for (int c = 0; c < 30; ++c) {
            const QString text = sheet.Text(r, c);
            if (rowA < 0 && text == QStringLiteral("A"))
                rowA = r;
            if (name < 0 && text.startsWith(QStringLiteral("Test Name:")))
                name = r;
        }
    ASSERT_GE(rowA, 0);
    ASSERT_GE(name, 0) << "no header block";
    EXPECT_GT(name, rowA) << "the header block lies below the data";
}

// Margins set and a header row added, the window closed as at the program's end: a window started again over the
// same installation shows them.
TEST(OptionsEndToEnd, MarginsAndHeaderComeBackAfterARestart)
{
    ExportOptionsKept kept;
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    // The groups the window registers when the starter first shows it.
    IKivoFormSettings* settings = GetKivoFormSettings();
    ASSERT_NE(settings, nullptr);
    settings->RegisterWindowSettings();
    settings->RegisterUserSettings();
    auto* printer = dynamic_cast<TKivoPrinter*>(&f.form->PrintRun());
    ASSERT_NE(printer, nullptr);
    // The header as the header/footer dialog leaves it: the default one with a row added.
    if (!printer->Header())
        printer->SetHeader(printer->CreateDefaultHeader());
    ASSERT_NE(printer->Header(), nullptr);
    const int rows = printer->Header()->RowCount();
    printer->Header()->AddRow();
    QString header;
    printer->SaveHeaderFooter(true, header);
    ASSERT_FALSE(header.isEmpty());
    PageSetup().LeftMargin = 3.5;
    PageSetup().TopMargin = 2.25;

    // The end of the program saves both scopes; the next start opens them for the same users.
    const TUserScopeIds scopes = OpenUserScopeIds();
    ASSERT_FALSE(scopes[stWinUser].ID1.isEmpty());
    ASSERT_EQ(scopes[stZEPUser].ID1, QStringLiteral("Operator1"));
    EXPECT_TRUE(f.form->close());
    f.form.reset();
    ProgramClosing = false;
    PageSetup() = TPageSetup();
    RecreateSettingsManager(scopes);

    f.form = std::make_unique<TKivoMainWindow>();
    f.form->resize(1280, 900);
    f.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    f.form->FirstShow();
    EXPECT_TRUE(QTest::qWaitFor([] { return PageSetup().LeftMargin == 3.5; }, 5000));
    EXPECT_EQ(PageSetup().TopMargin, 2.25);
    auto* again = dynamic_cast<TKivoPrinter*>(f.form->MadePrintRun());
    ASSERT_NE(again, nullptr) << "the stored header makes the print generator";
    ASSERT_NE(again->Header(), nullptr);
    EXPECT_EQ(again->Header()->RowCount(), rows + 1);
    QString restored;
    again->SaveHeaderFooter(true, restored);
    EXPECT_EQ(restored, header);
}
