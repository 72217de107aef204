// The protocol pages of the real main window, offscreen, on runs of the generated installation opened through the
// window's controller: the pages fill with the run's tables (captions and values readable, text painted inside
// every group box), the protocol's comment memo edits the run unless it is signed, a signed run of an older
// program opens as an unsigned working copy, and the page prints a section per table.
#include "app/mainwindow/pages/ParameterPages.h"
#include "app/widgets/PrintMainFormAdapter.h"
#include "core/SemaIds.h"
#include "core/widgets/PanelPrint.h"
#include "data/rules/ParameterList.h"
#include "tests/support/FakePageSink.h"
#include "tests/support/gui/TextInImage.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/CommentMemo.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/widgets/ProtocolLabelWidgets.h"
#include "views/widgets/ProtocolTableWidgets.h"
#include "views/widgets/ProtocolViewController.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPlainTextEdit>

using namespace kivo;
using namespace kivo::test;

namespace {

struct ProtocolPages : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    TViewController* Page(TPageIndex page) const
    {
        TParameterPages& pages = form->ParameterPages();
        IParamViewController& controller = page == TPageIndex::Protocol ? pages.Protocol()
            : page == TPageIndex::HiddenParameters                      ? pages.HiddenParameters()
                                                                        : pages.UserParameters();
        return dynamic_cast<TViewController*>(&controller);
    }
    // The page's tab shown, as a click on it would.
    TViewController* Show(TPageIndex page)
    {
        form->WorkingPages()->setTabVisible(int(page), true);
        form->WorkingPages()->setCurrentIndex(int(page));
        QApplication::processEvents();
        return Page(page);
    }
    TParameterMemo* CommentMemo() const { return test::CommentMemo(*Page(TPageIndex::Protocol)); }
};

// Every text a table shows: its title, labels, memos and grid cells.
QStringList TableTexts(const QWidget* table)
{
    QStringList texts;
    if (auto* box = qobject_cast<const QGroupBox*>(table))
        texts << box->title().trimmed();
    for (const QLabel* label : table->findChildren<QLabel*>())
        texts << label->text();
    for (const QPlainTextEdit* memo : table->findChildren<QPlainTextEdit*>())
        texts << memo->toPlainText();
    for (const QAbstractItemView* view : table->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!model)
            continue;
        for (int c = 0; c < model->columnCount(); ++c)
            texts << model->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                texts << model->index(r, c).data().toString();
    }
    return texts;
}

QStringList ProtocolTexts(const TViewController& page)
{
    QStringList texts;
    for (const TParamTable* table : page.Tables())
        texts << TableTexts(table);
    return texts;
}

// Pixels of text colour (dark) in the group box as it paints.
int DarkTextPixels(QWidget* box)
{
    const QImage image = box->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 96;
    return dark;
}

// Text is painted inside every visible table of the page.
void ExpectTextPainted(const TViewController& page)
{
    for (TParamTable* table : page.Tables()) {
        if (table->isVisible()) {
            EXPECT_GT(DarkTextPixels(table), 20) << table->title().toStdString();
        }
    }
}

} // namespace

// The parameter pages of runs 1, 2 (kinetic, two chromatics), 4 (spectrum), 5 (signed) and 12 (orbital scan):
// the tables the run's parameters call for, with their captions and values readable and painted; the "21 CFR part
// 11" page with the run's audit trail and its signature state.
TEST(ProtocolPagesEndToEnd, PagesOfTheRunsShowTheirTables)
{
    struct Case {
        int32_t Run;
        QStringList Titles; // the protocol page's tables in order
        QStringList Values; // among the protocol page's texts
        QStringList UserValues; // among the "21 CFR part 11" page's texts
    };
    const QStringList plate {"Basic settings", "Plate settings", "Optic settings", "General settings", "Comment"};
    const Case cases[] = {
        {1, plate, {"Absorbance", "PLATE96", "450", "Probe 25 µl"}, {"No signature", "Operator1"}},
        {2, {"Basic settings", "Well settings", "Optic settings", "General settings", "Comment"},
            {"Fluorescence (FI), multichromatic", "Kinetic window", "485", "520", "544", "590"}, {"No signature"}},
        {4, plate, {"Absorbance spectrum", "400-700", "10"}, {"No signature"}},
        {5, plate, {"Absorbance"}, {"Signatures:"}},
        {12, plate, {"Orbital averaging", "3"}, {"No signature"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Run);
        ProtocolPages f({c.Run});
        ASSERT_TRUE(f.Ready());
        TViewController* protocol = f.Show(TPageIndex::Protocol);
        ASSERT_NE(protocol, nullptr);
        EXPECT_EQ(protocol->ParamList(), f.Chain()->GetParameters()) << "the current run's list is shown";
        QStringList titles;
        for (TParamTable* table : protocol->Tables())
            titles << table->title().trimmed();
        EXPECT_EQ(titles, c.Titles);
        ExpectTextPainted(*protocol);
        const QStringList texts = ProtocolTexts(*protocol);
        for (const QString& value : c.Values)
            EXPECT_TRUE(texts.contains(value)) << value.toStdString() << " in " << texts.join('|').toStdString();
        SaveWidgetShot(*f.form, QStringLiteral("protocol-run%1").arg(c.Run));

        TViewController* user = f.Show(TPageIndex::UserParameters);
        ASSERT_NE(user, nullptr);
        EXPECT_TRUE(f.form->WorkingPages()->isTabVisible(int(TPageIndex::UserParameters)));
        const QStringList userTexts = ProtocolTexts(*user);
        for (const QString& value : c.UserValues)
            EXPECT_TRUE(userTexts.contains(value))
                << value.toStdString() << " in " << userTexts.join('|').toStdString();
        EXPECT_FALSE(userTexts.filter(QStringLiteral("Test run %1 measured").arg(c.Run)).isEmpty())
            << "the audit trail's first line";
        ExpectTextPainted(*user);
        SaveWidgetShot(*f.form, QStringLiteral("protocol-cfr-run%1").arg(c.Run));

        TViewController* hidden = f.Show(TPageIndex::HiddenParameters);
        ASSERT_NE(hidden, nullptr);
        EXPECT_EQ(hidden->ParamList(), f.Chain()->GetParameters());
        ExpectTextPainted(*hidden);
    }
}

// A comment typed into run 1's memo reaches the chain; run 5 is signed and its memo takes nothing.
TEST(ProtocolPagesEndToEnd, CommentTypedIntoTheMemoReachesTheRunUnlessSigned)
{
    {
        ProtocolPages f({1});
        ASSERT_TRUE(f.Ready());
        f.Show(TPageIndex::Protocol);
        TParameterMemo* memo = f.CommentMemo();
        ASSERT_NE(memo, nullptr);
        ASSERT_FALSE(memo->Memo()->isReadOnly());
        ASSERT_TRUE(f.Activate(f.form.get()));
        memo->Memo()->setFocus();
        memo->Memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo->Memo(), "Checked by QA");
        QApplication::processEvents();
        EXPECT_TRUE(f.Chain()->Comment().endsWith("Checked by QA")) << f.Chain()->Comment().toStdString();
    }
    {
        ProtocolPages f({5});
        ASSERT_TRUE(f.Ready());
        f.Show(TPageIndex::Protocol);
        const QString before = f.Chain()->Comment();
        TParameterMemo* memo = f.CommentMemo();
        ASSERT_NE(memo, nullptr);
        EXPECT_TRUE(memo->Memo()->isReadOnly());
        ASSERT_TRUE(f.Activate(f.form.get()));
        memo->Memo()->setFocus();
        QTest::keyClicks(memo->Memo(), "X");
        EXPECT_EQ(f.Chain()->Comment(), before);
    }
}

// Run 6 carries an older program's signature: opened through "Copy and Open" the copy shows no signature, the
// working copy's audit line and an editable comment.
TEST(ProtocolPagesEndToEnd, SignedRunOfAnOlderProgramOpensAsAnUnsignedCopy)
{
    ProtocolPages f(std::vector<int32_t> {});
    ASSERT_TRUE(f.started && f.exposed);
    f.program.Boxes.EnqueueButton(1); // "Copy and Open"
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {6}, false).Loaded, 1) << f.LastBox();
    ASSERT_NE(f.Chain(), nullptr);
    EXPECT_NE(f.Chain()->GetRawDataTestRunID(), 6) << "the working copy is open";
    TViewController* user = f.Show(TPageIndex::UserParameters);
    ASSERT_NE(user, nullptr);
    const QStringList texts = ProtocolTexts(*user);
    EXPECT_TRUE(texts.contains("No signature")) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.filter("Unsigned working copy of run 6").isEmpty()) << texts.join('|').toStdString();
    ASSERT_NE(f.Show(TPageIndex::Protocol), nullptr);
    TParameterMemo* memo = f.CommentMemo();
    ASSERT_NE(memo, nullptr);
    EXPECT_FALSE(memo->Memo()->isReadOnly());
}

// Run 2's protocol page printed onto one tall page: one section per visible table, one under the other.
TEST(ProtocolPagesEndToEnd, PrintedPageHasASectionPerTable)
{
    ProtocolPages f({2});
    ASSERT_TRUE(f.Ready());
    TViewController* protocol = f.Show(TPageIndex::Protocol);
    ASSERT_NE(protocol, nullptr);
    const QWidget* panel = protocol->Content();
    TFakePageSink sink(2400, 100000);
    const TPanelPrintMetrics metrics = PanelPrintMetrics(
        panel->font(), sink.TargetPixelsPerInch(ptPrinter), panel->logicalDpiY(), 2400, panel->width(), false);
    int sections = 0;
    int height = 0;
    for (const TParamTable* table : protocol->Tables()) {
        if (!table->isVisibleTo(panel))
            continue;
        const TZEPBitmap section = RenderGroupBoxSection(table, metrics, 2400);
        EXPECT_FALSE(section.isNull()) << "a visible table prints: " << table->title().toStdString();
        height += section.height();
        ++sections;
    }
    ASSERT_GT(sections, 2);
    ASSERT_EQ(PrintGroupBoxPanel(&sink, panel, false, ptPrinter, "Protocol Information", true), prPlaced);
    ASSERT_EQ(sink.Parts.size(), 1u);
    EXPECT_EQ(sink.Parts[0].Title, "Protocol Information");
    EXPECT_EQ(sink.Parts[0].UsedHeight, height + 10 * (sections - 1));
}

// Runs 1 and 5 (signed) printed through the window's print routine: the run's comment and every entry of the audit
// trail and of the signatures stand on the printed pages, read back from the part bitmaps.
TEST(ProtocolPagesEndToEnd, PrintedPagesHoldTheCommentAndTheAuditTrail)
{
    struct Page {
        TPageIndex Index;
        TPrintPanel Panel;
        const char* Title;
    };
    const Page pages[] = {{TPageIndex::Protocol, ppProtocol, "Protocol Information"},
        {TPageIndex::UserParameters, ppCfrPart11, "21 CFR Part 11"}};
    for (int32_t run : {1, 5}) {
        SCOPED_TRACE(run);
        ProtocolPages f({run});
        ASSERT_TRUE(f.Ready());
        int memoLines = 0;
        for (const Page& page : pages) {
            SCOPED_TRACE(page.Title);
            TViewController* controller = f.Show(page.Index);
            ASSERT_NE(controller, nullptr);
            const QWidget* panel = controller->Content();
            TFakePageSink sink(2400, 3400);
            ASSERT_EQ(f.form->PrintForm().PrintPanel(&sink, page.Panel, false, ptPrinter, page.Title, true), prPlaced);
            std::vector<TPrintedInk> printed;
            for (const TFakePageSink::Part& part : sink.Parts)
                printed.emplace_back(part.Bitmap.copy(0, 0, part.Bitmap.width(), part.UsedHeight));
            const auto shown = [&printed](const QString& text, const QFont& font) {
                return std::any_of(
                    printed.begin(), printed.end(), [&](const TPrintedInk& ink) { return ink.Shows(text, font); });
            };
            const QFont font = PanelPrintMetrics(
                panel->font(), sink.TargetPixelsPerInch(ptPrinter), panel->logicalDpiY(), 2400, panel->width(), false)
                                   .Font;
            for (const QPlainTextEdit* memo : panel->findChildren<QPlainTextEdit*>()) {
                if (!memo->isVisibleTo(panel))
                    continue;
                for (QString line : memo->toPlainText().split(QLatin1Char('\n'))) {
                    line = line.replace(QLatin1Char('\t'), QStringLiteral("  ")).trimmed().left(16).trimmed();
                    if (line.isEmpty())
                        continue;
                    ++memoLines;
                    EXPECT_TRUE(shown(line, font)) << line.toStdString();
                }
            }
        }
        // The comment, the audit trail's first line and, for the signed run, its signature at least.
        EXPECT_GE(memoLines, run == 5 ? 3 : 2);
    }
}
