// The print pages dialog offscreen, through its real widgets: destinations and the main button, add rows and
// counters, comments, the preview and its window, the keyboard, and the output to PDF, HTML and a printer with
// scripted save dialogs, a recording desktop opener and a failing file layer.

#include "output/widgets/KivoPrintDialog.h"
#include "core/ProgramServices.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/widgets/GuiRegistry.h"
#include "output/PageSetup.h"
#include "output/widgets/HeaderFooterDialog.h"
#include "output/widgets/PrintWindows.h"
#include "output/widgets/QtPrinterDevice.h"
#include "platform/FileFailureHook.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace kivo {
namespace {

using namespace kivo::test;

// A part of 40 % of the printable height with the entry's title written on it.
int DrawPart(TZEPPrinter* printer, bool closePage, int target, const QString& title)
{
    int width = 0, height = 0;
    printer->GetPrintableAreaSize(target, width, height);
    const int used = std::max(1, height * 2 / 5);
    std::unique_ptr<TZEPBitmap> part = CreatePrintPartBitmap(printer, used, target);
    if (!part)
        return prNothingToPrint;
    {
        QPainter p(part.get());
        p.fillRect(QRect(10, 10, width / 2, used / 2), QColor(0, 0xE0, 0x40));
        QFont f = p.font();
        f.setPixelSize(std::max(8, used / 10));
        p.setFont(f);
        p.drawText(QRect(10, used / 2 + 20, width - 20, used / 2 - 30), Qt::AlignLeft, title);
    }
    int position = 0, page = 0;
    return printer->AddPrintPart(std::move(part), title, position, page, 1, closePage, used);
}

// The kinds of a run without charts: the four always-available ones and "Comment"; each routine draws a part.
struct Kinds {
    TPrintObjSettings All;
    Kinds()
    {
        const char* names[] = {"Microplate View", "Table View", "Protocol Information", "21 CFR Part 11",
            "Hidden Parameters", "Signal Curve(s)", "Spectrum Curve(s)", "Standard Curve(s)", "Enzyme Kinentic(s)",
            "Std. Fit Result(s)", "Enzyme Kin. Result(s)", "Comment"};
        for (int i = 0; i < PrintObjKindCount; ++i) {
            const bool available = i == pkMicroplateView || i == pkTableView || i == pkProtocol
                || i == pkHiddenParameters || i == pkComment;
            auto kind = std::make_unique<TPrintObjSetting>(
                i, QString::fromLatin1(names[i]), available, true, i == pkMicroplateView, false);
            if (i == pkProtocol || i == pkHiddenParameters)
                kind->MaxCount = 1;
            const QString title = kind->Name;
            if (i != pkComment)
                kind->OnPrint = [title](TZEPPrinter* printer, bool closePage, int target, TPrintObjSize&, int32_t) {
                    return DrawPart(printer, closePage, target, title);
                };
            All.push_back(std::move(kind));
        }
    }
    TPrintObjSetting* operator[](int i) const { return All[size_t(i)].get(); }
};

class KivoPrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedFlags = PrintGeneratorFlags();
        ReadPrinterPhysicalArea();
        SetDesktopOpener([this](const QString& path, QString*) {
            Opened << path;
            return true;
        });
    }
    void TearDown() override
    {
        SetDesktopOpener({});
        PrintGeneratorFlags() = m_savedFlags;
    }
    std::unique_ptr<TKivoPrintDialog> Open()
    {
        TPrintDialogArgs args;
        args.Kinds = &kinds.All;
        args.OfferRowTables = true;
        auto dialog = std::make_unique<TKivoPrintDialog>(args);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }
    template <class T> static T* Child(QWidget* parent, const char* name)
    {
        T* child = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // The main button pressed once for each destination: a PDF file of that name, an HTML file, the first printer.
    // check runs after each press with the box count before it; the dialog stays open.
    static void PressForEveryDestination(TKivoPrintDialog& dialog, ScriptedFileDialogHandler& files,
        const ScriptedMessageBoxHandler& boxes, const TempDir& dir, const QString& pdf,
        const std::function<void(int boxesBefore)>& check)
    {
        const struct {
            const char* Destination;
            int Index;
            QString File;
        } cases[] = {{"PDF", dialog.PDFDestinationIndex(), pdf},
            {"HTML", dialog.HTMLDestinationIndex(), QStringLiteral("report")}, {"printer", 0, QString()}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Destination);
            dialog.SetDestination(c.Index);
            if (!c.File.isEmpty())
                files.EnqueueFile(dir.FilePath(c.File));
            const int before = boxes.Count();
            QTest::mouseClick(dialog.MainButton(), Qt::LeftButton);
            check(before);
            EXPECT_TRUE(dialog.isVisible());
        }
    }

    ScopedPageSetup pageSetup;
    FakePrinterDevice device {300};
    TScopedGuiSlot<IPrinterDevice> installed {Gui().PrinterDevice, &device};
    Kinds kinds;
    QStringList Opened;
    TPrintGeneratorFlags m_savedFlags;
};

TEST_F(KivoPrintDialogTest, TheDestinationNamesTheMainButton)
{
    auto dialog = Open();
    QComboBox* destinations = dialog->DestinationList();
    ASSERT_EQ(destinations->count(), 3);
    EXPECT_EQ(destinations->itemText(0), QStringLiteral("Fake printer"));
    EXPECT_EQ(dialog->PDFDestinationIndex(), 1);
    EXPECT_EQ(dialog->Destination(), 0);
    struct Case {
        int Index;
        bool SetupShown;
        const char* Caption;
    };
    const Case cases[] = {{1, false, "Save as P&DF"}, {2, false, "Save as H&TML"}, {0, true, "&Print"}};
    for (const Case& c : cases) {
        dialog->SetDestination(c.Index);
        EXPECT_EQ(dialog->PrinterSetupButton()->isVisible(), c.SetupShown) << c.Index;
        EXPECT_EQ(dialog->MainButton()->text(), QString::fromLatin1(c.Caption));
    }

    // The printer went away: Print is refused with a word instead of printing nothing.
    ScopedScriptedMessageBoxes boxes;
    device.Names.clear();
    device.Index = -1;
    dialog->Print();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("no printer")));
    EXPECT_TRUE(dialog->isVisible());
    dialog.reset();

    // Without printers the PDF file is the destination from the start.
    auto bare = Open();
    EXPECT_EQ(bare->DestinationList()->count(), 2);
    EXPECT_EQ(bare->Destination(), bare->PDFDestinationIndex());
    EXPECT_FALSE(bare->PrinterSetupButton()->isVisible());
    EXPECT_EQ(bare->MainButton()->text(), QStringLiteral("Save as P&DF"));
}

TEST_F(KivoPrintDialogTest, AddRowsCountTheirEntries)
{
    auto dialog = Open();
    // Five add rows; the selected plate entered at the start.
    EXPECT_EQ(dialog->AddRows().Rows().size(), 5u);
    EXPECT_EQ(dialog->EntryCount(), 1);
    EXPECT_EQ(dialog->EntryText(0), QStringLiteral("Microplate View"));
    // Name, counter and button side by side with room between, also for the comment's "(0/30)".
    for (const TAddRow& row : dialog->AddRows().Rows()) {
        const auto* counter = Child<QLabel>(dialog.get(), row.CounterName().toLatin1().constData());
        if (!counter->isVisible())
            continue;
        SCOPED_TRACE(counter->text().toStdString());
        const QRect name = Child<QLabel>(dialog.get(), row.LabelName().toLatin1().constData())->geometry();
        const QRect button = Child<QToolButton>(dialog.get(), row.ButtonName().toLatin1().constData())->geometry();
        EXPECT_LE(counter->x() + counter->sizeHint().width() + 2, button.left());
        EXPECT_LT(name.right(), counter->x());
    }
    auto* protocolButton = Child<QToolButton>(dialog.get(), "BAdd2");
    auto* protocolLabel = Child<QLabel>(dialog.get(), "LAdd2");
    auto* protocolCounter = Child<QLabel>(dialog.get(), "LCounter2");
    EXPECT_EQ(protocolCounter->text(), QStringLiteral("(0/1)"));
    QTest::mouseClick(protocolButton, Qt::LeftButton);
    EXPECT_EQ(protocolCounter->text(), QStringLiteral("(1/1)"));
    EXPECT_FALSE(protocolButton->isEnabled());
    EXPECT_FALSE(protocolLabel->isEnabled());
    EXPECT_EQ(dialog->EntryCount(), 2);

    // The label adds as the button does; a page break after the selected first entry.
    QTest::mouseClick(Child<QLabel>(dialog.get(), "LAdd1"), Qt::LeftButton);
    EXPECT_EQ(Child<QLabel>(dialog.get(), "LCounter1")->text(), QStringLiteral("(1/3)"));
    dialog->SelectedList()->setCurrentRow(0);
    QTest::mouseClick(Child<QPushButton>(dialog.get(), "BPageBreak"), Qt::LeftButton);
    EXPECT_EQ(dialog->EntryText(1), QString::fromLatin1(PageBreakText));

    // Deleting the protocol frees its row again.
    dialog->SelectedList()->setCurrentRow(2);
    ASSERT_EQ(dialog->EntryText(2), QStringLiteral("Protocol Information"));
    QTest::mouseClick(Child<QPushButton>(dialog.get(), "BDelete"), Qt::LeftButton);
    EXPECT_EQ(protocolCounter->text(), QStringLiteral("(0/1)"));
    EXPECT_TRUE(protocolButton->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dialog.get(), "BDelete")->isEnabled());

    // An empty comment adds nothing; a comment with text is entered with its alignment.
    ScopedScriptedMessageBoxes boxes;
    TMessageBoxAnswer blank;
    blank.PressedButton = 1;
    blank.ResultText = QStringLiteral("   ");
    boxes.EnqueueAnswer(blank);
    const int before = dialog->EntryCount();
    QTest::mouseClick(Child<QToolButton>(dialog.get(), "BAdd4"), Qt::LeftButton);
    EXPECT_EQ(dialog->EntryCount(), before);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Print Comment"));
    TMessageBoxAnswer note;
    note.PressedButton = 1;
    note.ResultText = QStringLiteral("Checked by the lab");
    note.Alignment = taCenter;
    boxes.EnqueueAnswer(note);
    QTest::mouseClick(Child<QToolButton>(dialog.get(), "BAdd4"), Qt::LeftButton);
    ASSERT_EQ(dialog->EntryCount(), before + 1);
    auto* comment = dynamic_cast<TPrintCommentObj*>(dialog->Entry(before));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Text, QStringLiteral("Checked by the lab"));
    EXPECT_EQ(comment->Alignment, taCenter);
}

TEST_F(KivoPrintDialogTest, ThePreviewPagesAndItsWindow)
{
    auto dialog = Open();
    // The plate, a break and two tables: two pages.
    dialog->AddPageBreak();
    dialog->AddPrintObject(kinds[pkTableView], QString(), -1, -1, -1, -1, -1, nullptr);
    dialog->AddPrintObject(kinds[pkTableView], QString(), -1, -1, -1, -1, -1, nullptr);
    dialog->RefreshPreview(true);
    ASSERT_EQ(dialog->PageCount(), 2);
    EXPECT_EQ(dialog->PageNoLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog->PageCountLabel()->text(), QStringLiteral("2"));
    // Page Down released on any control turns the page.
    QTest::keyRelease(dialog->SelectedList(), Qt::Key_PageDown);
    EXPECT_EQ(dialog->CurrentPage(), 1);
    EXPECT_EQ(dialog->PageNoLabel()->text(), QStringLiteral("2"));
    QTest::keyRelease(dialog->DestinationList(), Qt::Key_PageUp);
    EXPECT_EQ(dialog->CurrentPage(), 0);

    // The lines show on the page; the top line carries the hint.
    dialog->ToggleMarginLines(true);
    EXPECT_TRUE(dialog->LineWidget(mlTop)->isVisible());
    EXPECT_TRUE(dialog->PageImage()->geometry().isValid());
    SaveWidgetShot(*dialog, QStringLiteral("print_pages_dialog"));

    // Alt+V opens the preview window with the pages; closing it comes back to the dialog. A button's accelerator
    // clicks it a moment later, so the test waits for it.
    int shownPages = -1;
    bool stop = false;
    std::function<void()> closePreview = [&] {
        if (TKivoPrintPrevDialog* preview = dialog->PreviewWindow()) {
            shownPages = preview->PageCount();
            preview->reject();
        } else if (!stop)
            QTimer::singleShot(10, closePreview);
    };
    QTimer::singleShot(0, closePreview);
    QTest::keyClick(dialog.get(), Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownPages >= 0; }, 5000));
    stop = true;
    EXPECT_EQ(shownPages, 2);
    EXPECT_EQ(dialog->PreviewWindow(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->ToggleMarginLines(false);
    EXPECT_FALSE(dialog->LineWidget(mlTop)->isVisible());

    // Alt+F opens the header and footer dialog with copies of the tables; it is kept for the next print dialog.
    // The dialog takes the keyboard again once the preview closed.
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTest::keyClick(dialog.get(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog->HeaderFooterDialog() && dialog->HeaderFooterDialog()->isVisible(); }, 5000));
    THeaderFooterDialog* hf = dialog->HeaderFooterDialog();
    ASSERT_NE(hf, nullptr);
    EXPECT_TRUE(hf->isVisible());
    dialog.reset();
    EXPECT_FALSE(hf->isVisible());
    auto second = Open();
    QTest::mouseClick(second->HeaderFooterButton(), Qt::LeftButton);
    EXPECT_EQ(second->HeaderFooterDialog(), hf);
    hf->hide();
}

TEST_F(KivoPrintDialogTest, TabFollowsTheLayout)
{
    auto dialog = Open();
    const QStringList order = {"RBLandscape", "BPrinterSetup", "CBDestination", "BAdd0", "LBSelected", "BUp",
        "BPageBreak", "CBRowTables", "BPageSetup", "BHeaderFooter", "BPreview", "BPrint", "BClose", "BHelp"};
    QStringList seen;
    QWidget* w = dialog->DestinationList();
    dialog->findChild<QWidget*>(QStringLiteral("RBLandscape"))->setFocus();
    QApplication::processEvents();
    for (int i = 0; i < 60; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && order.contains(focused->objectName()) && !seen.contains(focused->objectName()))
            seen << focused->objectName();
        QTest::keyClick(focused ? focused : w, Qt::Key_Tab);
    }
    // The order in which Tab reaches them is the order on the screen.
    QStringList expected;
    for (const QString& name : order)
        if (seen.contains(name))
            expected << name;
    EXPECT_EQ(seen, expected);
    EXPECT_GE(seen.size(), 10);
}

TEST_F(KivoPrintDialogTest, SavesAsPdfAndHtmlAndOpensOnlyWhatWasWritten)
{
    const QString pdfinfo = PopplerTool(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdfinfo is missing (Debian's poppler-utils)";
    TempDir dir;
    ScopedScriptedFileDialogs files;
    ScopedScriptedMessageBoxes boxes;
    auto dialog = Open();
    dialog->AddPrintObject(kinds[pkTableView], QString(), -1, -1, -1, -1, -1, nullptr);
    dialog->AddPrintObject(kinds[pkTableView], QString(), -1, -1, -1, -1, -1, nullptr);
    dialog->RefreshPreview(true);
    const int pages = dialog->PageCount();
    ASSERT_GE(pages, 2);
    dialog->SetDefaultFileName(QStringLiteral("run1"));
    dialog->SetFolders(dir.Path() + QLatin1Char('/'), dir.Path() + QLatin1Char('/'));
    dialog->SetDestination(dialog->PDFDestinationIndex());

    // The name the user typed keeps its extension whatever its case.
    const QString pdf = dir.FilePath(QStringLiteral("report.pdf"));
    files.EnqueueFile(pdf);
    QTest::mouseClick(dialog->MainButton(), Qt::LeftButton);
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_TRUE(files.Requests()[0].SuggestedName.endsWith(QStringLiteral("run1.PDF")));
    EXPECT_EQ(files.Requests()[0].Title, QStringLiteral("Save Print Pages to PDF File..."));
    ASSERT_TRUE(QFile::exists(pdf)) << boxes.Count();
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".PDF")));
    EXPECT_EQ(Opened, QStringList({pdf}));
    const QString info = RunTool(pdfinfo, {pdf});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages)).match(info).hasMatch())
        << info.toStdString();
    EXPECT_TRUE(dialog->isVisible());

    // HTML: one file, one picture per page.
    dialog->SetDestination(dialog->HTMLDestinationIndex());
    const QString html = dir.FilePath(QStringLiteral("report"));
    files.EnqueueFile(html);
    Opened.clear();
    QTest::mouseClick(dialog->MainButton(), Qt::LeftButton);
    QFile written(html + QStringLiteral(".HTM"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    const QRegularExpression picture(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"));
    int count = 0;
    for (auto it = picture.globalMatch(QString::fromLatin1(text)); it.hasNext(); ++count) {
        const QImage page = QImage::fromData(QByteArray::fromBase64(it.next().captured(1).toLatin1()), "PNG");
        EXPECT_FALSE(page.isNull());
    }
    EXPECT_EQ(count, pages);
    EXPECT_EQ(Opened, QStringList({html + QStringLiteral(".HTM")}));

    // A failed write: its reason in a box, the old file kept, nothing opened.
    dialog->SetDestination(dialog->PDFDestinationIndex());
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    Opened.clear();
    const int boxesBefore = boxes.Count();
    {
        ScopedFileFailure failure(FileCall::Rename, 1);
        files.EnqueueFile(pdf);
        QTest::mouseClick(dialog->MainButton(), Qt::LeftButton);
        EXPECT_TRUE(failure.fired());
    }
    EXPECT_EQ(boxes.Count(), boxesBefore + 1);
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("could not be written")));
    EXPECT_TRUE(Opened.isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);

    // A cancelled save dialog writes and opens nothing.
    QTest::mouseClick(dialog->MainButton(), Qt::LeftButton);
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(KivoPrintDialogTest, PrintsOnAPrinterWritingPdf)
{
    const QString pdfinfo = PopplerTool(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdfinfo is missing (Debian's poppler-utils)";
    TempDir dir;
    const QString file = dir.FilePath(QStringLiteral("printed.pdf"));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    TQtPrinterDevice qtDevice(std::move(printer));
    TScopedGuiSlot<IPrinterDevice> onQt(Gui().PrinterDevice, &qtDevice);
    ReadPrinterPhysicalArea();
    auto dialog = Open();
    dialog->AddPrintObject(kinds[pkTableView], QString(), -1, -1, -1, -1, -1, nullptr);
    dialog->AddPrintObject(kinds[pkTableView], QString(), -1, -1, -1, -1, -1, nullptr);
    dialog->RefreshPreview(true);
    const int pages = dialog->PageCount();
    ASSERT_EQ(dialog->Destination(), 0);
    QTest::mouseClick(dialog->MainButton(), Qt::LeftButton);
    // Printing ends the dialog.
    EXPECT_FALSE(dialog->isVisible());
    const QString info = RunTool(pdfinfo, {file});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages)).match(info).hasMatch())
        << info.toStdString();
}

// Objects that print nothing (a table without shown data): to a file, to HTML and on the printer one plain box says
// there is nothing to print; no file is written or opened and no job reaches the printer.
TEST_F(KivoPrintDialogTest, ObjectsThatPrintNothingAreSaidSoAndWriteNothing)
{
    TempDir dir;
    ScopedScriptedFileDialogs files;
    ScopedScriptedMessageBoxes boxes;
    kinds[pkTableView]->OnPrint = [](TZEPPrinter*, bool, int, TPrintObjSize&, int32_t) { return prNothingToPrint; };
    kinds[pkMicroplateView]->Selected = false;
    auto dialog = Open();
    dialog->AddPrintObject(kinds[pkTableView], QString(), -1, -1, -1, -1, -1, nullptr);
    dialog->SetFolders(dir.Path() + QLatin1Char('/'), dir.Path() + QLatin1Char('/'));
    PressForEveryDestination(*dialog, files, boxes, dir, QStringLiteral("report.pdf"), [&](int before) {
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("The chosen print objects hold no data")))
            << boxes.Last().Text.toStdString();
    });
    EXPECT_TRUE(QDir(dir.Path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(device.Title.isEmpty()) << "no document was begun";
}

// A report over the page limit: to a file, to HTML and on the printer the limit's message says so, and nothing is
// written, opened or sent to the printer; an earlier file of that name stays as it was and the dialog stays open.
TEST_F(KivoPrintDialogTest, AReportOverThePageLimitWritesNothing)
{
    TempDir dir;
    ScopedScriptedFileDialogs files;
    ScopedScriptedMessageBoxes boxes;
    // Parts until the job takes no more.
    kinds[pkTableView]->OnPrint = [](TZEPPrinter* printer, bool, int target, TPrintObjSize&, int32_t) {
        int result = prPlaced;
        while (result == prPlaced)
            result = DrawPart(printer, true, target, QStringLiteral("Table View"));
        return result;
    };
    kinds[pkMicroplateView]->Selected = false;
    auto dialog = Open();
    dialog->SetFolders(dir.Path() + QLatin1Char('/'), dir.Path() + QLatin1Char('/'));
    dialog->AddPrintObject(kinds[pkTableView], QString(), -1, -1, -1, -1, -1, nullptr);
    const QString earlier = dir.FilePath(QStringLiteral("report.PDF"));
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the earlier report");
    }
    PressForEveryDestination(*dialog, files, boxes, dir, QStringLiteral("report.PDF"), [&](int before) {
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Last().Text,
            QStringLiteral("The maximum number of print pages exceeded! Please reduce the print objects to continue!"));
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Createing Print Page Error"));
    });
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList {"report.PDF"});
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the earlier report"));
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(device.Title.isEmpty()) << "no document was begun";
}

TEST(KivoPrintDialogPages, EightyOnePagesShowTheLimitOnceAndEightyGoOut)
{
    ScopedPageSetup pageSetup;
    FakePrinterDevice device(150);
    TScopedGuiSlot<IPrinterDevice> installed(Gui().PrinterDevice, &device);
    ReadPrinterPhysicalArea();
    ScopedScriptedMessageBoxes boxes;
    TPrintObjSetting kind(pkTableView, QStringLiteral("Table View"), true, true, false, false);
    kind.OnPrint = [](TZEPPrinter* printer, bool, int target, TPrintObjSize&, int32_t) {
        return DrawPart(printer, true, target, QStringLiteral("Table View"));
    };
    TPrintEntryList list;
    for (int i = 0; i < 81; ++i)
        list.Insert(kind.Name, std::make_unique<TPrintObj>(&kind, QString(), -1));
    for (int i = 0; i < list.Count(); ++i)
        list.Object(i)->OnPrint = kind.OnPrint;
    TZEPPrintJob job(PrintJobName(QStringLiteral("Reader")), nullptr, nullptr);
    EXPECT_EQ(BuildPages(list, &job, ptPrinter, nullptr), prPageLimit);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(job.PageCount(), 80);
}

} // namespace
} // namespace kivo
