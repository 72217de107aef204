// The chart settings groups through the real main window: a run's chart state saved with the run, closed and
// opened again.
#include "settings/SettingsContracts.h"

#include "app/mainwindow/TestRunCloser.h"
#include "charts/widgets/plot/Chart.h"
#include "tests/app/widgets/MainWindowOnRun.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The stored run's group as "Name=Value" pairs in document order; empty when there is none.
QStringList storedGroup(int32_t run, const QString& id, QString* objectClass)
{
    const std::optional<QStringList> lines = GetKivoFormSettings()->GetTestRunSettingsText(QString::number(run));
    if (!lines)
        return {};
    pugi::xml_document document;
    const QByteArray text = lines->join(QLatin1Char('\n')).toUtf8();
    if (!document.load_buffer(text.constData(), size_t(text.size())))
        return {};
    QStringList values;
    const QByteArray wanted = id.toUtf8();
    for (const pugi::xpath_node& found : document.select_nodes("//Object")) {
        const pugi::xml_node object = found.node();
        if (wanted != object.attribute("ID").value())
            continue;
        if (objectClass)
            *objectClass = QString::fromUtf8(object.attribute("ObjectClass").value());
        for (pugi::xml_node a = object.child("Attribute"); a; a = a.next_sibling("Attribute"))
            values << QString::fromUtf8(a.child_value("Name")) + QLatin1Char('=')
                    + QString::fromUtf8(a.child_value("Value"));
    }
    return values;
}

} // namespace

TEST(ChartSettingsEndToEnd, Run2SignalTitleComesBackAfterSaveAndReopen)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    auto* chart = f.form->findChild<TChart*>(QStringLiteral("SignalCurve"));
    ASSERT_NE(chart, nullptr);
    chart->SetTitleLines({QStringLiteral("Kinetics of run 2")});

    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    chart->SetTitleLines({});
    QString objectClass;
    const QStringList stored = storedGroup(2, QStringLiteral("TSignalCurveController_2"), &objectClass);
    EXPECT_EQ(objectClass, QStringLiteral("SignalCurveController"));
    EXPECT_TRUE(stored.contains(QStringLiteral("Title=Kinetics of run 2"))) << stored.join(' ').toStdString();
    EXPECT_FALSE(storedGroup(2, QStringLiteral("SignalCurveLegend_2"), nullptr).isEmpty());

    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    EXPECT_EQ(chart->TitleLines(), QStringList {QStringLiteral("Kinetics of run 2")});
}
