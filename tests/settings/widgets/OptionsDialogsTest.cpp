#include "settings/widgets/OptionsDialogs.h"

#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/settings/ProgramOptions.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "tests/support/gui/WidgetShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The named controls in focus-chain order, from the first one round to it again.
QStringList focusChain(QWidget* dialog, QWidget* first)
{
    QStringList names;
    QWidget* w = first;
    for (int i = 0; i < 200; ++i) {
        if (w->focusPolicy() & Qt::TabFocus && !w->objectName().isEmpty() && dialog->isAncestorOf(w)
            && !w->objectName().startsWith(QLatin1String("qt_")))
            names << w->objectName();
        w = w->nextInFocusChain();
        if (w == first)
            break;
    }
    return names;
}

// The "&" accelerators of the dialog's buttons, check boxes, radio buttons and labels.
QStringList accelerators(QWidget* dialog)
{
    QStringList texts;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text().contains(QLatin1Char('&')))
            texts << b->text();
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->text().contains(QLatin1Char('&')))
            texts << l->text();
    texts.sort();
    return texts;
}

class OptionsFormsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramOptions(); }
    void TearDown() override
    {
        ResetProgramOptions();
        ExportNameList.reset();
        ExportNamePattern = GetExportNameTag(0);
    }
    ScopedScriptedMessageBoxes boxes;
};

} // namespace

TEST_F(OptionsFormsTest, ProgramOptionsForm)
{
    TKivoSettingsController controller;
    QStringList fired;
    controller.Events.OnBarOptionsChanged = [&] { fired << "Bar"; };
    controller.Events.OnCloseDlg = [&] { fired << "Close"; };
    TKivoSettingsDialog form(controller);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    SaveWidgetShot(form, QStringLiteral("KivoSettingsForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("KIVO Settings"));
    EXPECT_EQ(focusChain(&form, form.CBAppendMode),
        (QStringList {"CBAppendMode", "MENumRows", "MENumListEntries", "RBModern", "CBColorScheme", "RBClassic",
            "CBShowButtonCaptions", "CBMenuStyle", "BFont", "BClose", "BHelp"}));
    EXPECT_EQ(accelerators(&form), (QStringList {"&Close", "&Help", "&Menu style:"}));
    EXPECT_EQ(form.MENumRows->text(), QStringLiteral("5"));
    EXPECT_TRUE(form.CBColorScheme->isEnabled());
    EXPECT_FALSE(form.CBMenuStyle->isEnabled());

    // A typed entry that is no number keeps the focus in its field until it is mended.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.MENumRows->setFocus();
    form.MENumRows->selectAll();
    QTest::keyClicks(form.MENumRows, QStringLiteral("x"));
    QTest::keyClick(form.MENumRows, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.MENumRows->hasFocus(); }));
    EXPECT_FALSE(form.MENumRows->IsValid());
    form.MENumRows->selectAll();
    QTest::keyClicks(form.MENumRows, QStringLiteral("7"));
    QTest::keyClick(form.MENumRows, Qt::Key_Tab);
    EXPECT_TRUE(form.MENumListEntries->hasFocus());
    EXPECT_TRUE(form.MENumRows->IsValid());
    EXPECT_EQ(form.MENumRows->IntValue(), 7);

    // The classic style enables its controls at once and tells the window.
    form.RBClassic->click();
    EXPECT_FALSE(GetProgramOptions().Office2007RibbonMenu);
    EXPECT_TRUE(form.CBMenuStyle->isEnabled());
    EXPECT_FALSE(form.CBColorScheme->isEnabled());
    EXPECT_EQ(fired, QStringList {"Bar"});

    // Escape with 11 rows: the box, and the dialog stays.
    form.MENumRows->setText(QStringLiteral("11"));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Invalid number of rows"));
    form.MENumRows->setText(QStringLiteral("6"));
    form.BClose->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(GetProgramOptions().NumRows, 6);
    EXPECT_EQ(fired, (QStringList {"Bar", "Close"}));
}

TEST_F(OptionsFormsTest, SpectrumForm)
{
    TSpectrumSettingsController controller;
    TSpectrumSettingsDialog form(controller);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.TBIntensity->value(), 25);
    EXPECT_FALSE(form.TBIntensity->isVisible());
    form.CBShowSpectrumBackground->click();
    EXPECT_TRUE(form.TBIntensity->isVisible());
    SaveWidgetShot(form, QStringLiteral("SpectrumSettingsForm"));
    EXPECT_EQ(focusChain(&form, form.CBSHowSpectrumBar),
        (QStringList {
            "CBSHowSpectrumBar", "CBWLinColor", "CBShowSpectrumBackground", "TBIntensity", "BClose", "BHelp"}));
    EXPECT_EQ(accelerators(&form), (QStringList {"&Close", "&Help"}));
    form.TBIntensity->setValue(50);
    EXPECT_DOUBLE_EQ(GetProgramOptions().SpectrumBackgroundPaleFactor, 2);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(OptionsFormsTest, CsvForm)
{
    TCSVSettingsController controller;
    TCSVSettingsDialog form(controller);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    SaveWidgetShot(form, QStringLiteral("CSVSettingsForm"));
    EXPECT_EQ(focusChain(&form, form.TECSVPath),
        (QStringList {"TECSVPath", "BSelectPath", "CBFileName", "BResetList", "CBExt", "CBSep", "CBCSVHeader",
            "CBoverwrite", "BClose", "BHelp"}));
    EXPECT_EQ(form.CBFileName->count(), 11);
    EXPECT_EQ(form.CBSep->count(), 7);

    // A typed separator holding a quotation mark is refused and the stored one shows again.
    const QString stored = CsvSeparator;
    form.CBSep->setFocus();
    form.CBSep->lineEdit()->selectAll();
    QTest::keyClicks(form.CBSep->lineEdit(), QStringLiteral("\""));
    form.CBFileName->setFocus();
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Invalid separator"));
    EXPECT_EQ(form.CBSep->currentText(), stored);
    EXPECT_EQ(CsvSeparator, stored);

    // A new pattern typed in the name box is kept on close.
    const QString pattern = GetExportNameTag(3) + QStringLiteral("_x");
    form.CBFileName->setEditText(pattern);
    form.BClose->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ExportNamePattern, pattern);
    EXPECT_EQ(ExportNameList->last(), pattern);
}

TEST_F(OptionsFormsTest, ExcelForm)
{
    TExcelSettingsController controller;
    TExcelSettingsDialog form(controller);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    SaveWidgetShot(form, QStringLiteral("ExcelSettingsForm"));
    EXPECT_EQ(focusChain(&form, form.CBAddHeader),
        (QStringList {"CBAddHeader", "CBHeaderPos", "RBCycleInSheets", "RBAllCyclesInOne", "BClose", "BHelp"}));
    EXPECT_TRUE(form.RBAllCyclesInOne->isChecked());
    form.CBHeaderPos->setCurrentIndex(1);
    emit form.CBHeaderPos->activated(1);
    form.BClose->click();
    EXPECT_EQ(GetProgramOptions().ExcelExportHeaderPos, 2);

    form.show();
    form.CBAddHeader->click();
    EXPECT_FALSE(form.CBHeaderPos->isEnabled());
    form.BClose->click();
    EXPECT_EQ(GetProgramOptions().ExcelExportHeaderPos, 0);
}

// A tool window in front when an options form opens owns the form; closed while the form runs (its deferred delete
// runs inside the form's loop) it takes the form along, and the form's end frees nothing twice (the forms lived on
// the stack and were freed by their owner as well).
TEST_F(OptionsFormsTest, AnOwnerThatGoesWhileTheFormRunsTakesItAlong)
{
    const std::vector<std::pair<const char*, std::function<void()>>> forms = {
        {"KIVO Settings", [] { CreateProgramOptionsForm()->ShowModalDialog(); }},
        {"spectrum settings", [] { CreateSpectrumOptionsForm()->ShowModalDialog(); }},
        {"Excel settings", [] { CreateExcelOptionsForm()->ShowModalDialog({}); }},
    };
    for (const auto& [name, show] : forms) {
        SCOPED_TRACE(name);
        QPointer<QWidget> owner = new QWidget;
        owner->show();
        owner->activateWindow();
        QApplication::setActiveWindow(owner);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == owner; }, 5000));
        bool ownedByTheWindow = false;
        // Once the form is up and waits for the user, its owner goes.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* form = QApplication::activeModalWidget();
            if (!form || !form->isVisible() || !owner)
                return;
            watch.stop();
            ownedByTheWindow = form->parentWidget() == owner;
            owner->deleteLater();
        });
        watch.start(20);
        // Should the form not go with its owner, it is closed after a while so the test ends.
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* form = QApplication::activeModalWidget())
                form->close();
        });
        closer.start(10000);
        show();
        EXPECT_TRUE(ownedByTheWindow);
        EXPECT_TRUE(owner.isNull());
    }
}
