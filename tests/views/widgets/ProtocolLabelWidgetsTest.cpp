/*
 * Builds the label, picture, memo and grid views from hand-made parameters and compares their
 * texts, geometry and export blocks with numbers worked out here. The helpers at the top make
 * parameters, pictures whose width gives away their index, and a recorder for memo events. A test
 * builds its parameters first and then the views on a plain QWidget, so the views go before both
 * when the test ends. Expected text widths are measured with the widget's own font, which keeps
 * them independent of the platform. The last test goes further and lets a template comparison open
 * its message box, reads the grid in it and answers by a timed click.
 */
#include "views/widgets/ProtocolLabelWidgets.h"

#include "core/SemaIds.h"
#include "core/boxes/MessageBoxes.h"
#include "core/widgets/GuiRegistry.h"
#include "core/widgets/ZEPCommonDialog.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"
#include "model/Parameter.h"
#include "tests/support/gui/Wait.h"
#include "tests/views/protocol/GeneratedSignatures.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/ResultRecords.h"
#include "views/widgets/ViewsWidgets.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The unit stands behind the values here, unlike in the TParameter constructor, so that tests
// without a unit can leave it out.
std::unique_ptr<TParameter> param(
    TSemaId id, const QString& title, const TResultRecordArray& values, const QString& unit = {}, int decimals = 0)
{
    return std::make_unique<TParameter>(id, title, unit, values, decimals);
}

std::unique_ptr<TParameter> comment(const QString& text)
{
    auto p = param(SP_Comment, QStringLiteral("Comment"), {TextRecord(text)});
    // The unlocked case of the Tab test types into this memo, so the parameter itself must allow
    // editing.
    p->SetReadOnly(false);
    return p;
}

int textWidth(const QWidget* w, const QString& text)
{
    // Measuring with the font of the widget under test gives the same advance that its text takes
    // on this platform; a fixed pixel count would hold for one font only.
    return QFontMetrics(w->font()).horizontalAdvance(text);
}

// Plain pictures: measurement types 10 + index pixels wide, reading directions 20 high.
class GeneratedPictures : public IParamImageProvider {
public:
    // The width tells a test which index was asked for: a picture 15 wide can only be measurement
    // type 5.
    QPixmap MessTypImage(int index) const override { return picture(10 + index, 12); }
    int ReadingDirImageCount() const override { return 16; }
    // With 16 pictures the indices run from 0 to 15, so the widths run from 30 to 45. The height
    // of 20 differs from a text row, which shows whether a row takes its height from the picture.
    QPixmap ReadingDirImage(int index) const override { return picture(30 + index, 20); }

private:
    static QPixmap picture(int width, int height)
    {
        QPixmap p(width, height);
        p.fill(Qt::darkCyan);
        return p;
    }
};

// Keeps the events in the order they arrive. The text is read from the sender during the call, so
// each entry is the memo's content at that moment.
struct RecordingMemoEvents : IParamMemoEvents {
    void CommentEdited(TParameterMemo* sender) override { edited.push_back(sender->GetMemoText()); }
    void MemoFocusChanged(TParameterMemo*, bool focused) override { focus.push_back(focused); }
    QStringList edited;
    std::vector<bool> focus;
};

} // namespace

TEST(ProtocolLabelWidgets, ListPutsAllValuesIntoOneColumn)
{
    QWidget box;
    box.resize(500, 400);
    const auto text = TParameter::CreateText("Measurement settings");
    const auto name = param(SP_TestName, "Test name", {TextRecord("Long test name")});
    const auto volume = param(SP_WashVol, "Washing volume", {DoubleRecord(150)}, QString::fromUtf8("\u00B5l"));
    // An integer zero drops its row, while the boolean zero of the next parameter keeps one and
    // shows a multiplication sign.
    const auto zero = param(SP_WashCycles, "Washing cycles", {IntRecord(0)});
    const auto mode = param(SP_WashMode, "Mode", {OrdinalRecord(tpBoolean, 0)});
    const auto direction = param(SP_ReadingDir, "Reading direction", {OrdinalRecord(tpDirections, dBiRightVerBottom)});
    GeneratedPictures pictures;
    // The pictures are declared before the installation and the list after it, so the provider is
    // in place while the list exists and outlives its own installation.
    TScopedInstall<IParamImageProvider> installed(ParamImageProviderInstance(), &pictures);

    TVerticalParameterList list(
        &box, {text.get(), name.get(), volume.get(), zero.get(), mode.get(), direction.get()}, 8, 20);
    box.show();
    ASSERT_EQ(list.Count(), 5); // the zero cycles make no row
    auto* nameRow = dynamic_cast<TParameterLabel*>(list.Item(1));
    auto* volumeRow = dynamic_cast<TParameterLabel*>(list.Item(2));
    auto* modeRow = dynamic_cast<TParameterLabel*>(list.Item(3));
    auto* imageRow = dynamic_cast<TParameterImage*>(list.Item(4));
    ASSERT_TRUE(nameRow && volumeRow && modeRow && imageRow);
    EXPECT_EQ(volumeRow->GetCaptionText(), QString::fromUtf8("Washing volume [\u00B5l]:"));
    EXPECT_EQ(volumeRow->GetValueText(), "150");
    EXPECT_EQ(modeRow->GetValueText(), QString::fromUtf8("\u00D7"));
    EXPECT_EQ(list.Item(0)->GetTop(), 20);
    // The first row starts at 20 and the second at 37, so a text row takes 17 pixels.
    EXPECT_EQ(list.Item(1)->GetTop(), 37);
    EXPECT_EQ(list.Item(4)->GetTop(), 20 + 4 * ParamRowHeight);

    // Every value starts where the widest caption ends.
    const int valueLeft = 8 + list.MaxTitleWidth() + ParamValueGap;
    for (TParameterLabel* row : {nameRow, volumeRow, modeRow})
        KIVO_WAIT_EQ(row->ValueLabel(0)->x(), valueLeft) << row->GetCaptionText().toStdString();
    KIVO_WAIT_EQ(imageRow->Image()->x(), valueLeft);
    // The free text counts as caption and as value.
    const int free = textWidth(nameRow->Caption(), "Measurement settings");
    EXPECT_EQ(list.MaxTitleWidth(), std::max(free, textWidth(nameRow->Caption(), volumeRow->GetCaptionText())));
    // The picture takes part in the value width too: the reading direction used here asks for
    // index 15, which gives 30 + 15 = 45 pixels.
    EXPECT_EQ(list.MaxValueWidth(), std::max({free, textWidth(nameRow->Caption(), "Long test name"), 30 + 15}));
    // Setting a common width must leave the left edge of the values where it was; only the labels'
    // width becomes 120.
    list.SetValueWidths(120);
    for (TParameterLabel* row : {nameRow, volumeRow, modeRow}) {
        KIVO_WAIT_EQ(row->ValueLabel(0)->x(), valueLeft);
        KIVO_WAIT_EQ(row->ValueLabel(0)->width(), 120);
    }
    EXPECT_EQ(imageRow->Description, "bidirectional, vertical right to left, bottom to top");
    EXPECT_EQ(imageRow->Image()->pixmap().height(), 20);
    // Four text rows count with the row height and the picture row with its own 20 pixels: 4 * 17
    // + 20 = 88.
    EXPECT_EQ(list.TotalHeight(), ParamRowHeight * 4 + 20);

    // Restacking closes the gaps from the first view down.
    list.Item(0)->SetTop(100);
    // Only the first view was moved by hand. Restack takes its top as the start and places the
    // others below it, so the picture row lands at 100 + 4 * 17 = 168, and the child widgets have
    // to follow.
    list.Restack();
    EXPECT_EQ(list.Item(4)->GetTop(), 100 + 4 * ParamRowHeight);
    KIVO_WAIT_EQ(volumeRow->ValueLabel(0)->y(), volumeRow->GetTop());
    KIVO_WAIT_EQ(imageRow->Image()->y(), imageRow->GetTop());

    // The conversion fills this pointer and reports success by its return value. In the block the
    // first index is the row and the second the column, with captions in column 0 and values in
    // column 1.
    std::unique_ptr<TParamListInfo> block;
    ASSERT_TRUE(ListToParamInfo(list, block));
    ASSERT_EQ(block->RowCount(), 5);
    EXPECT_FALSE(block->Values[0][0].isValid()); // the single label
    EXPECT_EQ(block->Values[1][1], QVariant("Long test name"));
    // The volume goes out as a number and not as the shown text "150", so the receiver can go on
    // calculating with it.
    EXPECT_EQ(block->Values[2][1].typeId(), QMetaType::Double);
    // A picture has no text of its own, so its description stands in for it in the block.
    EXPECT_EQ(block->Values[4][1], QVariant(imageRow->Description));
    // The grid conversion answers false for a view that is not a grid and for a null pointer.
    EXPECT_FALSE(GridToParamInfo(list.Item(1), block));
    EXPECT_FALSE(GridToParamInfo(nullptr, block));
    // The zero cycles are the only parameter, so this list has no rows and the conversion reports
    // that there is nothing to export.
    TVerticalParameterList empty(&box, {zero.get()}, 0, 0);
    EXPECT_FALSE(ListToParamInfo(empty, block));
}

TEST(ProtocolLabelWidgets, MeasurementTypePictureReplacesTheCaption)
{
    QWidget box;
    GeneratedPictures pictures;
    TScopedInstall<IParamImageProvider> installed(ParamImageProviderInstance(), &pictures);
    const auto type = param(SP_MeasTyp, "Measurement type", {OrdinalRecord(tpMessTypID, MESSID_LUMI)});
    TParameterImage top(&box, type.get(), 5, 5, 1);
    EXPECT_EQ(top.GetCaptionText(), "");
    // The last constructor argument picks between two pictures of the same measurement type: 1
    // leads to index 5 here and 0 to index 4, as the widths 15 and 14 show.
    EXPECT_EQ(top.Image()->pixmap().width(), 10 + 5);
    TParameterImage bottom(&box, type.get(), 5, 5, 0);
    EXPECT_EQ(bottom.GetValueWidth(), 10 + 4);
    EXPECT_EQ(bottom.Description, "-");
    const auto none = param(SP_MeasTyp, "Measurement type", {OrdinalRecord(tpMessTypID, MESSID_UNDEF)});
    TParameterImage empty(&box, none.get(), 5, 5, 0);
    // For the undefined type the view takes no height, so it leaves no gap in a stack.
    EXPECT_EQ(empty.GetHeight(), 0);
}

TEST(ProtocolLabelWidgets, SingleLabelWrapsWhenItDoesNotFitItsParent)
{
    QWidget box;
    box.resize(200, 100);
    const QString longText = QStringLiteral("A free text that is much wider than the group box it stands in");
    TSingleLabel wrapped(&box, longText, 10, 0);
    // Guards the test itself: the label has 200 - 10 - 20 = 170 pixels, and with a narrow font the
    // text might fit and nothing would wrap.
    ASSERT_GT(textWidth(wrapped.Label(), longText), 170);
    EXPECT_TRUE(wrapped.Label()->wordWrap());
    KIVO_WAIT_EQ(wrapped.Label()->width(), 200 - 10 - 20);
    EXPECT_EQ(wrapped.GetHeight(), 2 * ParamRowHeight);
    TSingleLabel plain(&box, QStringLiteral("Short"), 10, 20);
    EXPECT_FALSE(plain.Label()->wordWrap());
    EXPECT_EQ(plain.GetWidth(), textWidth(plain.Label(), "Short"));
    EXPECT_EQ(plain.GetHeight(), ParamRowHeight);
    EXPECT_FALSE(plain.IsEmpty());
    {
        // The parent widget would keep the QLabel until its own end. The count falls from 3 to 2
        // without any event processing in between, so the view must delete its label directly in
        // its destructor.
        TSingleLabel gone(&box, QStringLiteral("Gone"), 0, 40);
        EXPECT_EQ(box.findChildren<QLabel*>().size(), 3);
    }
    EXPECT_EQ(box.findChildren<QLabel*>().size(), 2);
}

TEST(ProtocolLabelWidgets, MemoScrollsOnlyWhenItsLinesNeedIt)
{
    QWidget box;
    box.resize(400, 300);
    const auto audit = param(SP_AuditTrail, "Audit trail", {TextRecord("Created\r\nChecked")});
    TParameterMemo memo(&box, audit.get(), 0, 0, ParamMemoHeight);
    EXPECT_EQ(memo.GetHeight(), ParamMemoHeight);
    KIVO_WAIT_EQ(memo.Memo()->x(), memo.GetTitleWidth() + ParamValueGap);
    // The memo fills the parent up to a right margin of 10 pixels.
    KIVO_WAIT_EQ(memo.Memo()->width(), 400 - memo.Memo()->x() - 10);
    EXPECT_EQ(memo.Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(memo.Memo()->isReadOnly());

    const auto lines = param(SP_AuditTrail, "Audit trail", {TextRecord("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8")});
    TParameterMemo full(&box, lines.get(), 0, 100, ParamMemoHeight);
    EXPECT_EQ(full.Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    full.SetMemoHeight(400);
    // The scroll bar policy is looked at after this call, which weighs the eight lines against the
    // new height; the test does not ask SetMemoHeight alone to update it.
    full.MemoChanged(false);
    EXPECT_EQ(full.GetHeight(), 400);
    EXPECT_EQ(full.Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    full.SetTop(150);
    EXPECT_EQ(full.GetTop(), 150);
    KIVO_WAIT_EQ(full.Caption()->y(), 150);

    // A small height argument gives one row; an empty text one blank.
    TParameterMemo small(&box, comment("").get(), 0, 0, 10);
    EXPECT_EQ(small.GetHeight(), ParamRowHeight);
    EXPECT_EQ(small.GetMemoText(), " ");
}

TEST(ProtocolLabelWidgets, CommentMemoIsReachedByTabAndLockedForSignedOrReadOnlyRuns)
{
    const QString signatures = GeneratedRunSignatures(5);
    ASSERT_FALSE(signatures.isEmpty());
    // Run 7 counts as read-only although it has no signatures, which separates the two reasons for
    // a lock.
    struct ReadOnlyRuns : InMemoryTestRunManager {
        bool IsTestRunReadOnly(int32_t run) const override { return run == 7; }
    } runs;

    struct Case {
        const char* name;
        int run;
        QString signatures;
        bool locked;
    };
    const Case cases[] = {
        {"run 5, signed", 5, signatures, true},
        {"run 7, opened read-only", 7, QString(), true},
        {"run 3", 3, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParameterList run;
        // IsCommentLocked receives nothing but the parameter list, so the run number has to travel
        // in it for run 7 to be recognised.
        run.AddParameter(param(SP_MeasDBNr, "Number", {IntRecord(c.run)}));
        run.AddParameter(param(SP_Signatures, "Signatures", {TextRecord(c.signatures)}));
        run.AddParameter(comment("Before"));
        ASSERT_EQ(IsCommentLocked(&run), c.locked);

        QWidget window;
        window.resize(500, 300);
        // Qt's default Tab order follows the order of creation. The line edit comes first, then
        // the list with the comment before the signatures, and the Tab steps below rely on that.
        auto* first = new QLineEdit(&window);
        first->setObjectName("First");
        RecordingMemoEvents events;
        TVerticalParameterList list(&window, {run.GetParameter(SP_Comment), run.GetParameter(SP_Signatures)}, 10, 40,
            {&events, IsCommentLocked(&run)});
        window.show();
        // Widgets get keyboard focus only in the active window, so activation comes before
        // setFocus, and the pending events are handled before the first key.
        QApplication::setActiveWindow(&window);
        first->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        auto* memo = dynamic_cast<TParameterMemo*>(list.Item(0));
        ASSERT_TRUE(memo);
        QTest::keyClick(first, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_TRUE(memo->Memo()->hasFocus());
        EXPECT_EQ(events.focus, std::vector<bool> {true});

        // Moves the cursor behind "Before", so that the typed letter gives "BeforeX". The key is
        // sent to a locked memo as well, which must ignore it.
        memo->Memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo->Memo(), "X");
        EXPECT_EQ(memo->Memo()->isReadOnly(), c.locked);
        // A locked memo looks locked: the edit's background is the window's, not the one of a field to type in.
        const QPalette& look = memo->Memo()->palette();
        EXPECT_EQ(look.color(QPalette::Base) == look.color(QPalette::Window), c.locked);
        // A counter-check: if the platform's palette had one colour for both roles, the comparison
        // above would say nothing about locking.
        EXPECT_NE(first->palette().color(QPalette::Base), first->palette().color(QPalette::Window));
        EXPECT_EQ(memo->GetMemoText(), c.locked ? "Before" : "BeforeX");
        EXPECT_EQ(events.edited, c.locked ? QStringList() : QStringList {"BeforeX"});
        // Tab goes on to the signatures: a memo is no place for tabs.
        auto* signatureMemo = dynamic_cast<TParameterMemo*>(list.Item(1));
        ASSERT_TRUE(signatureMemo);
        QTest::keyClick(memo->Memo(), Qt::Key_Tab);
        EXPECT_TRUE(signatureMemo->Memo()->hasFocus());
        // Both memos report to the same receiver: the comment gains focus, loses it, and the
        // signatures gain it.
        EXPECT_EQ(events.focus, (std::vector<bool> {true, false, true}));
        // The signatures stay read-only even for run 3, whose comment can be edited.
        EXPECT_TRUE(signatureMemo->Memo()->isReadOnly());
        EXPECT_FALSE(signatureMemo->GetMemoText().contains("PublicKey"));
    }
}

TEST(ProtocolLabelWidgets, GridsAreSizedTaggedAndTakeNoInput)
{
    QWidget box;
    QPalette palette = box.palette();
    // An unusual background colour shows that a grid takes over its parent's colour and not the
    // default one.
    palette.setColor(box.backgroundRole(), QColor(0xE0, 0xE8, 0xF0));
    box.setPalette(palette);
    box.resize(600, 400);
    const auto volumes = param(SP_WashVol, "Volume", {DoubleRecord(100), DoubleRecord(200)});
    // One speed against two volumes leaves a cell without a value; the horizontal grid shows "-"
    // there.
    const auto speeds = param(SP_InjectionSpeed, "Speed", {IntRecord(5)});
    THorizontalParameterGrid horizontal(&box, {"#", "Volume", "Speed"}, {volumes.get(), speeds.get()}, 5, 5);
    TVerticalParameterGrid vertical(&box, {"", "1", "2"}, {volumes.get(), speeds.get()}, 5, 100);
    box.show();

    QTableWidget* h = horizontal.Grid();
    EXPECT_EQ(h->property("tag").toInt(), 2);
    EXPECT_EQ(vertical.Grid()->property("tag").toInt(), 1);
    // Parameters are columns in this grid: one caption row and one row for each of the two
    // volumes.
    EXPECT_EQ(h->rowCount(), 3);
    EXPECT_EQ(h->item(2, 2)->text(), "-");
    KIVO_WAIT_EQ(h->rowHeight(1), ParamRowHeight);
    KIVO_WAIT_EQ(h->height(), 3 * 18 - 2);
    EXPECT_EQ(h->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(h->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(h->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(horizontal.BackColour, QColor(0xE0, 0xE8, 0xF0));
    EXPECT_EQ(h->palette().color(QPalette::Base), QColor(0xE0, 0xE8, 0xF0));
    EXPECT_EQ(vertical.GetRowCount(), 3);
    // textAlignment also carries vertical flags, so the mask is needed before comparing.
    EXPECT_EQ(vertical.Grid()->item(1, 0)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(vertical.Grid()->item(1, 1)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(vertical.GetTitleWidth(), textWidth(vertical.Grid(), "Volume:"));
    KIVO_WAIT_EQ(vertical.Grid()->columnWidth(0), vertical.GetTitleWidth() + 10);

    // While the views rebuild, a grid leaves its cells unpainted.
    const auto textPixels = [&] {
        // Counts dark pixels in the cell of the first volume. The background 0xE0E8F0 has a
        // lightness of (240 + 224) / 2 = 232, far above the limit of 128, so only the text is
        // counted.
        const QRect cell = h->visualItemRect(h->item(1, 1));
        const QImage image = h->viewport()->grab().toImage().copy(cell);
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += image.pixelColor(x, y).lightness() < 128;
        return dark;
    };
    EXPECT_GT(textPixels(), 0);
    // The flag is shared and not part of one grid, so it has to be reset below. The check in
    // between is an EXPECT, which lets the test run on to the reset when it fails.
    ParamViewPaintSuspended = true;
    EXPECT_EQ(textPixels(), 0);
    ParamViewPaintSuspended = false;
    EXPECT_GT(textPixels(), 0);

    std::unique_ptr<TParamListInfo> block;
    ASSERT_TRUE(GridToParamInfo(&vertical, block));
    EXPECT_EQ(block->Captions, (QStringList {"", "1", "2"}));
    // The caption row counts as row 0 in the block, so the first volume stands at row 1, column 1.
    EXPECT_DOUBLE_EQ(block->Values[1][1].toDouble(), 100);

    // The kinetic table's grid without parameters: nothing to show and nothing to export.
    TVerticalParameterGrid none(&box, {"", "1"}, {}, 5, 200);
    EXPECT_EQ(none.GetColCount(), 0);
    EXPECT_EQ(none.GetRowCount(), 0);
    EXPECT_FALSE(GridToParamInfo(&none, block));
    const TBArray hideAll = {false, false};
    auto hidden = TVerticalParameterGrid::CreateWithColumns(&box, {"", "1", "2"}, {volumes.get()}, 5, 300, hideAll);
    // Two rows would be expected for captions and one parameter; with both value columns switched
    // off a single row is left.
    EXPECT_EQ(hidden->GetRowCount(), 1);
}

TEST(ProtocolLabelWidgets, TemplateComparisonBoxHoldsTheGridOfTheDifferingPairs)
{
    // The empty maker has to go into the slot before InstallViewsWidgets runs; in the other order
    // it would replace what that call puts there.
    TScopedGuiMaker<TParameterGridFactory> grid {Gui().ParameterGrid, {}};
    InstallViewsWidgets();
    TQtMessageBoxHandler handler;
    TScopedInstall<IMessageBoxHandler> boxes(MessageBoxHandlerInstance(), &handler);
    std::vector<std::vector<QString>> seen;
    QString title;
    TQtMessageBoxHandler::BeforeShow = [&](TZEPDialog* d) {
        title = d->windowTitle();
        if (auto* grid = d->findChild<QTableWidget*>("CompareParameterGrid")) {
            EXPECT_TRUE(d->TextAreaPanel()->isAncestorOf(grid));
            EXPECT_EQ(grid->property("tag").toInt(), 1);
            for (int r = 0; r < grid->rowCount(); ++r) {
                seen.emplace_back();
                for (int c = 0; c < grid->columnCount(); ++c)
                    seen.back().push_back(grid->item(r, c)->text());
            }
        }
        // The hook runs before the box is shown, so the click is queued for the box's event loop.
        // With the dialog as context the timer is dropped if the dialog goes first. Button 3 is
        // what the comparison returns as 3 below.
        QTimer::singleShot(0, d, [d] { d->ClickButton(3); });
    };
    // The hook is static and refers to locals of this test. The guard is declared after them and
    // therefore clears the hook before they end, also when an ASSERT leaves early.
    const auto clear = qScopeGuard([] { TQtMessageBoxHandler::BeforeShow = nullptr; });

    TParameterList run;
    run.AddParameter(param(SP_MeasTyp, "Measurement type", {OrdinalRecord(tpMessTypID, MESSID_ABSORP)}));
    run.AddParameter(param(SP_NoOfCycles, "Cycles", {IntRecord(10)}));
    TParameterList stored;
    stored.AddParameter(param(SP_MeasTyp, "Measurement type", {OrdinalRecord(tpMessTypID, MESSID_LUMI)}));
    stored.AddParameter(param(SP_NoOfCycles, "Cycles", {IntRecord(10)}));
    stored.AddParameter(param(SP_TestName, "Test name", {TextRecord("Template")}));
    TProcessChain chain;
    EXPECT_EQ(chain.CompareTemplateParameters(&run, stored), 3);
    EXPECT_EQ(title, "Warning");
    // One caption row and two differences: the cycles are 10 on both sides and get no row.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<QString> {"     ", "   Template   ", "   Testrun   "}));
    EXPECT_EQ(seen[1], (std::vector<QString> {"Measurement type:", "Luminescence", "Absorbance"}));
    // A parameter that only the template has still counts as a difference, with "-" on the side of
    // the run.
    EXPECT_EQ(seen[2], (std::vector<QString> {"Test name:", "Template", "-"}));
}
