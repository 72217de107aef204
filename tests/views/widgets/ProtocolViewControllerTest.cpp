/*
 * Drives the protocol, hidden-parameter and user pages with a small made-up run and checks the
 * table stack, its layout, comment editing, keyboard use and export. The usual path is to make a
 * parameter list, create a controller, show its box in a ParamPage and only then call Build, so
 * that the tables are laid out at a real size. Exports go to a recording sink that takes the
 * factory's slot and writes down the steps in order. Controllers can share one display copy of the
 * parameters, apart from the run itself. The last test builds all three pages for generated runs
 * and saves pictures of them.
 */
#include "views/widgets/ProtocolViewController.h"

#include "core/SemaIds.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"
#include "model/Parameter.h"
#include "tests/data/DalFixture.h"
#include "tests/support/gui/Wait.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/ResultRecords.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

TResultRecord CtlBool(bool on)
{
    return OrdinalRecord(tpBoolean, on ? 1 : 0);
}

void SetParam(TParameterList& list, TSemaId id, TResultRecordArray values, const QString& unit = {})
{
    // Removing first turns a second call into a replacement. The tests use this to change single
    // values of SmallRun, such as the reader type from "VP" to "QU".
    list.RemoveParameter(id);
    auto p = std::make_unique<TParameter>(id, SemaIdToStr(id), unit, values, 0);
    // Only the comment is opened for editing; the comment test needs that to get a writable memo.
    if (id == SP_Comment)
        p->SetReadOnly(false);
    list.AddParameter(std::move(p));
}

// A kinetic fluorescence run with injection, shaking, a pause and a comment.
std::unique_ptr<TParameterList> SmallRun(bool withPause = true)
{
    // The values are chosen so that each table of the protocol page has something to show. Tests
    // that need another run start from this one and replace or add parameters.
    auto list = std::make_unique<TParameterList>();
    TParameterList& l = *list;
    SetParam(l, SP_ReaderType, {TextRecord("VP")});
    SetParam(l, SP_MeasTyp, {OrdinalRecord(tpMessTypID, MESSID_FLUO1)});
    SetParam(l, SP_PlateName, {TextRecord("Plate 96")});
    SetParam(l, SP_NoOfCycles, {IntRecord(10)});
    SetParam(l, SP_MessMode, {OrdinalRecord(tpMessMode, mmPlatemode)});
    SetParam(l, SP_KineticTime, {DoubleRecord(30)}, "s");
    SetParam(l, SP_Flashes, {IntRecord(20)});
    SetParam(l, SP_ExcitFilter, {IntRecord(485)}, "nm");
    SetParam(l, SP_EmissFilter, {IntRecord(520)}, "nm");
    SetParam(l, SP_Gain, {IntRecord(1200)});
    SetParam(l, SP_ShakeMode, {OrdinalRecord(tpShakeMode, smShakeBfCycl)});
    SetParam(l, SP_ShakeWidthDia, {IntRecord(3)}, "mm");
    // Without these two parameters there is no pause table, and the shaking table has the row to
    // itself.
    if (withPause) {
        SetParam(l, SP_PauseCycle, {IntRecord(4)});
        SetParam(l, SP_PauseDuration, {DoubleRecord(60)}, "s");
    }
    // From here on most parameters hold two values, for example 20 and 30 µl. The second pump flag
    // is false while both volume flags are true.
    SetParam(l, SP_VolumeUsed, {CtlBool(true), CtlBool(true)});
    SetParam(l, SP_PumpUsed, {CtlBool(true), CtlBool(false)});
    SetParam(l, SM_VolOfPump, {DoubleRecord(20), DoubleRecord(30)}, "µl");
    SetParam(l, SP_PumpForVol, {IntRecord(1), IntRecord(2)});
    SetParam(l, SP_InjectionSpeed, {IntRecord(300), IntRecord(300)});
    SetParam(l, SP_InjectionStartTime, {DoubleRecord(0), DoubleRecord(5)});
    SetParam(l, SP_InjectionStartCycle, {IntRecord(2), IntRecord(3)});
    SetParam(l, SP_PositioningDelay, {DoubleRecord(0.2)}, "s");
    SetParam(l, SP_Comment, {TextRecord("first comment")});
    return list;
}

// Text is set for sheets, titles and lines, Captions for grids and lists; the header has neither.
struct WrittenStep {
    QString What;
    QString Text;
    QStringList Captions;
};

// Records what an export hands over, in order.
class RecordingSink : public IParamViewExportSink {
public:
    // The export receives the sink through a unique_ptr, so the sink is gone when a test looks at
    // the result. The log therefore belongs to the caller and must outlive the sink.
    RecordingSink(std::vector<WrittenStep>& log, bool addSheetFails)
        : m_log(log)
        , m_fails(addSheetFails)
    { }
    bool AddSheet(const QString& name) override
    {
        // The step is logged before the result is given, so a refused sheet still shows up as the
        // single step of a failed export.
        m_log.push_back({"sheet", name, {}});
        return !m_fails;
    }
    void WriteHeaderBlock() override { m_log.push_back({"header", {}, {}}); }
    void WriteTitle(const TInfo&, const QString& title) override { m_log.push_back({"title", title, {}}); }
    void WriteLine(const TInfo&, const QString& text) override { m_log.push_back({"line", text, {}}); }
    void WriteParamTable(TParamListInfo& block) override { m_log.push_back({"grid", {}, block.Captions}); }
    void WriteParamList(TParamListInfo& block) override { m_log.push_back({"list", {}, block.Captions}); }

private:
    std::vector<WrittenStep>& m_log;
    bool m_fails;
};

// Puts the recording factory into the export slot for its own lifetime. The factory holds this
// object's address, so the object must stay where it is. Log and Fails are declared before Slot
// and so exist before the factory and outlast it.
struct ScopedRecordingSink {
    std::vector<WrittenStep> Log;
    bool Fails = false;
    // Fails is read when an export asks for a sink, so a test can set it after construction and
    // before the export.
    TScopedGuiMaker<TParamExportSinkFactory> Slot {Gui().ParamExportSink,
        [this](TParamExportKind, const THeaderInfo&) { return std::make_unique<RecordingSink>(Log, Fails); }};
    QStringList Steps() const
    {
        QStringList steps;
        // Gives one string for each step, for example "line:Top optic used", or plain "header"
        // when there is no text.
        for (const WrittenStep& w : Log)
            steps << (w.Text.isEmpty() ? w.What : w.What + ":" + w.Text);
        return steps;
    }
};

// A page as the main window shows it.
struct ParamPage {
    explicit ParamPage(TViewController& controller, QSize size = {800, 600})
    {
        window.resize(size);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the window the parent of the box. With margins of zero the box gets the
        // window's full width, so resizing the window is enough to resize the page.
        layout->addWidget(controller.Box());
        window.show();
        // Handles the show and layout events now, so that Build finds a box with its final size.
        QApplication::processEvents();
    }
    QWidget window;
};

TParamTable* TableNamed(const TViewController& c, const char* name)
{
    // Gives null when the page has no such table, so callers have to check before using the
    // result.
    for (TParamTable* t : c.Tables())
        if (t->objectName() == QLatin1String(name))
            return t;
    return nullptr;
}

QStringList ObjectNames(const TViewController& c)
{
    // The names come in the order of the stack, so a comparison covers the order of the tables as
    // well as their presence.
    QStringList names;
    for (TParamTable* t : c.Tables())
        names << t->objectName();
    return names;
}

} // namespace

TEST(ProtocolViewController, BuildsTheStackAndRebuildsOnlyWhenForced)
{
    std::unique_ptr<TParameterList> run = SmallRun();
    TProtocolViewController controller;
    ParamPage page(controller);
    controller.Build(run.get(), false);
    EXPECT_EQ(ObjectNames(controller),
        (QStringList {"BasicsParamTable", "KineticTable", "OpticTable", "ShakingTable", "PauseSettingTable",
            "InjectionTable", "GeneralSettingTable", "CommTable"}));
    const std::vector<TParamTable*> first = controller.Tables();
    // The same run without force must leave the very same table objects, which the comparison of
    // the pointers shows.
    controller.Build(run.get(), false);
    EXPECT_EQ(controller.Tables(), first);
    // A QPointer turns null when its object is destroyed. Comparing addresses would not do,
    // because a new table may get the address of the old one.
    QPointer<TParamTable> old = first.front();
    controller.Build(run.get(), true);
    EXPECT_TRUE(old.isNull()) << "forced builds free the old tables";
    ASSERT_EQ(controller.Tables().size(), first.size());

    // Shaking and pause share a row at one height; the pause table on the right half.
    EXPECT_EQ(controller.GetPairLayout(), 3);
    ASSERT_NE(controller.ShakingTable, nullptr);
    // Both tables must exist before their geometry is compared, otherwise the lines below would go
    // through a null pointer.
    ASSERT_NE(controller.PauseTable, nullptr);
    KIVO_WAIT_EQ(controller.ShakingTable->y(), controller.PauseTable->y());
    KIVO_WAIT_EQ(controller.ShakingTable->height(), controller.PauseTable->height());
    KIVO_WAIT_EQ(controller.ShakingTable->width(), controller.LeftHalfWidth());
    KIVO_WAIT_EQ(controller.PauseTable->x(), controller.RightHalfLeft());
    // Tables stack 10 pixels apart.
    const std::vector<TParamTable*>& t = controller.Tables();
    KIVO_WAIT_EQ(t[0]->y(), 10);
    // QRect::bottom() is the last row inside the table. A table at y 10 with height 100 ends at
    // 109, so the next one starts at 109 + 1 + 10 = 120.
    KIVO_WAIT_EQ(t[1]->y(), t[0]->geometry().bottom() + 1 + 10);

    // Without a pause the shaking table spans the full width.
    std::unique_ptr<TParameterList> noPause = SmallRun(false);
    // Another parameter list is taken up without force; only the same run is skipped.
    controller.Build(noPause.get(), false);
    // The value was 3 with shaking and pause side by side and is 1 with shaking alone.
    EXPECT_EQ(controller.GetPairLayout(), 1);
    KIVO_WAIT_EQ(controller.ShakingTable->width(), controller.FullWidth());

    // The page follows the window's width.
    page.window.resize(600, 600);
    QApplication::processEvents();
    KIVO_WAIT_EQ(controller.Tables().back()->width(), controller.FullWidth());
    KIVO_WAIT_EQ(controller.Tables().front()->width(), controller.FullWidth());
}

TEST(ProtocolViewController, AnOwnersResizeHandlerLaysTheTablesOutOnceAtTheNewSize)
{
    std::unique_ptr<TParameterList> run = SmallRun(false);
    TProtocolViewController controller;
    ParamPage page(controller);
    controller.Build(run.get(), false);
    // The owner's handler runs instead of the box's own re-layout, once per resize, when the box has its size.
    std::vector<int> widths;
    controller.SetOnBoxResized([&] {
        // Stores the width as the handler sees it. The comparison after the resize then shows that
        // the box already had its new size when the handler was called.
        widths.push_back(controller.FullWidth());
        // With a handler set the box does not lay itself out, so the handler has to do it, or the
        // tables would keep their old width.
        controller.Resize();
    });
    page.window.resize(640, 600);
    QApplication::processEvents();
    // Exactly one entry: a second call for the same resize would mean a second layout.
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_EQ(widths.front(), controller.FullWidth());
    KIVO_WAIT_EQ(controller.Tables().front()->width(), controller.FullWidth());

    // Without a handler the box lays itself out again.
    controller.SetOnBoxResized(nullptr);
    page.window.resize(560, 600);
    QApplication::processEvents();
    // The count stays at 1, so the removed handler was not called again, and the width below comes
    // from the box's own layout.
    EXPECT_EQ(widths.size(), 1u);
    KIVO_WAIT_EQ(controller.Tables().front()->width(), controller.FullWidth());
}

TEST(ProtocolViewController, CommentEditsReachTheCopyAndTheHandlerButNotTheRun)
{
    std::unique_ptr<TParameterList> run = SmallRun();
    TProtocolViewController controller;
    ParamPage page(controller);
    QStringList handed;
    // The handler is the way by which an edit leaves the page; here it only collects the texts, so
    // the run itself must stay as it is.
    controller.SetOnCommentChanged([&](const QString& text) { handed << text; });
    controller.Build(run.get(), false);
    // The comment table is the last of the stack, and the cast checks that it really is that type.
    auto* comment = dynamic_cast<TCommTable*>(controller.Tables().back());
    ASSERT_NE(comment, nullptr);
    auto* memo = dynamic_cast<TParameterMemo*>(comment->List->Item(0));
    ASSERT_NE(memo, nullptr);
    ASSERT_FALSE(memo->Memo()->isReadOnly());

    // Reads the comment from the display copy and not from the memo, so it shows what the
    // controller has taken over.
    auto shownComment = [&] {
        QString text;
        controller.DisplayList()->GetParameter(SP_Comment)->GetValueText(text, 0);
        return text;
    };
    // Trimmed, this text equals the stored comment, so neither the handler nor the copy may see a
    // change.
    memo->Memo()->setPlainText("  first comment \n");
    EXPECT_TRUE(handed.isEmpty()) << "blanks at the ends change nothing";
    EXPECT_EQ(shownComment(), "first comment");

    memo->Memo()->setPlainText("second comment");
    EXPECT_EQ(handed, QStringList {"second comment"});
    EXPECT_EQ(shownComment(), "second comment");
    QString stored;
    run->GetParameter(SP_Comment)->GetValueText(stored, 0);
    EXPECT_EQ(stored, "first comment") << "the run changes through the handler only";
}

TEST(ProtocolViewController, KeyboardScrollsThePageAndTabReachesTheComment)
{
    std::unique_ptr<TParameterList> run = SmallRun();
    TProtocolViewController controller;
    // A height of 200 is too small for the whole stack; the check of the scroll range below makes
    // sure of it, as the keys could otherwise move nothing.
    ParamPage page(controller, {500, 200});
    controller.Build(run.get(), false);
    QApplication::processEvents();
    QScrollArea* box = controller.Box();
    ASSERT_GT(box->verticalScrollBar()->maximum(), 0);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_PageDown);
    EXPECT_GT(box->verticalScrollBar()->value(), 0);
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Up);

    auto* memo = dynamic_cast<TParameterMemo*>(controller.Tables().back()->List->Item(0));
    ASSERT_NE(memo, nullptr);
    page.window.activateWindow();
    box->setFocus();
    bool reached = false;
    // The number of Tab stops before the memo is left open. The loop ends at the memo, and the
    // limit of 50 keeps it from running on if the memo cannot be reached.
    for (int i = 0; i < 50 && !reached; ++i) {
        // The key goes to the widget that has the focus at that moment, since sending it to the
        // box each time would not walk along the chain. The box steps in when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Tab);
        reached = QApplication::focusWidget() == memo->Memo();
    }
    EXPECT_TRUE(reached);
    EXPECT_GT(box->verticalScrollBar()->value(), 0) << "the focused memo is scrolled into view";

    // Shown again: the first memo focus puts the page back at its top.
    controller.ScrollToTopPending = true;
    // A widget that already has the focus gets no new focus event from setFocus, so the focus is
    // taken away first.
    memo->Memo()->clearFocus();
    memo->Memo()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(controller.ScrollToTopPending);
}

TEST(ProtocolViewController, ExportHandsTheBlocksOverInPageOrder)
{
    std::unique_ptr<TParameterList> run = SmallRun();
    // The scan parameters bring in a second list under the kinetic title.
    SetParam(*run, SP_ScanMode, {OrdinalRecord(tpGridTypes, gtOrbital)});
    SetParam(*run, SP_ScanDiameter, {IntRecord(3)}, "mm");
    SetParam(*run, SP_ReaderType, {TextRecord("QU")});
    SetParam(*run, SP_Reader, {TextRecord("Quendo FS")});
    SetParam(*run, SP_MeasPos, {OrdinalRecord(tpMessPos, mpTop)});
    // Two chromatics with two excitation filters, while the emission filter of SmallRun keeps its
    // single value.
    SetParam(*run, SP_NoOfChroma, {IntRecord(2)});
    SetParam(*run, SP_ExcitFilter, {IntRecord(485), IntRecord(530)}, "nm");
    SetParam(*run, SP_ZFocus, {IntRecord(20)}, "mm");
    SetParam(*run, SP_PositioningDelay, {DoubleRecord(2)}, "s");
    TProtocolViewController controller;
    ParamPage page(controller);
    controller.Build(run.get(), false);
    ScopedRecordingSink sink;
    controller.ExportToExcel(THeaderInfo());
    // Group box titles begin and end with a blank and are handed over unchanged, which explains
    // the blank after "title:" in the expected steps.
    const QString kinetic = controller.Tables()[1]->title();
    EXPECT_EQ(kinetic, " Platemode settings ");
    // Counted from 0, the steps run sheet, header, title, list, title, list, list, so step 6 is
    // the well-scan list checked below.
    EXPECT_EQ(sink.Steps(),
        (QStringList {"sheet:Protocol Information", "header", "title: Basic settings ", "list", "title:" + kinetic,
            "list", "list", "title: Optic settings ", "grid", "title: Optic settings ", "list",
            "title: Shaking settings ", "list", "title: Pause settings ", "list", "title: Injection settings ", "grid",
            "title: General settings ", "line:Top optic used", "list", "title: Comment ", "list"}))
        << sink.Steps().join(" | ").toStdString();
    // The well-scan list goes out with two empty captions.
    EXPECT_EQ(sink.Log[6].Captions, (QStringList {"", ""}));

    // Takes over the slot from the first sink and starts with an empty log, so the steps of the
    // first export do not mix in.
    ScopedRecordingSink failing;
    failing.Fails = true;
    controller.ExportToExcel(THeaderInfo());
    // After a refused sheet the export must stop at once: no header, title or table follows.
    EXPECT_EQ(failing.Steps(), QStringList {"sheet:Protocol Information"});
}

TEST(ProtocolViewController, HiddenAndUserPages)
{
    std::unique_ptr<TParameterList> run = SmallRun();
    SetParam(*run, SP_MeasTyp, {OrdinalRecord(tpMessTypID, MESSID_ABSORP)});
    SetParam(*run, SP_ABS0, {DoubleRecord(0.1)});
    SetParam(*run, SP_ABS100, {DoubleRecord(2.9)});
    SetParam(*run, SP_LastReqValue, {DoubleRecord(31000)});
    SetParam(*run, SP_AuditTrail, {TextRecord("opened by Operator1")});
    SetParam(*run, SP_Reader, {TextRecord("VP 1")});
    // Both controllers get the same copy object, so after building from one run they must show the
    // same display list and not one each.
    auto copies = std::make_shared<TParamDisplayCopy>();
    TTechParamViewController tech(copies);
    TUserParamViewController user(copies);
    ParamPage techPage(tech);
    ParamPage userPage(user);
    tech.Build(run.get(), false);
    user.Build(run.get(), false);
    EXPECT_EQ(tech.DisplayList(), user.DisplayList()) << "one display copy";
    EXPECT_EQ(ObjectNames(tech), QStringList {"TechOpticTable"});
    EXPECT_EQ(ObjectNames(user), (QStringList {"UserSettingTable", "AuditSignTable"}));
    auto* audit = TableNamed(user, "AuditSignTable");
    ASSERT_NE(audit, nullptr);
    ASSERT_NE(audit->List, nullptr);
    // One item is the audit memo. The run has no signatures parameter, so the second is a plain
    // label that says so.
    ASSERT_EQ(audit->List->Count(), 2);
    EXPECT_EQ(dynamic_cast<TSingleLabel*>(audit->List->Item(1))->GetText(), "No signature");
    // A small window hides no memo: the table keeps its list's height.
    userPage.window.resize(400, 80);
    QApplication::processEvents();
    EXPECT_GE(audit->height(), audit->List->TotalHeight() + 17);

    ScopedRecordingSink sink;
    tech.ExportToExcel(THeaderInfo());
    // The hidden-parameter page writes its grid and list without a title before them, unlike the
    // protocol page.
    EXPECT_EQ(sink.Steps(), (QStringList {"sheet:Hidden Parameters", "header", "grid", "list"}));
}

// The protocol page of a generated run, grabbed offscreen: texts fit their group boxes.
TEST(ProtocolViewController, GeneratedRunPagesGrabbed)
{
    ScopedRecordingErrors errors;
    GeneratedRunAccess access;
    ScopedProcessManager manager;
    // The variable sets the folder for the pictures; when it is not set they go to "screenshots"
    // below the current directory.
    const QString shots = qEnvironmentVariable("KIVO_SHOT_DIR", QDir::currentPath() + "/screenshots");
    QDir().mkpath(shots);
    for (int run : {2, 5, 12}) {
        const int32_t chainId = manager.NewChain();
        int32_t id = -1;
        manager.CreateRawDataProcess(run, id, chainId);
        TProcessChain* chain = manager.GetChain(chainId);
        ASSERT_NE(chain, nullptr) << run;
        // A new copy for each run, shared by its three pages, so nothing of the previous run is
        // carried over.
        auto copies = std::make_shared<TParamDisplayCopy>();
        TProtocolViewController protocol(copies);
        TTechParamViewController tech(copies);
        TUserParamViewController user(copies);
        for (TViewController* c : std::initializer_list<TViewController*> {&protocol, &tech, &user}) {
            // The page lives for one turn of the loop and is large enough to give the tables room
            // before they are measured.
            ParamPage page(*c, {900, 1400});
            c->Build(chain->GetParameters(), false);
            QApplication::processEvents();
            // A run without hidden parameters has an empty hidden-parameter page.
            if (c != &tech) {
                ASSERT_FALSE(c->Tables().empty()) << run;
            }
            for (TParamTable* table : c->Tables()) {
                // Every child control lies inside its group box.
                for (QWidget* child : table->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    // Hidden children take no part in what is shown, so their geometry is not held
                    // against the box.
                    if (!child->isVisible())
                        continue;
                    // QRect::right() is the last column inside the child: one that fills a table
                    // 100 wide from x 0 reports 99. Only direct children are compared, because a
                    // widget's geometry is relative to its own parent.
                    EXPECT_LE(child->geometry().right(), table->width())
                        << run << " " << table->title().toStdString() << " " << child->objectName().toStdString();
                    EXPECT_LE(child->geometry().bottom(), table->height())
                        << run << " " << table->title().toStdString() << " " << child->objectName().toStdString();
                }
            }
            // Grabs the content widget and not the scroll box, so the picture also holds what lies
            // outside the visible part. Run number and box name make up the file name, which keeps
            // the three pages of a run apart.
            c->Content()->grab().save(
                QStringLiteral("%1/run%2-%3.png").arg(shots).arg(run).arg(c->Box()->objectName()));
        }
    }
}
