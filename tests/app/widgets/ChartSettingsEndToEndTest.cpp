// The chart settings groups through the real main window: a run's chart state saved with the run, closed and
// opened again.
#include "settings/SettingsContracts.h"

#include "app/mainwindow/SignalCurveComposer.h"
#include "app/mainwindow/TestRunCloser.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/widgets/HintForms.h"
#include "tests/app/widgets/MainWindowOnRun.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <pugixml.hpp>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The stored run's group as "Name=Value" pairs in document order; empty when there is none.
QStringList storedGroup(int32_t run, const QString& id, QString* objectClass)
{
    const std::optional<QStringList> lines = GetKivoFormSettings()->GetTestRunSettingsText(QString::number(run));
    // No stored text, unreadable XML and an unknown ID all end in an empty list, so a caller's
    // check fails instead of crashing.
    if (!lines)
        return {};
    pugi::xml_document document;
    const QByteArray text = lines->join(QLatin1Char('\n')).toUtf8();
    if (!document.load_buffer(text.constData(), size_t(text.size())))
        return {};
    QStringList values;
    const QByteArray wanted = id.toUtf8();
    // Objects are searched at any depth. If several carry the wanted ID, their pairs are joined in
    // one list and the class is that of the last.
    for (const pugi::xpath_node& found : document.select_nodes("//Object")) {
        const pugi::xml_node object = found.node();
        if (wanted != object.attribute("ID").value())
            continue;
        // Callers that don't need the class pass null; without a match the string is left as it
        // was.
        if (objectClass)
            *objectClass = QString::fromUtf8(object.attribute("ObjectClass").value());
        // Name and Value are child elements of each Attribute, so a stored title reads
        // "Title=Kinetics of run 2".
        for (pugi::xml_node a = object.child("Attribute"); a; a = a.next_sibling("Attribute"))
            values << QString::fromUtf8(a.child_value("Name")) + QLatin1Char('=')
                    + QString::fromUtf8(a.child_value("Value"));
    }
    return values;
}

// The signal page filled from the first measured wavelength and wells A1 and A2.
int fillSignalChart(MainWindowOnRun& f)
{
    TWorkflowTreeDataSource& tree = *f.Workflow().GetDataSource();
    bool checked = false;
    for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(f.Chain()->GetChainID()))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        // Every node below the run is written, so earlier ticks are cleared too. Only the first
        // checkable node with a data list that is no temperature gets the tick: if the third and
        // fifth qualify, the third is ticked and the fifth is not.
        node->Checked = !checked && node->DataList() && !node->DataList()->Temperature && node->Checkable;
        checked = checked || node->Checked;
    }
    f.form->GetPlateViewController()->SelectCell(1, 1, true);
    f.form->GetPlateViewController()->SelectCell(1, 2, true);
    f.form->WorkingPages()->setCurrentIndex(TPageIndex::Signal);
    QApplication::processEvents();
    // The number of curves drawn; callers ask for at least two, one for each selected well, before
    // they use series 0 and 1.
    return f.form->Controller().SignalComposer().ShowSignalCurves(true).Curves;
}

// Strict enough to pass over blended edges: pure red (255, 0, 0) counts, while red half faded into
// white (255, 128, 128) does not, since its green is not below 60.
bool hasRedPixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}

} // namespace

TEST(ChartSettingsEndToEnd, Run2SignalChartComesBackAfterSaveAndReopen)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    auto* signal = dynamic_cast<TCurveController*>(f.form->PageChart(TPageIndex::Signal));
    ASSERT_NE(signal, nullptr);
    TChart* chart = signal->GetChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_GE(fillSignalChart(f), 2);
    ASSERT_TRUE(signal->SettingsActive);
    auto* first = qobject_cast<TLineSeries*>(signal->GetSeries(0));
    auto* second = qobject_cast<TLineSeries*>(signal->GetSeries(1));
    ASSERT_TRUE(first && second);
    // The first curve is red by the palette: it turns green, the second red and dashed.
    first->SetSeriesColor(0x008000);
    second->SetSeriesColor(0x0000FF);
    // Only the style changes; the width is taken over from the present pen.
    second->SetLinePen({true, 1, second->LinePen().Width});
    TChartAxis* axis = signal->Axes.front()->Axis;
    double minimum = 0;
    double maximum = 0;
    axis->GetRange(minimum, maximum);
    // Well away from the range found for the data: a maximum of 2 becomes 6, so an axis that
    // merely scaled itself again after loading would not match.
    const double newMaximum = maximum * 3;
    // Automatic scaling goes off before the limits are set, so that the fixed range is what gets
    // saved.
    axis->SetAutomatic(false);
    axis->SetAutomaticMaximum(false);
    axis->SetMinMax(minimum, newMaximum);
    signal->AddComment(QStringLiteral("the slope (start)"), second->XValue(1), second->YValue(1));
    chart->SetTitleLines({QStringLiteral("Kinetics of run 2")});

    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    // The same chart object is used after loading, so the title is cleared once it is saved; what
    // shows up later can only come from the store.
    chart->SetTitleLines({});
    QString objectClass;
    const QStringList stored = storedGroup(2, QStringLiteral("TSignalCurveController_2"), &objectClass);
    EXPECT_EQ(objectClass, QStringLiteral("SignalCurveController"));
    EXPECT_TRUE(stored.contains(QStringLiteral("Title=Kinetics of run 2"))) << stored.join(' ').toStdString();
    EXPECT_FALSE(storedGroup(2, QStringLiteral("SignalCurveLegend_2"), nullptr).isEmpty());
    // The pairs are searched as one text, so the check does not depend on the attribute name the
    // comment is stored under.
    EXPECT_TRUE(storedGroup(2, QStringLiteral("SignalCurve_2"), nullptr).join(' ').contains("the slope (start)"));

    // Title and comment are expected back from loading alone; colours, pen and axis are checked
    // after the curves have been composed again.
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    EXPECT_EQ(chart->TitleLines(), QStringList {QStringLiteral("Kinetics of run 2")});
    ASSERT_EQ(signal->GetCommentCount(), 1);
    EXPECT_EQ(signal->GetComment(0)->Memo()->toPlainText(), QStringLiteral("the slope (start)"));
    ASSERT_GE(fillSignalChart(f), 2);
    // Fetched again by index, because the pointers taken before loading may belong to series that
    // are gone.
    second = qobject_cast<TLineSeries*>(signal->GetSeries(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->SeriesColor(), 0x0000FFu);
    EXPECT_EQ(second->LinePen().Style, 1);
    EXPECT_EQ(qobject_cast<TLineSeries*>(signal->GetSeries(0))->SeriesColor(), 0x008000u);
    signal->Axes.front()->Axis->GetRange(minimum, maximum);
    EXPECT_DOUBLE_EQ(maximum, newMaximum);
    // The stored values are not enough: the picture has to show red, which is now the second
    // curve's colour, as the first was turned green.
    EXPECT_TRUE(hasRedPixels(chart->RenderImage(QSize(640, 400), QImage::Format_RGB32)));
}

TEST(ChartSettingsEndToEnd, Run1StandardsTitleSurvivesTwoSaveAndReopenCycles)
{
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready());
    auto* standards = dynamic_cast<TCurveController*>(f.form->PageChart(TPageIndex::Standards));
    ASSERT_NE(standards, nullptr);
    TChart* chart = standards->GetChart();
    ASSERT_NE(chart, nullptr);
    // Saved, closed and opened again with its title cleared in between.
    const auto reopen = [&] {
        // When saving fails nothing is cleared or loaded, so the title on the chart stays as it
        // was.
        if (!f.form->Controller().Closer().SaveChangedSettings(cmSave))
            return false;
        chart->SetTitleLines({});
        const bool loaded = f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {1}, false).Loaded == 1;
        QApplication::processEvents();
        return loaded;
    };
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::StandardsCurveCalc));
    QTest::mouseClick(f.Find<QPushButton>("BApply"), Qt::LeftButton);
    ASSERT_NE(f.LastOf(tpStandardsCalculation), nullptr);
    // The dialog has to be closed before the run is saved and loaded again.
    ASSERT_TRUE(f.CloseDialog());
    // A run that holds a standard curve when it opens.
    ASSERT_TRUE(reopen());
    // Looked up anew after loading, which shows that the curve was kept with the run and not just
    // in memory.
    ASSERT_NE(f.LastOf(tpStandardsCalculation), nullptr);
    EXPECT_TRUE(standards->SettingsActive);

    // Set only now, since reopen clears the title and the first call would have saved the chart
    // without this one.
    chart->SetTitleLines({QStringLiteral("Standards of run 1")});
    // The second cycle saves a title that itself came from loading, so a value that survives only
    // when freshly set would fail here.
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(reopen());
        EXPECT_EQ(chart->TitleLines(), QStringList {QStringLiteral("Standards of run 1")});
    }
}
