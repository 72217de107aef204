// The header and footer dialog offscreen: cell clicks open the in-place editor at the cell, Escape ends it, a
// placeholder's delete button removes it after its click, borders and disabling through the check boxes, OK and
// Cancel through the buttons.
#include "output/widgets/HeaderFooterDialog.h"

#include "core/boxes/ScriptedFileDialogHandler.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Stands in for the program's placeholder resolver. The text is copied first, so one without
// placeholders passes through unchanged. The title goes in before the page number, so a "#PageNo#"
// inside a title would be replaced too.
void resolveForDialog(int32_t pageNo, int32_t, const QString& title, const QString& text, QString& result)
{
    result = text;
    result.replace(QStringLiteral("#PageTitle#"), title).replace(QStringLiteral("#PageNo#"), QString::number(pageNo));
}

// Builds a table of one row with texts at the left and right, leaving the centre as AddRow made
// it. The row pointer is only borrowed from the table, and the casts rely on new outer columns
// being text columns, as their results are used unchecked.
std::unique_ptr<THeaderFooterTable> oneRow(const QString& left, const QString& right)
{
    auto t = std::make_unique<THeaderFooterTable>(resolveForDialog);
    THeaderFooterTableRow* row = t->AddRow();
    dynamic_cast<THeaderFooterTextCol*>(row->FirstCol.get())->Text = left;
    dynamic_cast<THeaderFooterTextCol*>(row->ThirdCol.get())->Text = right;
    return t;
}

// Reads the unresolved text of the first row, placeholders included. Any tag but HFTagLeft reads
// the right cell, and the cell must be a text column.
QString cellText(const THeaderFooterTable* t, int tag)
{
    const THeaderFooterTableRow* row = t->GetRow(0);
    const THeaderFooterCol* col = tag == HFTagLeft ? row->FirstCol.get() : row->ThirdCol.get();
    return dynamic_cast<const THeaderFooterTextCol*>(col)->Text;
}

// Shows the dialog with a header and a footer of one row each and records what its callbacks
// deliver. The applied tables are moved into this struct, so a test can inspect them after the
// dialog has closed.
struct ShownDialog {
    ShownDialog()
    {
        dlg.OnApply = [this](std::unique_ptr<THeaderFooterTable> h, std::unique_ptr<THeaderFooterTable> f) {
            ++applied;
            header = std::move(h);
            footer = std::move(f);
        };
        // This callback runs when the dialog closes, not only on Cancel: the tests below count one
        // call after Escape, after OK and after the Cancel button.
        dlg.OnCancel = [this] { ++closed; };
        // Both tables end with this constructor while the dialog lives on, so the dialog must not
        // depend on them after SetTables returns.
        const auto h = oneRow(QStringLiteral("word #PageNo#"), QStringLiteral("#PageTitle#"));
        const auto f = oneRow(QStringLiteral("left"), QStringLiteral("right"));
        dlg.SetTables(h.get(), f.get());
        dlg.show();
        dlg.activateWindow();
        // Keyboard focus and key events need an active window, so the tests start only once it is.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    // Finds a cell's control in the first row of the header (false) or the footer (true), with the
    // labels indexed 0, 1, 2 from left to right.
    THFCellControl* label(bool footerTable, int tag) const
    {
        return dlg.Rows(footerTable).at(0)->Labels[tag == HFTagLeft ? 0 : tag == HFTagCenter ? 1 : 2];
    }
    THeaderFooterDialog dlg {resolveForDialog};
    int applied = 0;
    int closed = 0;
    std::unique_ptr<THeaderFooterTable> header;
    std::unique_ptr<THeaderFooterTable> footer;
};

} // namespace

TEST(HeaderFooterDlg, CellClickEditsInPlaceAndEscapeEndsTheEdit)
{
    ShownDialog s;
    // The labels show resolved text: "word #PageNo#" appears as "word 1" for page 1.
    EXPECT_EQ(s.label(false, HFTagLeft)->text(), QStringLiteral("word 1"));
    EXPECT_EQ(s.label(false, HFTagRight)->text(), QStringLiteral("Page Title"));
    // A graphic needs a cell to go into, so the button stays disabled until an editor is open.
    EXPECT_FALSE(s.dlg.findChild<QPushButton*>("BInsertGraphic")->isEnabled());
    EXPECT_EQ(s.dlg.findChild<QComboBox*>("CBFields")->currentText(), QStringLiteral("Page number"));

    THFCellControl* right = s.label(false, HFTagRight);
    QTest::mouseClick(right, Qt::LeftButton);
    ASSERT_TRUE(s.dlg.EditorPanel());
    EXPECT_TRUE(s.dlg.EditorPanel()->isVisible());
    // The editor takes the place of the label, which is hidden for as long as the edit lasts.
    EXPECT_FALSE(right->isVisible());
    // As a child of the header's box, the panel has the same coordinates as the labels, which
    // makes the comparisons of position below valid.
    EXPECT_EQ(s.dlg.EditorPanel()->parentWidget(), s.dlg.Box(false));
    KIVO_WAIT_EQ(s.dlg.EditorPanel()->y(), right->y());
    EXPECT_LE(s.dlg.EditorPanel()->geometry().right(), s.dlg.Box(false)->width());
    EXPECT_GT(s.dlg.EditorPanel()->x(), s.dlg.Box(false)->width() / 2) << "the right cell's editor stands right";
    EXPECT_TRUE(s.dlg.findChild<QPushButton*>("BInsertGraphic")->isEnabled());
    // A cell with one placeholder opens as three pieces: a line edit, the placeholder and another
    // line edit. The edits exist even when empty, so text can be typed on either side.
    ASSERT_EQ(s.dlg.PieceControls().size(), 3u);
    auto* last = qobject_cast<QLineEdit*>(s.dlg.PieceControls().back());
    ASSERT_TRUE(last);
    EXPECT_EQ(QApplication::focusWidget(), last);

    QTest::keyClicks(last, "X");
    QTest::keyClick(last, Qt::Key_Escape);
    EXPECT_FALSE(s.dlg.Editor().EditorOpen());
    EXPECT_TRUE(s.dlg.isVisible()) << "Escape in an edit only ends it";
    EXPECT_TRUE(right->isVisible());
    EXPECT_EQ(right->text(), QStringLiteral("Page TitelX"));
    // With no edit open, Escape now reaches the dialog itself and closes it without applying
    // anything.
    QTest::keyClick(&s.dlg, Qt::Key_Escape);
    EXPECT_FALSE(s.dlg.isVisible());
    EXPECT_EQ(s.closed, 1);
    EXPECT_EQ(s.applied, 0);
}

TEST(HeaderFooterDlg, APlaceholdersDeleteButtonRemovesItAfterItsClick)
{
    ShownDialog s;
    QTest::mouseClick(s.label(false, HFTagLeft), Qt::LeftButton);
    // "word #PageNo#" splits into the text "word ", the placeholder at index 1 and an empty text
    // after it.
    ASSERT_EQ(s.dlg.PieceControls().size(), 3u);
    QWidget* placeholder = s.dlg.PieceControls()[1];
    QToolButton* del = s.dlg.PieceDeleteButton(1);
    ASSERT_TRUE(del);
    EXPECT_FALSE(del->isVisible());
    // The delete button appears only after its placeholder has been clicked.
    QTest::mouseClick(placeholder, Qt::LeftButton);
    EXPECT_TRUE(del->isVisible());
    del->click();
    // Removing the piece at once would destroy the button while its own click is still being
    // handled, so the removal has to wait for the event loop.
    EXPECT_EQ(s.dlg.Editor().Pieces().size(), 3u) << "the delete waits for the click to return";
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.dlg.Editor().Pieces().size() == 2u; }, 5000));
    EXPECT_EQ(s.dlg.PieceControls().size(), 2u);

    // A field at the caret of the first piece.
    auto* first = qobject_cast<QLineEdit*>(s.dlg.PieceControls()[0]);
    ASSERT_TRUE(first);
    first->setFocus();
    // Position 4 lies between "word" and the space after it. The inserted field therefore splits
    // the piece, and the cell ends as "word#PageTitle# " with the space behind the placeholder.
    first->setCursorPosition(4);
    s.dlg.findChild<QComboBox*>("CBFields")->setCurrentText(QStringLiteral("Title of the page"));
    s.dlg.findChild<QPushButton*>("BFieldOK")->click();
    s.dlg.findChild<QCheckBox*>("CBDisableFooter")->click();
    s.dlg.findChild<QPushButton*>("BOK")->click();
    ASSERT_EQ(s.applied, 1);
    EXPECT_EQ(cellText(s.header.get(), HFTagLeft), QStringLiteral("word#PageTitle# "));
    EXPECT_FALSE(s.footer) << "a disabled footer is handed as none";
    // Disabling affects only what is handed over: the editor still holds its footer table.
    EXPECT_TRUE(s.dlg.Editor().Table(true));
    EXPECT_FALSE(s.dlg.isVisible());
    EXPECT_EQ(s.closed, 1);
}

TEST(HeaderFooterDlg, BorderBoxesRowsAndLayout)
{
    ShownDialog s;
    // Checking all four single borders adds up to the frame, so the frame box becomes checked and
    // the single boxes are locked.
    for (const char* name : {"CBHeaderLeft", "CBHeaderTop", "CBHeaderBottom", "CBHeaderRight"})
        s.dlg.findChild<QCheckBox*>(name)->click();
    EXPECT_TRUE(s.dlg.FramedBox(false)->isChecked());
    EXPECT_FALSE(s.dlg.BorderBox(false, hbLeft)->isEnabled());
    // Unchecking the frame clears all four borders and unlocks their boxes. The table follows,
    // with its top line back to psClear.
    s.dlg.FramedBox(false)->click();
    for (int b = 0; b < 4; ++b) {
        EXPECT_FALSE(s.dlg.BorderBox(false, b)->isChecked()) << b;
        EXPECT_TRUE(s.dlg.BorderBox(false, b)->isEnabled()) << b;
    }
    EXPECT_EQ(s.dlg.Editor().Table(false)->TopLine.Style, psClear);

    const int height = s.dlg.height();
    s.dlg.findChild<QPushButton*>("BAddFooterRow")->click();
    EXPECT_EQ(s.dlg.Rows(true).size(), 2u);
    EXPECT_GT(s.dlg.height(), height) << "the form follows its content";
    // Equal minimum and maximum heights mean the user cannot resize the form vertically, so it has
    // to adjust its own height whenever rows come or go.
    EXPECT_EQ(s.dlg.minimumHeight(), s.dlg.maximumHeight());
    s.dlg.Rows(true).at(1)->RowDelete->click();
    EXPECT_EQ(s.dlg.Editor().RowCount(true), 1);
    // Controls released with deleteLater exist until this event is delivered, so it is sent by
    // hand before the height is compared with the one before the row was added.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KIVO_WAIT_EQ(s.dlg.height(), height);

    // Rows split the box in thirds; the footer box lies below the header's Add Row button.
    const QFrame* box = s.dlg.Box(false);
    // One pixel is kept free on each side and the rest is split by whole-number division. A width
    // of 602 gives thirds of 200: the left cell starts at 1 and the right one ends at 601.
    const int third = (s.dlg.Rows(false).at(0)->Width - 2) / 3;
    KIVO_WAIT_EQ(s.label(false, HFTagLeft)->x(), 1);
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge after
    // it.
    KIVO_WAIT_EQ(s.label(false, HFTagRight)->geometry().right() + 1, 3 * third + 1);
    KIVO_WAIT_EQ(box->y(), 133);
    EXPECT_GT(s.dlg.Box(true)->y(), s.dlg.findChild<QPushButton*>("BAddHeaderRow")->geometry().bottom());
    EXPECT_GE(s.label(false, HFTagCenter)->width(), 50) << "an empty label can be clicked";

    // Disabling hides the table's controls; Cancel hands nothing.
    s.dlg.DisableBox(false)->click();
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(s.dlg.Rows(false).at(0)->RowDelete->isVisible());
    s.dlg.findChild<QPushButton*>("BCancel")->click();
    EXPECT_EQ(s.applied, 0);
    EXPECT_EQ(s.closed, 1);
}

TEST(HeaderFooterDlg, ALongCellSharesItsRowAndItsEditorStaysInItsBox)
{
    ShownDialog s;
    const QString longName
        = QStringLiteral("Test run: 2 (a very long run name that goes on and on and on past the middle "
                         "of the row and further still towards the page number)");
    const auto h = oneRow(longName, QStringLiteral("Page: 1 of 1"));
    const auto f = oneRow(QStringLiteral("left"), QStringLiteral("right"));
    // Setting tables on a dialog already shown replaces its rows, and the pending events are
    // handled so that the new layout is in place before it is measured.
    s.dlg.SetTables(h.get(), f.get());
    QApplication::processEvents();
    const QRect left = s.label(false, HFTagLeft)->geometry();
    const QRect right = s.label(false, HFTagRight)->geometry();
    EXPECT_LT(left.right(), right.left()) << "the cells overlap";
    // The short cell gets the full width its text asks for, so it is the long one that has to give
    // way.
    EXPECT_EQ(s.label(false, HFTagRight)->width(), s.label(false, HFTagRight)->sizeHint().width())
        << "the short cell keeps its width";
    EXPECT_LE(right.right(), s.dlg.Box(false)->width());
    test::SaveWidgetShot(s.dlg, QStringLiteral("header_footer_long_cell"));

    // Editing the long cell: the editor stays inside its box, its edit in view.
    QTest::mouseClick(s.label(false, HFTagLeft), Qt::LeftButton);
    ASSERT_TRUE(s.dlg.EditorPanel());
    EXPECT_LE(s.dlg.EditorPanel()->geometry().right(), s.dlg.Box(false)->width());
    QWidget* edit = s.dlg.PieceControls().back();
    // The last pixel column of the edit is translated from its own coordinates into those of the
    // box. It must fall between 0 and the box's width, or the edit would lie outside the visible
    // part.
    const QPoint editRight = edit->mapTo(s.dlg.Box(false), QPoint(edit->width() - 1, 0));
    EXPECT_LE(editRight.x(), s.dlg.Box(false)->width());
    EXPECT_GE(editRight.x(), 0);
}

TEST(HeaderFooterDlg, InsertGraphicPutsThePictureIntoTheCell)
{
    test::TempDir dir;
    // A plain colour saved as PNG, which is lossless, lets the pixel be compared exactly at the
    // end.
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(QColor(0, 0, 200));
    const QString file = dir.FilePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(file));
    // The scripted handler answers in place of a real file dialog. Nothing is queued for the first
    // click on the button, which therefore counts as cancelled.
    ScopedScriptedFileDialogs files;
    ShownDialog s;
    QTest::mouseClick(s.label(true, HFTagCenter), Qt::LeftButton);
    auto* insert = s.dlg.findChild<QPushButton*>("BInsertGraphic");
    ASSERT_TRUE(insert->isEnabled());
    // A cancelled choice and a file that is no picture change nothing.
    QTest::mouseClick(insert, Qt::LeftButton);
    files.EnqueueFile(dir.WriteFile(QStringLiteral("broken.png"), "not a picture"));
    QTest::mouseClick(insert, Qt::LeftButton);
    // Index 1 is the centre cell, which must still show no picture after the cancelled choice and
    // the unreadable file.
    EXPECT_FALSE(s.dlg.Rows(true).at(0)->Images[1]->isVisible());
    files.EnqueueFile(file);
    QTest::mouseClick(insert, Qt::LeftButton);
    // Each of the three clicks asked for a file once: the cancelled one, the broken one and the
    // good one.
    ASSERT_EQ(files.Requests().size(), 3u);
    EXPECT_EQ(files.Requests().back().Title, QStringLiteral("Load Graphic Object"));
    EXPECT_TRUE(s.dlg.Rows(true).at(0)->Images[1]->isVisible());
    QTest::mouseClick(s.dlg.findChild<QPushButton*>("BOK"), Qt::LeftButton);
    ASSERT_EQ(s.applied, 1);
    ASSERT_TRUE(s.footer);
    // Inserting the picture turns the centre column from text into a bitmap column, so the cast
    // gives null if the cell still holds text.
    const auto* picture = dynamic_cast<const THeaderFooterBmpCol*>(s.footer->GetRow(0)->SecondCol.get());
    ASSERT_NE(picture, nullptr);
    // The picture is handed over at its own size of 60 by 30, however the cell displays it.
    EXPECT_EQ(picture->Bitmap.size(), logo.size());
    EXPECT_EQ(picture->Bitmap.pixelColor(10, 10), QColor(0, 0, 200));
}
