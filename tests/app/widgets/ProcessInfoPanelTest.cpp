// The process information panel of the real main window on run 2: the description of the clicked node, a well
// list wrapped inside the panel, the validation's columns and the statistic's rows.
#include "core/errors/AuditTrail.h"
#include "core/widgets/FormatMemo.h"
#include "model/CalcObjects.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/ProcessDescription.h"

#include <QScrollBar>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

TEST(ProcessInfoPanel, ShowsTheClickedNodesDescriptionInsideThePanel)
{
    MainWindowOnRun w({2});
    ASSERT_TRUE(w.Ready());
    TZEPFormatMemo* panel = w.form->ProcessInfo();
    ASSERT_TRUE(panel);
    TCalculationCommands& commands = w.form->Controller().Calculations();

    // A statistic over two full rows of wells: more names than the narrow panel holds on one line.
    TWellStatObj wells;
    const TPlate* plate = w.Chain()->PlateManager()->GetPlate(0);
    ASSERT_TRUE(plate);
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= plate->ColumnCount(); ++col)
            wells.WellList.push_back({row, col});
    commands.CreateWellStat(w.Raw(), wells);
    TEvaluationProcess* stat = w.LastOf(tpWellStat);
    ASSERT_TRUE(stat) << w.LastBox();
    ASSERT_TRUE(w.ClickNode(w.NodeOf(stat)));
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->GetText().contains("Wells:"); }, 5000))
        << panel->GetText().toStdString();
    QApplication::processEvents();
    SaveWidgetShot(*panel, QStringLiteral("process-info-wellstat"));
    SaveWidgetShot(*w.form, QStringLiteral("process-info-window"));
    const QStringList lines = panel->Lines();
    const qsizetype at = lines.indexOf(QStringLiteral("Wells: "));
    ASSERT_GE(at, 0) << lines.join('|').toStdString();
    const QStringList wrapped = lines.mid(at + 1);
    ASSERT_GT(wrapped.size(), 1) << "wrapped: " << wrapped.join('|').toStdString();
    EXPECT_TRUE(wrapped.front().startsWith("A01, A02")) << wrapped.join("|").toStdString();
    EXPECT_TRUE(wrapped.back().endsWith(MakeWellName(2, plate->ColumnCount()))) << wrapped.back().toStdString();
    // Every wrapped line fits beside the scroll bar: the panel needs no horizontal bar for them.
    const QFontMetrics regular(QFont(QStringLiteral("Tahoma"), 8));
    for (const QString& line : wrapped)
        EXPECT_LT(regular.horizontalAdvance(line), panel->width() - 10) << line.toStdString();

    // A validation of the raw data: its threshold lines, each below the "Threshold" heading.
    TGoodBadCalcObj validation(tpRawData);
    commands.CreateGoodBad(w.Raw(), validation);
    TEvaluationProcess* goodBad = w.LastOf(tpGoodBad);
    ASSERT_TRUE(goodBad) << w.LastBox();
    ASSERT_TRUE(w.ClickNode(w.NodeOf(goodBad)));
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->GetText().contains("Threshold"); }, 5000))
        << panel->GetText().toStdString();
    QApplication::processEvents();
    SaveWidgetShot(*panel, QStringLiteral("process-info-validation"));
    EXPECT_TRUE(panel->GetText().contains("Value <= Threshold:")) << panel->GetText().toStdString();

    // The raw data's node: its own description replaces the validation's.
    ASSERT_TRUE(w.ClickNode(w.NodeOf(w.Raw())));
    ASSERT_TRUE(QTest::qWaitFor([panel] { return !panel->GetText().contains("Threshold"); }, 5000));
    EXPECT_FALSE(panel->GetText().isEmpty());
    SaveWidgetShot(*panel, QStringLiteral("process-info-raw"));
}

} // namespace
