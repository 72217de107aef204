// The page setup, print preview and print options windows offscreen, driven through their controls.
#include "output/widgets/PrintWindows.h"

#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "output/widgets/PrintJob.h"
#include "tests/support/gui/Wait.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/PrintTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPageSize>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Looks the child up by object name at any depth. A missing one is reported with its name, which
// tells more than the null that is then returned.
template <class T> T* childOf(const QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Stands in for the dialog that owns a preview and counts what the preview asks of it. FreeDlg
// only records the sender and deletes nothing, so a preview that vanishes has freed itself.
class RecordingPrintDlg : public TZEPPrintDialog {
public:
    void FreeDlg(QObject* sender) override
    {
        ++Freed;
        FreedBy = sender;
    }
    void Print(QObject*) override { ++Printed; }
    int Freed = 0;
    int Printed = 0;
    QObject* FreedBy = nullptr;
};

// Gives every page its own hue, 40 degrees apart, so that a test can tell from one pixel which
// page is shown. Hues end at 359, which allows nine pages.
TZepBmpArray previewPages(int count)
{
    TZepBmpArray list;
    for (int i = 0; i < count; ++i) {
        list.emplace_back(100, 140);
        list.back().fill(QColor::fromHsv(i * 40, 200, 200));
    }
    return list;
}

} // namespace

TEST(PageSetupForm, InchSignTabOrderAcceleratorsAndTheMarginQuestion)
{
    ScopedPageSetup guard(false);
    const QSize paper = QPageSize(QPageSize::A4).sizePixels(600);
    // The printable area is 100 pixels smaller than the paper and starts at 50, which leaves a
    // strip of 50 pixels, about 0.083 inch, on each side that the printer cannot reach.
    FakePrinterDevice printer(600, paper, paper - QSize(100, 100), QPoint(50, 50));
    ReadPrinterPhysicalArea();
    ScopedScriptedMessageBoxes boxes;

    TPageSetupDialog form(nullptr);
    form.show();
    form.activateWindow();
    // Key focus and the Alt accelerators work only in the active window, so everything below
    // depends on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (int i = 0; i < pfCount; ++i)
        EXPECT_EQ(childOf<QLabel>(form, QStringLiteral("LUnit%1").arg(i).toLatin1().constData())->text(), "\"");
    EXPECT_EQ(form.Field(pfTop)->FloatValue(), 0.8);

    form.Field(pfTop)->setFocus();
    QStringList walked;
    // Nine stops: six fields and three buttons. The name is noted before Tab is pressed, so the
    // first entry is the field focused above.
    for (int i = 0; i < 9; ++i) {
        walked << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked,
        (QStringList {"NETop", "NELeft", "NEBottom", "NERight", "NEHeader", "NEFooter", "BOK", "BCancel", "BHelp"}));
    // The header field answers to E because Alt+H belongs to the Help button.
    const std::pair<Qt::Key, int> accelerators[] = {{Qt::Key_T, pfTop}, {Qt::Key_L, pfLeft}, {Qt::Key_B, pfBottom},
        {Qt::Key_R, pfRight}, {Qt::Key_E, pfHeader}, {Qt::Key_F, pfFooter}};
    for (const auto& [key, field] : accelerators) {
        QTest::keyClick(&form, key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), form.Field(field)) << field;
    }
    EXPECT_EQ(childOf<QPushButton>(form, "BOK")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
    EXPECT_EQ(childOf<QPushButton>(form, "BCancel")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    EXPECT_EQ(childOf<QPushButton>(form, "BHelp")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_H));

    // A left margin inside the strip: Fix keeps the dialog open with the corrected value, then OK closes.
    form.Field(pfLeft)->setText(QStringLiteral("0.01"));
    form.Field(pfTop)->setText(QStringLiteral("abc")); // invalid: the setting stays
    // The answer must be queued before the click, which opens the question and waits for it.
    // Button 1 is Fix, button 2 further down is Ignore.
    boxes.EnqueueButton(1);
    childOf<QPushButton>(form, "BOK")->click();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Wrong Margins"));
    EXPECT_TRUE(form.isVisible());
    // Pixel 51 is the first one past the strip of 50. 51 / 600 is 0.085 inch; times 100 that is
    // 8.5, rounded up to 9, giving 0.09. Rounding down to 0.08 would be 48 pixels, inside the
    // strip again.
    const double fixed = std::ceil(PixelsToUnits(600, 51) * 100) / 100;
    EXPECT_EQ(fixed, 0.09) << "0.085 inch rounds up, out of the strip";
    EXPECT_DOUBLE_EQ(PageSetup().LeftMargin, fixed);
    EXPECT_DOUBLE_EQ(form.Field(pfLeft)->FloatValue(), fixed);
    // The unreadable entry "abc" did not overwrite the stored top margin.
    EXPECT_EQ(PageSetup().TopMargin, 0.8);
    childOf<QPushButton>(form, "BOK")->click();
    EXPECT_EQ(boxes.Count(), 1) << "the fixed margin passes";
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Ignore closes with the entered value; Cancel stores nothing.
    TPageSetupDialog ignore(nullptr);
    ignore.show();
    ignore.Field(pfLeft)->setText(QStringLiteral("0.01"));
    boxes.EnqueueButton(2);
    childOf<QPushButton>(ignore, "BOK")->click();
    EXPECT_EQ(ignore.result(), QDialog::Accepted);
    // The value is stored as typed, although it lies inside the strip, and replaces the 0.09 of
    // the first dialog.
    EXPECT_EQ(PageSetup().LeftMargin, 0.01);
    TPageSetupDialog cancel(nullptr);
    cancel.show();
    cancel.Field(pfRight)->setText(QStringLiteral("3.5"));
    childOf<QPushButton>(cancel, "BCancel")->click();
    EXPECT_EQ(cancel.result(), QDialog::Rejected);
    EXPECT_EQ(PageSetup().RightMargin, 0.8);
}

TEST(PrintPreview, NavigationPrintButtonBoundsAndClosing)
{
    // PreviewBounds() gives access to state shared by all previews, so it is emptied for this test
    // and put back in the last line. The test uses EXPECT throughout, so a failed check does not
    // skip that line.
    const TFormBounds saved = PreviewBounds();
    PreviewBounds() = TFormBounds();
    RecordingPrintDlg owner;
    {
        // A QPointer turns null when its object is deleted, which is how the test sees the preview
        // free itself.
        QPointer<TKivoPrintPrevDialog> preview = new TKivoPrintPrevDialog(previewPages(1), &owner);
        preview->show();
        EXPECT_EQ(preview->minimumSize(), QSize(525, 640));
        EXPECT_FALSE(childOf<QPushButton>(*preview, "BPrev")->isEnabled());
        EXPECT_FALSE(childOf<QPushButton>(*preview, "BNext")->isEnabled());
        EXPECT_TRUE(childOf<QPushButton>(*preview, "BPrint")->isVisible());
        // With a single page neither key may move away from page 1. The keys go to a button, not
        // to the window, which must still react.
        for (Qt::Key key : {Qt::Key_End, Qt::Key_Home})
            QTest::keyRelease(childOf<QPushButton>(*preview, "BClose"), key);
        EXPECT_EQ(childOf<QLabel>(*preview, "LPageNo")->text(), "1");
        childOf<QPushButton>(*preview, "BPrint")->click();
        EXPECT_EQ(owner.Printed, 1);
        // The size set here is what closing must store; it lies above the minimum of 525 by 640.
        preview->setGeometry(120, 90, 600, 700);
        childOf<QPushButton>(*preview, "BClose")->click();
        EXPECT_EQ(owner.Freed, 1);
        EXPECT_EQ(owner.FreedBy, preview.data());
        EXPECT_EQ(preview->PageCount(), 0) << "the pages are freed at closing";
        // Closing only schedules the deletion, which is why the preview could still be asked for
        // its page count above. No event loop runs here, so the deletion is carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(preview.isNull()) << "it frees itself";
    }
    EXPECT_TRUE(PreviewBounds().IsStored());
    EXPECT_EQ(PreviewBounds().Width, 600);

    // Three pages without owner: no Print button, keys anywhere in the window, the bounds come back.
    QPointer<TKivoPrintPrevDialog> preview = new TKivoPrintPrevDialog(previewPages(3), nullptr);
    preview->show();
    EXPECT_FALSE(childOf<QPushButton>(*preview, "BPrint")->isVisible());
    // The new preview takes over the size stored by the first one. It is waited for, as a window
    // may reach its size only after some events.
    KIVO_WAIT_EQ(preview->size(), QSize(600, 700));
    EXPECT_EQ(childOf<QLabel>(*preview, "LPageCount")->text(), "3");
    QTest::keyRelease(childOf<QPushButton>(*preview, "BNext"), Qt::Key_PageDown);
    EXPECT_EQ(preview->Navigator().CurrentPage(), 2);
    // Pages count from 1 but hues from 0, so page 2 has hue 40.
    EXPECT_EQ(preview->ShownPage()->pixel(0, 0), QColor::fromHsv(40, 200, 200).rgb());
    QTest::keyRelease(preview.data(), Qt::Key_End);
    EXPECT_FALSE(childOf<QPushButton>(*preview, "BNext")->isEnabled());
    childOf<QPushButton>(*preview, "BPrev")->click();
    EXPECT_EQ(childOf<QLabel>(*preview, "LPageNo")->text(), "2");
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    // Still 1: the second preview had no owner to tell.
    EXPECT_EQ(owner.Freed, 1);

    // Without pages it closes as soon as it shows.
    preview = new TKivoPrintPrevDialog(TZepBmpArray(), &owner);
    preview->show();
    // The wait runs the event loop, in which the preview closes and is deleted without any click.
    // The owner is told in this case too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }, 5000));
    EXPECT_EQ(owner.Freed, 2);
    PreviewBounds() = saved;
}

TEST(PrintSettingsForm, ListsAndCheckBoxFireOnlyOnChanges)
{
    // The options are shared as well: set to their defaults here and restored at the end, so the
    // expected first entries do not depend on other tests.
    const TPrintOptions saved = PrintOptions();
    PrintOptions() = TPrintOptions();
    TPrintSettingsDialog form(nullptr);
    int bw = 0;
    int plates = 0;
    int closed = 0;
    form.Controller().OnBWPrintChanged = [&] { ++bw; };
    form.Controller().OnMicroplateSettingsChanged = [&] { ++plates; };
    form.Controller().OnCloseDlg = [&] { ++closed; };
    form.show();
    EXPECT_FALSE(form.BlackWhite()->isChecked());
    EXPECT_EQ(form.Plates16To384()->currentIndex(), 0);
    EXPECT_EQ(form.Plates1536()->currentText(), QStringLiteral("16 tables"));

    // Choosing the shown entry again fires nothing.
    form.Plates1536()->activated(2);
    form.Plates16To384()->activated(0);
    EXPECT_EQ(plates, 0);
    // Setting the index does not send activated, so the test sends it itself to complete a user's
    // choice. Now the entry differs from the stored option, and the handler runs once.
    form.Plates1536()->setCurrentIndex(1);
    form.Plates1536()->activated(1);
    EXPECT_EQ(plates, 1);
    EXPECT_EQ(PrintOptions().PrintMicroplates1536Pages, 1);
    // Clicks 4 pixels from the left edge at half height, on the box itself; the middle of a wide
    // check box can lie beside its text and miss.
    QTest::mouseClick(form.BlackWhite(), Qt::LeftButton, {}, QPoint(4, form.BlackWhite()->height() / 2));
    EXPECT_EQ(bw, 1);
    EXPECT_TRUE(PrintOptions().PrintBlackWhite);
    childOf<QPushButton>(form, "BClose")->click();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(form.isVisible());
    PrintOptions() = saved;
}
