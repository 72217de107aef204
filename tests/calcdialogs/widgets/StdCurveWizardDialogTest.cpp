// The standard-curve wizard's window driven by QTest: the steps laid out without clipped or overlapping text, the
// tab order by step, edits reaching the steps, Escape, and OK creating the processes.
#include "calcdialogs/widgets/StdCurveWizardDialog.h"
#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "data/testruns/TestRun.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/EngineTestRuns.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Three standards in A01 to A03, a sample in B01 and, on request, a blank in H12. The blank
// decides whether the wizard offers its blank correction step, the number of cycles whether it
// offers the kinetic one.
TestRunBuilder WizardStandardsRun(bool blank, int cycles = 1)
{
    TestRunBuilder builder(96);
    builder.Cycles(cycles)
        .Content("A", "S1", {"A01"}, 1, 2)
        .Content("A", "S2", {"A02"}, 2, 2)
        .Content("A", "S3", {"A03"}, 3, 2)
        .Content("A", "X1", {"B01"});
    if (blank)
        builder.Content("A", "B1", {"H12"});
    builder.Values([](const TWell& well, int, int, int cycle) {
        // Without this branch the blank would read highest: at cycle 0 column 12 gives 20 + 12 *
        // 10 = 140, while A03 gives 20 + 3 * 10 = 50. With it the blank stays at 10.
        if (well.Name() == QStringLiteral("H12"))
            return 10.0 + cycle;
        // mid(1) drops the row letter, so the value depends on column and cycle alone and B01
        // reads the same as A01.
        return 20.0 + well.Name().mid(1).toInt() * (10.0 + cycle);
    });
    return builder;
}

// Opens a run, has the factory make the wizard with its actual window and records how many
// processes each confirmation reports. The tests then work on the window with keys and clicks and
// compare the steps and the chain with what was entered.
class StdCurveWizardDlgTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ResetProgramState();
        TestRunSigned = false;
    }
    void TearDown() override
    {
        // The wizard and its window are freed while the chain and the program state they work on
        // still exist.
        factory.FreeStdCalcWizard();
        ResetProgramState();
    }
    TStdCurveWizardDialog& Open(TestRun run, const std::function<void(TProcessChain&)>& prepare = {})
    {
        chain = &manager.OpenRun(std::move(run), ++runNumber);
        // The preparation runs before the wizard is made, because the steps are chosen from what
        // the chain holds then, such as injections and ranges.
        if (prepare)
            prepare(*chain);
        IStdCalcWizard* wizard = factory.GetStdCalcWizard(chain, false, false);
        EXPECT_NE(wizard, nullptr);
        // Only the number of created processes is kept. Closing the window also confirms, with an
        // empty list, so a successful OK leaves two entries and Escape a single 0.
        wizard->SetEvents([this](IStdCalcWizard*, const std::vector<TEvaluationProcess*>& created,
                              TEvaluationProcess*) { confirmed.push_back(created.size()); },
            {});
        wizard->Show();
        // The cast is to a reference, so a form of another type throws here instead of handing a
        // null pointer to the tests.
        auto& form = dynamic_cast<TStdCurveWizardDialog&>(factory.Wizard()->Form());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        return form;
    }
    TStdCurveWizardDialog& OpenInjectionRun()
    {
        // Ten cycles with an injection at cycle 5 and a range on either side of it. AddRange
        // counts from 0, so 0 to 3 are cycles 1 to 4, and 4 to 9 are cycles 5 to 10. Together with
        // the blank this gives the longest tab order of the runs used here.
        return Open(WizardStandardsRun(true, 10).Build(), [](TProcessChain& c) {
            TPlate* plate = c.PlateManager()->GetPlate(0);
            plate->GetWell(0)->AddInjection(std::make_unique<TInjection>(0, 20.0, 5, -1.0, -1, -1));
            c.AddRange(0, 3);
            c.AddRange(4, 9);
        });
    }
    template <class W> W* Find(QWidget& form, const char* name) const
    {
        return form.findChild<W*>(QString::fromLatin1(name));
    }

    // Members are destroyed in reverse order: the factory goes before the process manager whose
    // chains its wizard uses, and the scripted message boxes go last.
    ScopedScriptedMessageBoxes boxes;
    ScopedProcessManager manager;
    TCalcDialogsFactory factory {CalcDialogsViewMakers()};
    TProcessChain* chain = nullptr;
    int32_t runNumber = 20;
    std::vector<size_t> confirmed;
};

// Every shown text control shows its whole text inside its parent, and no two shown controls of one parent overlap.
void ExpectNothingClipped(QWidget& form)
{
    std::vector<QWidget*> shown;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        // isVisibleTo leaves out controls that a step has hidden on purpose. Their old geometry
        // may overlap that of shown controls.
        if (!widget->isVisibleTo(&form) || !widget->parentWidget() || !widget->parentWidget()->isVisibleTo(&form))
            continue;
        const bool text = qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget);
        const bool group = qobject_cast<QGroupBox*>(widget) != nullptr;
        if (!text && !group && !qobject_cast<QComboBox*>(widget) && !qobject_cast<QLineEdit*>(widget)
            && !qobject_cast<QSpinBox*>(widget))
            continue;
        // A spin box or combo box owns an inner line edit that is part of its own area. The outer
        // control is checked, so the inner one is left out here and just below.
        if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QSpinBox*>(widget->parentWidget()))
            continue;
        if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        const QString name = widget->objectName();
        const bool picture = qobject_cast<QLabel*>(widget) && !qobject_cast<QLabel*>(widget)->pixmap().isNull();
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // Push buttons keep their given width; the caption must fit.
            EXPECT_LE(
                button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&'))) + 12, button->width())
                << name.toStdString();
        } else if (text && !picture) {
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << name.toStdString();
        }
        // A child's geometry is given in its parent's coordinates, and the parent's rect starts at
        // 0, 0 in the same system, so the two can be compared directly.
        const QRect inside = widget->parentWidget()->rect();
        EXPECT_TRUE(inside.contains(widget->geometry())) << name.toStdString();
        shown.push_back(widget);
    }
    // A step's check box sits over its group box's caption on purpose.
    const auto overCaption = [](QWidget* a, QWidget* b) {
        const auto check
            = [](QWidget* w) { return w->objectName() == "CBChromCalc" || w->objectName() == "CBRangeCalc"; };
        // Both orders are tested, since which of the pair comes first depends on the order
        // findChildren returned them in.
        return (check(a) && qobject_cast<QGroupBox*>(b)) || (check(b) && qobject_cast<QGroupBox*>(a));
    };
    // Each pair is looked at once. Only siblings are compared, because geometries relative to
    // different parents have no common origin.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->parentWidget() == shown[j]->parentWidget() && !overCaption(shown[i], shown[j])) {
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " / " << shown[j]->objectName().toStdString();
            }
}

} // namespace

TEST_F(StdCurveWizardDlgTest, StepsAreLaidOutWithoutClippedText)
{
    struct Case {
        const char* Shot;
        std::function<TStdCurveWizardDialog&(StdCurveWizardDlgTest&)> Open;
        std::function<void(TStdCalcWizard&)> Choose;
    };
    // Between them the cases show every kind of step. The injection run comes twice because each
    // of the two methods shows a different extra control, the slope unit or the threshold, and
    // both layouts have to fit.
    const std::vector<Case> cases = {
        {"std-wizard-endpoint",
            [](StdCurveWizardDlgTest& t) -> TStdCurveWizardDialog& { return t.Open(WizardStandardsRun(true).Build()); },
            {}},
        {"std-wizard-two-channels",
            [](StdCurveWizardDlgTest& t) -> TStdCurveWizardDialog& {
                return t.Open(WizardStandardsRun(false).Channels(2).Build());
            },
            {}},
        {"std-wizard-injection-slope",
            [](StdCurveWizardDlgTest& t) -> TStdCurveWizardDialog& { return t.OpenInjectionRun(); },
            [](TStdCalcWizard& w) { w.Step<TKinCalcController>(wkKinetic)->SelectMethod(0); }},
        {"std-wizard-injection-threshold",
            [](StdCurveWizardDlgTest& t) -> TStdCurveWizardDialog& { return t.OpenInjectionRun(); },
            [](TStdCalcWizard& w) { w.Step<TKinCalcController>(wkKinetic)->SelectMethod(1); }},
        {"std-wizard-polarisation",
            [](StdCurveWizardDlgTest& t) -> TStdCurveWizardDialog& {
                return t.Open(WizardStandardsRun(true, 5).MeasurementType(MESSID_POLAR1).Channels(2).Build());
            },
            {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shot);
        TStdCurveWizardDialog& form = c.Open(*this);
        // The method is chosen after the window is shown, so the checks below see the layout as it
        // is after the change.
        if (c.Choose)
            c.Choose(*factory.Wizard());
        KIVO_WAIT_EQ(form.width(), 630);
        EXPECT_EQ(form.windowTitle(), "Standard curve calculation wizard");
        for (const auto& step : factory.Wizard()->Steps()) {
            QGroupBox* group = form.GroupBox(step->Kind());
            EXPECT_TRUE(group->isVisible());
            KIVO_WAIT_EQ(group->geometry(), QRect(45, step->Top(), 571, step->Height()));
        }
        EXPECT_LT(form.GroupBox(wkStdCurve)->geometry().bottom(), form.OkButton()->y());
        ExpectNothingClipped(form);
        SaveWidgetShot(form, QString::fromLatin1(c.Shot));
        // The next case opens a new chain and needs a wizard of its own, so this one is freed with
        // its window.
        factory.FreeStdCalcWizard();
    }
}

TEST_F(StdCurveWizardDlgTest, TheKeyboardReachesEveryStepInOrder)
{
    TStdCurveWizardDialog& form = OpenInjectionRun();
    const std::vector<const char*> order
        = {"CBBlankCorr", "SEStartRange1", "SEStopRange1", "SEStartRange2", "CKineticMethod", "CBRCRange1",
            "CBRCMethod", "CBRCRange2", "ERCFactor", "CBStdMethod", "BOK", "Cancel", "BHelp"};
    // Tab from the first control visits the listed ones in this order (others may come between).
    form.findChild<QWidget*>(QStringLiteral("CBBlankCorr"))->setFocus();
    // The focus already sits on the first entry, so the search starts with the second. The limit
    // of 60 Tabs ends the loop when a listed control is never reached, and the count below then
    // falls short.
    size_t next = 1;
    for (int i = 0; i < 60 && next < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // The focus may lie on an unnamed inner widget of a control; its nearest named ancestor
        // stands for it.
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        if (focus && focus->objectName() == QString::fromLatin1(order[next]))
            ++next;
    }
    EXPECT_EQ(next, order.size());

    // Keys choose "Slope" and its unit; the step follows and shows the unit box.
    auto* kinetic = factory.Wizard()->Step<TKinCalcController>(wkKinetic);
    ChooseEntryByKeys(Find<QComboBox>(form, "CKineticMethod"), 0);
    EXPECT_EQ(kinetic->Method()->KineticCalcTypeID, KINID_SLOPE);
    EXPECT_TRUE(Find<QComboBox>(form, "CBSlopeType")->isVisible());
    EXPECT_FALSE(Find<QLineEdit>(form, "EThreshold")->isVisible());
    // A typed stop cycle reaches the chain's range.
    QSpinBox* stop = Find<QSpinBox>(form, "SEStopRange1");
    stop->setFocus();
    stop->selectAll();
    QTest::keyClicks(stop, "3");
    QTest::keyClick(stop, Qt::Key_Tab);
    // The box counts cycles from 1 and the range from 0, so the typed 3 is stored as index 2.
    EXPECT_EQ(chain->Ranges().GetItem(0)->GetStopIndex(), 2);
    // The range step's first box swapped: the second follows.
    ChooseEntryByKeys(Find<QComboBox>(form, "CBRCRange1"), 1);
    EXPECT_EQ(Find<QComboBox>(form, "CBRCRange2")->currentIndex(), 0);
    // Unchecking the range step disables its box.
    Find<QCheckBox>(form, "CBRangeCalc")->click();
    EXPECT_FALSE(form.GroupBox(wkRangeCalc)->isEnabled());
    EXPECT_FALSE(factory.Wizard()->Step<TRangeCalcController>(wkRangeCalc)->Enabled());

    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(confirmed.size(), 1u);
    // Escape closes the window by way of the same event as OK, with nothing created.
    EXPECT_EQ(confirmed[0], 0u);
    // Hidden, not freed: shown again with the last choices.
    factory.Wizard()->Show();
    EXPECT_EQ(&factory.Wizard()->Form(), &form);
    EXPECT_EQ(kinetic->Method()->KineticCalcTypeID, KINID_SLOPE);
}

TEST_F(StdCurveWizardDlgTest, OkCreatesTheProcessesAndClosesTheWindow)
{
    TStdCurveWizardDialog& form = Open(WizardStandardsRun(true).Build());
    const int before = chain->GetProcessCount();
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    // The run has a blank and one cycle, so there are two steps, blank correction and standard
    // curve, and each adds one process. On failure the last message box is printed as the reason.
    EXPECT_EQ(chain->GetProcessCount(), before + 2) << (boxes.Count() ? boxes.Last().Text.toStdString() : "");
    EXPECT_FALSE(form.isVisible());
    // The first entry is the run's own result, the second comes from the window closing.
    ASSERT_EQ(confirmed.size(), 2u);
    EXPECT_EQ(confirmed[0], 2u);
}
