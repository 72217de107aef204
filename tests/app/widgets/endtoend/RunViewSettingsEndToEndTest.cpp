// The main window's view state kept with a run, through the real window: the protocol page opening at its top
// although its comment memo takes the focus, and the plate and table pages' cycles, the plate zoom, the table's
// interval groups, the legend column and the active page saved with the run, read back with pugixml and shown
// again when the run is opened anew.
#include "app/mainwindow/MainFormHost.h"
#include "app/mainwindow/pages/ParameterPages.h"
#include "settings/SettingsContracts.h"
#include "tests/app/widgets/StoredRunSettings.h"
#include "tools/harness/CommentMemo.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/table/TableViewController.h"
#include "views/widgets/ProtocolLabelWidgets.h"
#include "views/widgets/ProtocolTableWidgets.h"
#include "views/widgets/ProtocolViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Tab, as the user presses it, until the memo has the focus; false when it never gets it.
bool TabTo(QWidget* memo, QWidget* start)
{
    for (int i = 0; i < 400 && QApplication::focusWidget() != memo; ++i) {
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : start;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    QApplication::processEvents();
    return QApplication::focusWidget() == memo;
}

IKivoFormHost& Host(const MainWindowOnRun& f)
{
    return f.form->Controller().FormHost();
}

} // namespace

// Run 1's protocol page is taller than the window: shown, it waits for the first memo focus and stays at its top
// when Tab reaches the comment memo at its bottom; without the wait the same Tab scrolls the memo into view.
// Registering the active page (a run made current, its settings reset) ends the wait.
TEST(RunViewSettingsEndToEnd, ProtocolPageOpensAtItsTopAlthoughTheMemoTakesTheFocus)
{
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready());
    auto* protocol = dynamic_cast<TProtocolViewController*>(&f.form->ParameterPages().Protocol());
    ASSERT_NE(protocol, nullptr);
    EXPECT_FALSE(protocol->ScrollToTopPending);
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Protocol));
    QApplication::processEvents();
    QScrollArea* box = protocol->Box();
    QScrollBar* scroll = box->verticalScrollBar();
    TParameterMemo* memo = CommentMemo(*protocol);
    ASSERT_NE(memo, nullptr);
    // A window low enough that the comment at the page's bottom is not wholly in view while the page shows its top.
    const auto memoBelowView = [&] {
        return memo->Memo()->mapTo(box->viewport(), QPoint(0, memo->Memo()->height())).y() > box->viewport()->height();
    };
    for (int height = 600; height >= 300 && !memoBelowView(); height -= 50) {
        f.form->resize(1280, height);
        QApplication::processEvents();
    }
    ASSERT_TRUE(memoBelowView()) << memo->Memo()->mapTo(box->viewport(), QPoint(0, 0)).y() << " "
                                 << box->viewport()->height() << " " << f.form->height() << " " << scroll->maximum();
    ASSERT_TRUE(MainWindowOnRun::Activate(f.form.get()));
    // Left scrolled to its bottom, then shown again.
    scroll->setValue(scroll->maximum());
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Plate));
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Protocol));
    QApplication::processEvents();
    ASSERT_GT(scroll->value(), 0);
    EXPECT_TRUE(protocol->ScrollToTopPending) << "showing the page starts the wait";
    EXPECT_EQ(QApplication::focusWidget(), box) << "the page's scroll box takes the keyboard";

    ASSERT_TRUE(TabTo(memo->Memo(), box));
    EXPECT_EQ(scroll->value(), 0) << "the page opens at its top although the memo took the focus";
    EXPECT_FALSE(protocol->ScrollToTopPending) << "the first memo focus ends the wait";

    box->setFocus(Qt::OtherFocusReason);
    scroll->setValue(scroll->maximum());
    ASSERT_TRUE(TabTo(memo->Memo(), box));
    EXPECT_EQ(scroll->value(), scroll->maximum()) << "without the wait the page stays where it was";

    box->setFocus(Qt::OtherFocusReason);
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Plate));
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Protocol));
    QApplication::processEvents();
    ASSERT_TRUE(protocol->ScrollToTopPending);
    GetKivoFormSettings()->RegisterActivePageSettings();
    EXPECT_FALSE(protocol->ScrollToTopPending) << "registering the active page ends the wait";
}

// Run 2 (kinetic): the cycles chosen on the plate and table pages, the plate zoom, the legend column, "All intervals"
// and the table page as the active one are saved with the run under the stored names (with a ticked interval group),
// changed, and shown again when the run is opened anew.
TEST(RunViewSettingsEndToEnd, Run2ViewControlsComeBackAfterSaveAndReopen)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    QComboBox* plateCycles = f.form->PlatePage()->CycleBox();
    QComboBox* tableCycles = f.form->TablePage()->CycleBox();
    ASSERT_GT(plateCycles->count(), 4);
    plateCycles->setCurrentIndex(4);
    tableCycles->setCurrentIndex(2);
    auto* zoom = f.form->PlatePage()->findChild<QSpinBox*>(QStringLiteral("ZoomValue"));
    ASSERT_NE(zoom, nullptr);
    zoom->setValue(150);
    emit zoom->editingFinished();
    QCheckBox* legendColumn = f.form->PlatePage()->LegendInColumnBox();
    ASSERT_FALSE(legendColumn->isChecked());
    legendColumn->click();
    ASSERT_TRUE(f.form->GetPlateViewController()->GetLegendInFirstColumn());
    QCheckBox* allIntervals = f.form->PlatePage()->AllCyclesBox();
    ASSERT_FALSE(allIntervals->isChecked());
    allIntervals->click();
    // The run's range is the interval-group box's second item.
    const std::vector<bool> groupsBefore = f.form->TableIntervalGroups().Checks;
    ASSERT_EQ(groupsBefore.size(), 2u);
    f.form->TablePage()->IntervalGroupsClicked({false, true});
    f.form->SetActivePage(TPageIndex::Table);
    QApplication::processEvents();
    // A refill of the boxes keeps what was chosen.
    f.form->Controller().FillIntervalSelection(f.Chain());
    EXPECT_EQ(plateCycles->currentIndex(), 4);
    EXPECT_EQ(tableCycles->currentIndex(), 2);

    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    const QStringList modes = StoredGroup(2, QStringLiteral("KivoForm_2"));
    for (const char* value : {"CycleNr=4", "TCycleNr=2"})
        EXPECT_TRUE(modes.contains(QLatin1String(value))) << value << " in " << modes.join(' ').toStdString();
    for (const char* value : {"DrawLegendInFirstCol=true", "AllCycles=true"})
        EXPECT_TRUE(modes.contains(QLatin1String(value), Qt::CaseInsensitive)) << modes.join(' ').toStdString();
    EXPECT_TRUE(modes.contains(QStringLiteral("TCyclesGroups=x"))) << modes.join(' ').toStdString();
    EXPECT_EQ(
        StoredGroup(2, QStringLiteral("WorkingPageControl_2")), QStringList {QStringLiteral("ActivePage=TableView")});
    EXPECT_EQ(StoredGroup(2, QStringLiteral("BMZoomValue_2")), QStringList {QStringLiteral("Text=150%")});

    // Changed after saving, so what comes back is the stored state.
    plateCycles->setCurrentIndex(0);
    tableCycles->setCurrentIndex(0);
    f.form->PlatePage()->ZoomTo(100);
    legendColumn->click();
    allIntervals->click();
    f.form->SetActivePage(TPageIndex::Plate);
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    // The reopened run's chain may get the closed one's address and number: its stored range reaches the interval
    // groups all the same.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return f.form->TableIntervalGroups().Checks == std::vector<bool> {false, true};
        },
        5000));
    EXPECT_EQ(plateCycles->currentIndex(), 4);
    EXPECT_EQ(tableCycles->currentIndex(), 2);
    EXPECT_EQ(f.form->PlatePage()->Zoom().State().EditValue, 150);
    EXPECT_EQ(zoom->value(), 150);
    EXPECT_TRUE(legendColumn->isChecked());
    EXPECT_TRUE(f.form->GetPlateViewController()->GetLegendInFirstColumn());
    EXPECT_TRUE(allIntervals->isChecked());
    EXPECT_EQ(f.form->WorkingPages()->currentIndex(), int(TPageIndex::Table));
    EXPECT_EQ(f.form->TableIntervalGroups().Checks, (std::vector<bool> {false, true}));
    auto* table = dynamic_cast<TTableViewController*>(f.form->GetTableViewController());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->SelectedRanges().size(), 1u) << "the table shows the ticked range";
    ASSERT_NE(table->SelectedRanges()[0].Range, nullptr);
    EXPECT_EQ(table->SelectedRanges()[0].Range->Name(), f.form->TableIntervalGroups().Names.value(1));
}

// "ActivePage" by the page's name (the tab's caption of earlier documents also serves); a chart page the run
// cannot show gives the plate; an unknown name changes nothing.
TEST(RunViewSettingsEndToEnd, ActivePageShownByItsStoredName)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    struct Case {
        const char* Name;
        bool Known;
        TPageIndex Page; // the page shown after it
    };
    const Case cases[] = {
        {"TableView", true, TPageIndex::Table},
        {"SignalCurveView", true, TPageIndex::Signal},
        {"ProtocolSettingView", true, TPageIndex::Protocol},
        {"Table View", true, TPageIndex::Table},
        {"StandardsCurveView", true, TPageIndex::Plate}, // run 2 has no standards
        {"SpectrumCurveView", true, TPageIndex::Plate}, // nor spectra
        {"NoSuchPage", false, TPageIndex::Plate},
        {"HiddenParametersView", true, TPageIndex::HiddenParameters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Host(f).ShowPageByName(QString::fromLatin1(c.Name)), c.Known);
        QApplication::processEvents();
        EXPECT_EQ(f.form->WorkingPages()->currentIndex(), int(c.Page));
        EXPECT_TRUE(f.form->WorkingPages()->isTabVisible(int(c.Page)));
    }
    EXPECT_EQ(Host(f).GetActivePageName(), QStringLiteral("HiddenParametersView"));
    f.form->SetActivePage(TPageIndex::Plate);
    EXPECT_EQ(Host(f).GetActivePageName(), QStringLiteral("MicroPlateView"));
}
