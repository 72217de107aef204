// The main window's Print command with the real print pages dialog, driven through its widgets and keys: run 1's
// plate saved as a PDF read back with poppler; run 2's signal curves and table saved as a PDF, the list and the
// chart's size offered again after the run was saved and reopened, and the preview and header/footer windows
// opened from the dialog by keyboard.

#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "charts/pages/SignalCurveComposer.h"
#include "core/ProgramServices.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/widgets/GuiRegistry.h"
#include "output/PageSetup.h"
#include "output/widgets/HeaderFooterDialog.h"
#include "output/widgets/KivoPrintDialog.h"
#include "output/widgets/PrintWindows.h"
#include "tests/app/widgets/endtoend/PrintDialogDriving.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/TempDir.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;
using namespace kivo::test;

// The dialog's own page count is the yardstick: it is read while the dialog is open and later
// compared with what pdfinfo reports for the saved file. The text and the picture of the first
// page then show that those pages hold the plate.
TEST(PrintPagesDialogEndToEnd, Run1PlateSavedAsPdf)
{
    const QString pdfinfo = PopplerTool(QStringLiteral("pdfinfo"));
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    const QString pdftoppm = PopplerTool(QStringLiteral("pdftoppm"));
    if (pdfinfo.isEmpty() || pdftotext.isEmpty() || pdftoppm.isEmpty())
        GTEST_SKIP() << "SKIPPED: poppler-utils are missing";
    // Declared before the window, so it is destroyed after it: the fake printer and the recording
    // opener stay in place for as long as the window lives.
    PrintDialogFixture p;
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready());
    InstallKivoPrintDialog();
    ReadPrinterPhysicalArea();
    const QString file = p.dir.FilePath(QStringLiteral("run1.PDF"));
    int previewPages = 0;
    QString proposed;
    const bool ran = PrintWithDialog(f, [&](TKivoPrintDialog& dialog) {
        // No printer: the PDF file is the destination.
        EXPECT_EQ(dialog.MainButton()->text(), QStringLiteral("Save as P&DF"));
        // Entries the dialog preselected would add pages, so the list is emptied before the plate
        // is added and the pages are counted.
        ClearPrintList(dialog);
        QTest::mouseClick(PrintKindAddButton(dialog, QStringLiteral("Microplate View")), Qt::LeftButton);
        previewPages = dialog.PageCount();
        // The answer to the file dialog is queued before the key is pressed, because saving asks
        // for the name at once and nobody is there to type it.
        f.program.Files.EnqueueFile(file);
        MainWindowOnRun::Activate(&dialog);
        QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
        // An accelerator clicks its button a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p.Opened.isEmpty() || f.program.Boxes.Count() > 0; }, 10000));
        if (!f.program.Files.Requests().empty())
            proposed = f.program.Files.Requests().back().SuggestedName;
    });
    p.printDialog.Restore();
    ASSERT_TRUE(ran);
    ASSERT_GE(previewPages, 1);
    EXPECT_TRUE(proposed.endsWith(f.Chain() ? QStringLiteral(".PDF") : QString())) << proposed.toStdString();
    ASSERT_TRUE(QFile::exists(file)) << f.LastBox();
    // Comparing the whole list also catches a second opening of the same file.
    EXPECT_EQ(p.Opened, QStringList({file}));
    const QString info = RunTool(pdfinfo, {file});
    // The word boundary keeps a prefix from matching: with 1 page expected, "Pages: 1" passes and
    // "Pages: 12" does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(previewPages)).match(info).hasMatch())
        << info.toStdString();
    EXPECT_TRUE(RunTool(pdftotext, {QStringLiteral("-raw"), file, QStringLiteral("-")})
                    .contains(QStringLiteral("Microplate View")));
    // The plate's grid is drawn: the first page holds many dark pixels beside white.
    const QString prefix = p.dir.FilePath(QStringLiteral("page"));
    RunTool(pdftoppm,
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
            QStringLiteral("1"), QStringLiteral("-png"), file, prefix});
    QDir folder(p.dir.Path());
    // pdftoppm appends the page number to the prefix, with padding that depends on the document's
    // length, hence the wildcard.
    const QStringList pictures = folder.entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pictures.size(), 1);
    const QImage page(folder.filePath(pictures.first()));
    int dark = 0;
    // Only the middle three fifths count, so header and footer text cannot pass for the grid: a
    // page 842 pixels high is scanned from row 168 to 672. A picture that fails to load has no
    // rows and leaves the count at 0.
    for (int y = page.height() / 5; y < page.height() * 4 / 5; ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 300);
    if (!qEnvironmentVariable("KIVO_SHOTS_DIR").isEmpty())
        page.save(qEnvironmentVariable("KIVO_SHOTS_DIR") + QStringLiteral("/run1_pdf_page.png"));
}

// The list and the chart's width are set in a first dialog, the run is saved and loaded again, and
// a second dialog is only read, with nothing cleared or added.
TEST(PrintPagesDialogEndToEnd, Run2SignalCurvesAndTableComeBackAfterReopening)
{
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdftotext is missing (Debian's poppler-utils)";
    PrintDialogFixture p;
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    ASSERT_GE(f.FillSignalChart(), 2);
    InstallKivoPrintDialog();
    ReadPrinterPhysicalArea();
    const QString file = p.dir.FilePath(QStringLiteral("run2.pdf"));
    int storedWidth = -1;
    bool previewShown = false;
    bool headerFooterShown = false;
    bool ran = PrintWithDialog(f, [&](TKivoPrintDialog& dialog) {
        ClearPrintList(dialog);
        QToolButton* signal = PrintKindAddButton(dialog, QStringLiteral("Signal Curve(s)"));
        // An ASSERT inside the script leaves only the script, not the test; the checks after the
        // dialog catch values that were then never set.
        ASSERT_NE(signal, nullptr);
        ASSERT_TRUE(signal->isEnabled());
        QTest::mouseClick(signal, Qt::LeftButton);
        QTest::mouseClick(PrintKindAddButton(dialog, QStringLiteral("Table View")), Qt::LeftButton);
        ASSERT_EQ(dialog.EntryCount(), 2);
        // The chart's frame made narrower from its left edge, as the mouse does.
        ASSERT_EQ(dialog.Frames().size(), 1u);
        TSizeableObjectFrame& frame = *dialog.Frames().front();
        ASSERT_GT(frame.Rules.Rect().width(), 40);
        // The drag ends a fifth of the width in from the left at half height, for example at (20,
        // 25) in a frame of 100 by 50. The width check before it makes that at least 8 pixels.
        ASSERT_TRUE(frame.Rules.Drag(
            {frame.Rules.Rect().width() / 5, frame.Rules.Rect().height() / 2}, TFrameCursor::Horizontal));
        // The width is read from the entry only after this call, which stores the dragged size
        // there.
        ASSERT_TRUE(frame.Rules.StoreSize());
        storedWidth = frame.Rules.Entry()->Size().WidthPercent;
        // Called by hand because the drag went straight to the rules and not through the widget's
        // mouse events.
        frame.OnChange();

        // Pre&view and Header / &Footer by keyboard; an accelerator clicks its button a moment later.
        bool stop = false;
        // Looks for the preview every 10 ms until it exists, notes whether it has pages and closes
        // it.
        std::function<void()> closePreview = [&] {
            if (TKivoPrintPrevDialog* preview = dialog.PreviewWindow()) {
                previewShown = preview->PageCount() > 0;
                preview->reject();
                stop = true;
            } else if (!stop)
                QTimer::singleShot(10, closePreview);
        };
        // Started before the key press, so the preview gets closed even if it runs an event loop
        // of its own and holds up the code below.
        QTimer::singleShot(0, closePreview);
        QTest::keyClick(&dialog, Qt::Key_V, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return stop; }, 10000));
        // Ends the polling also when the wait timed out; otherwise it would keep re-arming itself
        // and could run after the locals it captures by reference are gone.
        stop = true;
        // Shortcuts reach only the active window, and the preview may have taken that place.
        MainWindowOnRun::Activate(&dialog);
        QTest::keyClick(&dialog, Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return dialog.HeaderFooterDialog() && dialog.HeaderFooterDialog()->isVisible(); }, 5000));
        if (THeaderFooterDialog* hf = dialog.HeaderFooterDialog()) {
            headerFooterShown = hf->isVisible();
            hf->hide();
        }
        MainWindowOnRun::Activate(&dialog);
        f.program.Files.EnqueueFile(file);
        QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p.Opened.isEmpty(); }, 10000));
    });
    ASSERT_TRUE(ran);
    EXPECT_TRUE(previewShown);
    EXPECT_TRUE(headerFooterShown);
    // Both widths start at -1, so without this check two values never set would agree in the last
    // comparison. Below 100 shows that the drag really narrowed the chart.
    ASSERT_GT(storedWidth, 0);
    EXPECT_LT(storedWidth, 100);
    ASSERT_TRUE(QFile::exists(file)) << f.LastBox();
    const QString text = RunTool(pdftotext, {QStringLiteral("-raw"), file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Table View"))) << text.toStdString();

    // Saved and reopened: the dialog starts with the same list and the chart's size.
    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    ASSERT_GE(f.FillSignalChart(), 2);
    QStringList texts;
    int width = -1;
    ran = PrintWithDialog(f, [&](TKivoPrintDialog& dialog) {
        for (int i = 0; i < dialog.EntryCount(); ++i)
            texts << dialog.EntryText(i);
        if (!dialog.Frames().empty())
            width = dialog.Frames().front()->Rules.Entry()->Size().WidthPercent;
    });
    p.printDialog.Restore();
    ASSERT_TRUE(ran);
    EXPECT_EQ(texts, QStringList({QStringLiteral("Signal Curve(s)"), QStringLiteral("Table View")}));
    // One percent either way is allowed for rounding: a stored 80 accepts 79 to 81.
    EXPECT_NEAR(width, storedWidth, 1);
}
