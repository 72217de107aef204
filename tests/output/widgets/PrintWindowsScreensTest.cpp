// Pictures of the print windows and of a preview page with the default header and footer, saved for review
// (KIVO_SHOT_DIR, else ./screenshots); the dialog's texts must show whole.
#include "output/KivoPrintGenerator.h"
#include "output/widgets/HeaderFooterDialog.h"
#include "output/widgets/PrintJob.h"
#include "output/widgets/PrintWindows.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/PrintTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Returns the folder for the pictures and creates it with its parents first, since saving an image
// does not create folders.
QString shotDir()
{
    const QString shots = qEnvironmentVariable("KIVO_SHOT_DIR", QDir::currentPath() + "/screenshots");
    QDir().mkpath(shots);
    return shots;
}

// Values as long as a real run gives them.
void longValues(int32_t pageNo, int32_t noPages, const QString& title, const QString& text, QString& result)
{
    // Works on a copy of the text and replaces the codes in the order of the list, so a code
    // inside the page title would itself be filled in if it is listed later. The closing # belongs
    // to the code, which keeps #User# from matching inside #User path#.
    result = text;
    const std::pair<const char*, QString> values[]
        = {{"#PageNo#", QString::number(pageNo)}, {"#NoPages#", QString::number(noPages)}, {"#PageTitle#", title},
            {"#Company#", "ZEP Norimatics"}, {"#ApplicationName#", "Kivo"}, {"#Version#", "1.12.0.4711"},
            {"#TrNo#", "12345"}, {"#TrName#", "Standards Assay with a long test run name"}, {"#Date#", "15.12.2026"},
            {"#Reader#", "NORIstar Omega"}, {"#User#", "Operator1"}, {"#User path#", "C:\\Users\\Operator1\\"}};
    for (const auto& [code, value] : values)
        result.replace(QString::fromLatin1(code), value);
}

// Takes the table over and hands it back with the handler set on the table and on its text
// columns. The cast gives null for an empty cell as well as for another kind of column, so both
// are passed over.
std::unique_ptr<THeaderFooterTable> withLongValues(std::unique_ptr<THeaderFooterTable> table)
{
    table->OnGetText = longValues;
    for (auto& row : table->Rows)
        for (auto* col : {row->FirstCol.get(), row->SecondCol.get(), row->ThirdCol.get()})
            if (auto* text = dynamic_cast<THeaderFooterTextCol*>(col))
                text->OnGetText = longValues;
    return table;
}

} // namespace

TEST(PrintWindowsScreens, PreviewPageAndWindows)
{
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    ReadPrinterPhysicalArea();
    TKivoPrinter generator(nullptr);
    const auto header = withLongValues(generator.CreateDefaultHeader());
    const auto footer = withLongValues(generator.CreateDefaultFooter());

    // Declared outside the block because the pages must outlive the job that renders them.
    TZepBmpArray pages;
    {
        TZEPPrintJob job(QStringLiteral("Screens"), header.get(), footer.get());
        int position = 0;
        int page = 0;
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<TZEPBitmap> part = CreatePrintPartBitmap(&job, 400, ptScreen);
            ASSERT_TRUE(part);
            // The temporary painter ends with this statement, before the bitmap is moved into the
            // job.
            QPainter(part.get()).fillRect(QRect(20, 20, 200, 100), Qt::darkCyan);
            ASSERT_EQ(
                job.AddPrintPart(std::move(part), QStringLiteral("Microplate View"), position, page, 1, true, 400),
                prPlaced);
        }
        job.RenderPreviewPages(pages);
    }
    // Two parts of 400 screen pixels do not fit on one page, so there is a page for each.
    ASSERT_EQ(pages.size(), 2u);
    const QString shots = shotDir();
    // Has to happen before the dialog below takes the pages over.
    pages[0].save(shots + "/print-preview-page.png");

    // Made with new and not deleted here: the preview frees itself after closing. The dialogs
    // further down live on the stack.
    TKivoPrintPrevDialog* preview = new TKivoPrintPrevDialog(std::move(pages), nullptr);
    preview->show();
    // The window must be on screen before it is grabbed, or the picture could miss its final
    // layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    preview->grab().save(shots + "/print-preview.png");
    preview->close();

    TPageSetupDialog setup(nullptr);
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    setup.grab().save(shots + "/page-setup.png");
    TPrintSettingsDialog options(nullptr);
    options.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
    options.grab().save(shots + "/print-settings.png");

    THeaderFooterDialog dialog(longValues);
    dialog.SetTables(header.get(), footer.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.grab().save(shots + "/header-footer.png");
    // A click on the left cell of the second footer row opens it for editing; true selects the
    // footer, as in the loop below.
    QTest::mouseClick(dialog.Rows(true).at(1)->Labels[0], Qt::LeftButton);
    dialog.grab().save(shots + "/header-footer-editing.png");
    // Every label and button shows its whole text; the row cells share their row instead (a long one is cut
    // before its neighbour).
    for (bool footer : {false, true})
        for (const auto& row : dialog.Rows(footer)) {
            // QRect::right() is the last column inside the rectangle, so a strict "less than"
            // means that the outer cells share no pixel column.
            const QRect left = row->Labels[0]->geometry();
            const QRect right = row->Labels[2]->geometry();
            EXPECT_LT(left.right(), right.left()) << row->Labels[0]->text().toStdString();
        }
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty() && label->pixmap().isNull()
            && !label->objectName().startsWith(QLatin1String("LCell"))) {
            // The advance is the width the text needs in the label's own font; a narrower label
            // would cut it.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        }
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isVisible()) {
            // The & only marks the accelerator and takes no room, so it is removed, from a copy of
            // the text. The 8 pixels leave room for the button's frame.
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text().remove('&')) + 8)
                << button->text().toStdString();
        }
}
