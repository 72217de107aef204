// What the print reads of the real main window's pages on run 2: the crosshair value fields of the chart pages
// (the EC/IC read-out only while the standards page offers it) and the table's interval-group box, whose ticks
// the table, the cycle box and the table's sheet caption follow.
#include "app/mainwindow/pages/TablePage.h"
#include "app/widgets/PrintMainFormAdapter.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "app/widgets/pages/FitChartPages.h"
#include "core/GlobalGui.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(WindowPrintFields, CrosshairTextsComeFromTheChartPagesFields)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    QTabWidget& pages = *f.form->WorkingPages();
    const auto field = [&pages](TPageIndex page, const char* name) {
        return pages.widget(int(page))->findChild<QWidget*>(QString::fromLatin1(name));
    };
    const auto setText = [](QWidget* w, const QString& text) {
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(text);
    };
    struct TCase {
        TPrintChartKind Chart;
        TPageIndex Page;
        const char* X;
        const char* Y;
    };
    const TCase cases[] = {{pcSignal, TPageIndex::Signal, "XSignalValue", "YSignalValue"},
        {pcSpectrum, TPageIndex::Spectrum, "XSpectrumValue", "YSpectrumValue"},
        {pcStandards, TPageIndex::Standards, "XStandardsValue", "YStandardsValue"},
        {pcEnzyme, TPageIndex::Enzyme, "XSatValue", "YSatValue"}};
    for (const TCase& c : cases) {
        QWidget* x = field(c.Page, c.X);
        QWidget* y = field(c.Page, c.Y);
        ASSERT_TRUE(x && y) << c.X;
        setText(x, QStringLiteral("%1.5").arg(int(c.Chart)));
        setText(y, QStringLiteral("%1.25").arg(int(c.Chart) + 10));
    }
    TPrintMainFormAdapter& adapter = f.form->PrintForm();
    for (const TCase& c : cases) {
        const IPrintMainForm::TCrosshairTexts texts = adapter.CrosshairTexts(c.Chart);
        EXPECT_EQ(texts.X, QStringLiteral("%1.5").arg(int(c.Chart))) << c.X;
        EXPECT_EQ(texts.Y, QStringLiteral("%1.25").arg(int(c.Chart) + 10)) << c.Y;
        if (c.Chart != pcStandards) {
            EXPECT_FALSE(texts.ECVisible) << c.X;
        }
    }

    // The EC/IC read-out: printed only while shown on its page.
    QWidget* caption = field(TPageIndex::Standards, "LECVal");
    ASSERT_NE(caption, nullptr);
    QWidget* standards = pages.widget(int(TPageIndex::Standards));
    for (QWidget* w = caption; w && w != standards; w = w->parentWidget())
        w->setVisible(false);
    EXPECT_FALSE(adapter.CrosshairTexts(pcStandards).ECVisible);
    for (QWidget* w = caption; w && w != standards; w = w->parentWidget())
        w->setVisible(true);
    setText(field(TPageIndex::Standards, "EECVal"), QStringLiteral("50"));
    const IPrintMainForm::TCrosshairTexts ec = adapter.CrosshairTexts(pcStandards);
    EXPECT_TRUE(ec.ECVisible);
    EXPECT_EQ(ec.ECCaption, qobject_cast<QLabel*>(caption)->text());
    EXPECT_EQ(ec.ECValue, QStringLiteral("50"));
}

TEST(WindowPrintFields, IntervalGroupTicksDriveTheTableAndItsCaption)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    TTablePageWidget& page = *f.form->TablePage();
    QComboBox* box = page.IntervalGroupBox();
    QComboBox* cycles = page.CycleBox();
    ASSERT_EQ(box->objectName(), QStringLiteral("CBIntervalGroup"));
    ASSERT_GT(cycles->count(), 0);
    ASSERT_GT(box->count(), 0);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->itemText(0), QStringLiteral("All ") + CycleWord() + QStringLiteral("s"));
    EXPECT_EQ(box->placeholderText(), QStringLiteral("<Select a ") + CycleWord() + QStringLiteral(" group>"));
    EXPECT_TRUE(cycles->isEnabled());

    // A click on the first item in the open list ticks it; the list stays open, the cycle box gives way, the
    // window's groups (which the print and the sheet name read) follow.
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 5000));
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_TRUE(list->isVisible());
    box->hidePopup();
    SaveWidgetShot(*f.form, QStringLiteral("table-interval-groups"));
    EXPECT_EQ(page.IntervalGroupChecks().front(), true);
    EXPECT_EQ(f.form->TableIntervalGroups().Checks.front(), true);
    EXPECT_FALSE(cycles->isEnabled());
    EXPECT_EQ(box->placeholderText(), box->itemText(0));
    EXPECT_EQ(page.ExcelCaption(), QStringLiteral("All ") + CycleWord() + QStringLiteral("s"));

    // F2 clears every tick and closes the list; the cycle box is back.
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 5000));
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_FALSE(list->isVisible());
    const std::vector<bool> checks = page.IntervalGroupChecks();
    EXPECT_TRUE(std::none_of(checks.begin(), checks.end(), [](bool on) { return on; }));
    EXPECT_TRUE(cycles->isEnabled());
    EXPECT_EQ(page.ExcelCaption(), CycleWord() + QLatin1Char(' ') + cycles->currentText());
}
