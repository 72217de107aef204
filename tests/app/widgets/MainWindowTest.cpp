#include "app/widgets/KivoMainForm.h"

#include "app/mainwindow/ParameterPages.h"
#include "core/FormSettings.h"
#include "model/PlateLayout.h"
#include "settings/SettingsFactory.h"
#include "tests/engine/support/TestRun.h"
#include "tests/support/gui/ScriptedPlateDataSource.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(MainWindow, StartsWithTheProgramName)
{
    TKivoForm form;
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), "Kivo");
    EXPECT_TRUE(form.isVisible());
}

TEST(MainWindow, ShowsEveryWorkingPageOnTheNullFactories)
{
    TKivoForm form;
    form.show();
    QTabWidget* pages = form.WorkingPages();
    ASSERT_EQ(pages->count(), int(std::size(WorkingPageCaptions)));
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = pages->widget(i);
        EXPECT_EQ(pages->tabText(i), WorkingPageCaptions[i]);
        EXPECT_TRUE(page->isVisible()) << WorkingPageCaptions[i];
        EXPECT_FALSE(page->objectName().isEmpty()) << WorkingPageCaptions[i];
    }
    EXPECT_EQ(pages->widget(wpSignal)->objectName(), "SignalCurvePlaceholder");
    EXPECT_EQ(pages->widget(wpUserParameters)->objectName(), "21CFRpart11Placeholder");
}

TEST(MainWindow, KeepsItsSettingsStoreInstalledWhileItLives)
{
    {
        TKivoForm form;
        EXPECT_EQ(GetFormSettings(), form.GetFormSettings());
        EXPECT_EQ(GetKivoFormSettings(), form.GetFormSettings());
    }
    EXPECT_EQ(GetFormSettings(), nullptr);
}

TEST(MainWindow, PlatePlaceholderShowsOneCellPerWellOfItsDataSource)
{
    std::unique_ptr<TProcessChain> chain = OpenTestRun(TestRunBuilder(96).FillPlate().Build());
    ScriptedPlateDataSource source;
    source.Value = [](int32_t row, int32_t col) { return row == 1 && col == 2 ? QVariant(0.5) : QVariant(); };
    TKivoForm form;
    form.show();
    form.GetPlateViewController()->Attach(&source, nullptr);
    form.GetPlateViewController()->SetPlate(chain->PlateManager()->GetPlate(0));
    QApplication::processEvents();

    QWidget* page = form.WorkingPages()->widget(wpMicroplate);
    EXPECT_EQ(page->findChildren<QLabel*>(QRegularExpression("^PlateCell_")).size(), 96);
    auto* cell = page->findChild<QLabel*>("PlateCell_A02");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), "A02\n0.5");
    EXPECT_TRUE(cell->isVisible());
    EXPECT_EQ(page->findChild<QLabel*>("PlateCell_H12")->text(), "H12");
    EXPECT_TRUE(source.Calls.contains("GetValues 8,12"));
}

TEST(MainWindow, DelLeavesTheDeleteNodeActionWhileTheProtocolPageShows)
{
    TKivoForm form;
    form.show();
    QAction* deleteNode = form.DeleteNodeAction();
    EXPECT_EQ(deleteNode->shortcut(), QKeySequence(Qt::Key_Delete));
    form.WorkingPages()->setCurrentIndex(wpTable);
    EXPECT_NE(form.WorkingPages()->widget(wpTable)->findChild<QCheckBox*>("OnlyUsedWells"), nullptr);
    form.WorkingPages()->setCurrentIndex(wpProtocol);
    EXPECT_TRUE(deleteNode->shortcut().isEmpty());
    EXPECT_TRUE(form.ParameterPages().ProtocolShown());
    form.WorkingPages()->setCurrentIndex(wpHiddenParameters);
    EXPECT_EQ(deleteNode->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_FALSE(form.ParameterPages().ProtocolShown());
}
