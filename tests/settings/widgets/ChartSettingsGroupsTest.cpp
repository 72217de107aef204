// The chart settings groups on real chart controllers, offscreen: stored axis, curve and comment groups come back
// on the chart as its curves are made, and are collected into the run's settings document.
#include "settings/widgets/ChartSettingsGroups.h"

#include "settings/ChartSettingsForms.h"

#include "charts/widgets/ChartControllers.h"
#include "charts/widgets/SignalCurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/settings/FormSettings.h"
#include "core/settings/SettingsManager.h"
#include "core/widgets/HintWindows.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "tests/settings/StoredAttributes.h"
#include "tests/support/FakeDALInterface.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace {

// Writes the value as True or False, the same spelling that savedValues() returns for a collected
// flag.
QString boolean(const char* name, bool value)
{
    return StoredAttribute(name, value ? QStringLiteral("True") : QStringLiteral("False"), 11);
}
// QString::number() keeps six significant digits by default, so test values should not need more.
QString real(const char* name, double value)
{
    return StoredAttribute(name, QString::number(value), 5);
}

// Records what the groups ask of the controller.
class RecordingSignalController : public TSignalCurveController {
public:
    using TSignalCurveController::TSignalCurveController;
    // Notes the flag and then lets the real controller do its work, so the chart still changes as
    // it would without the recording.
    void ApplyAxisSettings(TAxisReference*& axisRef, bool fromDialog) override
    {
        Applied.push_back(fromDialog);
        TSignalCurveController::ApplyAxisSettings(axisRef, fromDialog);
    }
    // Counts the call before passing it on; a test can so tell a real colour change from a value
    // that was merely applied again.
    void SeriesColorChanged(TChartSeries* series) override
    {
        ++ColorChanges;
        TSignalCurveController::SeriesColorChanged(series);
    }
    // One entry for each time axis settings were applied, the latest at the back. True means they
    // were treated like a change made in the dialog.
    std::vector<bool> Applied;
    int ColorChanges = 0;
};

// A test writes a run's settings with openRun(), makes a controller with newSignal() and adds a
// curve, which applies the stored axis values. Curves, comments and wavelength lines are
// registered by explicit calls on groups. savedValues() closes the circle by saving the run and
// reading one group back from the file.
class ChartSettingsGroupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        auto windows = std::make_unique<TKineticWindowList>();
        auto* kinetic = new TKineticWindow(0);
        // Cycles 1 to 3 lie at 0, 10 and 20, and the well gets 100, 150 and 200. curve() repeats
        // the same points, so the curve and the evaluation data agree.
        for (int c = 0; c < 3; ++c)
            kinetic->AddCycle(std::make_unique<TCycle>(c + 1, 10.0 * c, std::nan("")));
        windows->Add(kinetic);
        data = std::make_unique<TEvaluationCycleData>(std::move(windows));
        TWell* well = plate.AddWell(std::make_unique<TWell>("A1"));
        auto values = std::make_unique<TSingleDataList>();
        for (int c = 0; c < 3; ++c)
            values->Add(100.0 + 50 * c, 1);
        // A fatal failure in SetUp keeps the test body from running without its data.
        ASSERT_TRUE(data->AddDataGroup({well}, std::move(values), std::nan(""), std::nan("")));
    }

    // A signal chart of its own, made while the run's scope is closed.
    std::unique_ptr<RecordingSignalController> newSignal()
    {
        // The window owns the chart, so the chart stays until the fixture ends, even when its
        // controller goes earlier.
        auto* chart = new TChart(&window);
        // This name is part of the axis ids and is also the id of the comment group, so the stored
        // objects have to use it too.
        chart->setObjectName(QStringLiteral("SignalCurve"));
        chart->setGeometry(0, 0, 700, 500);
        chart->show();
        auto controller = std::make_unique<RecordingSignalController>(chart);
        // Without this flag the stored values are neither applied to the chart nor replaced by
        // what it shows.
        controller->SettingsActive = true;
        // The groups serve the main window's controllers: the newest one here.
        groups.reset();
        // The old object is already gone here. Assigning without the reset would build the new one
        // while the old one still existed.
        groups = std::make_unique<TChartSettingsGroups>(TChartSettingsCharts {controller.get()});
        return controller;
    }
    TCurveValues curve() const
    {
        TCurveValues values;
        for (int i = 0; i < 3; ++i)
            values.Points.emplace_back(10.0 * i, 100.0 + 50 * i);
        values.ValueKind = 7;
        values.NumberFormat = InitNumberFormat(vRawData, ChartProcessType);
        // Only a pointer is handed over; the fixture keeps the data.
        values.Data = data.get();
        return values;
    }
    void addCurve(TSignalCurveController& controller, const QString& title = QStringLiteral("A1"))
    {
        quint32 color = 0xFFFFFF;
        controller.AddSignalCurve(curve(), title, color);
    }
    // The id the vertical axis of curve() gets, built while no scope is open.
    QString signalAxisId()
    {
        // The id is made from the position, value class and unit of a real axis, so the tests need
        // not spell it out. The probe controller ends with this function.
        auto probe = newSignal();
        addCurve(*probe);
        const TAxisReference* axis = probe->Axes.front();
        return BandAxisId(
            QStringLiteral("SignalCurve"), {axis->Position, axis->NumberFormat.ValueClass, axis->UnitText}, false);
    }
    void openRun(int run, const QString& objects)
    {
        // The file is written before the scope is set, so the run's values are there when the
        // scope opens. The objects are put in by the last arg() call, which keeps percent signs in
        // them from being taken for placeholders.
        dir.WriteFile(QStringLiteral("TestrunSettings/TestrunProp%1.xml").arg(run),
            QStringLiteral("<SettingsClass ClassType=\"stTestrun\" HashValue=\"0\"><Setting ID1=\"%1\" ID2=\"\" "
                           "HashValue=\"0\">%2</Setting></SettingsClass>")
                .arg(run)
                .arg(objects)
                .toUtf8());
        manager.SetScopeId(stTestrun, {QString::number(run), QString()});
    }
    // Stored ids end in the run number: curve A1 of run 60 is A1_60.
    QString object(const QString& id, int run, const QString& attributes) const
    {
        return QStringLiteral("<Object ID=\"%1_%2\" ObjectClass=\"X\">%3</Object>").arg(id).arg(run).arg(attributes);
    }
    // Collects and saves the run, then reads the group's values back as the next registration would.
    QString savedValues(int run, const QString& id)
    {
        // Collecting takes the current values from the registered groups, and saving writes them
        // to the run's file. Every call does both, so repeated calls also show that values survive
        // being saved again.
        manager.CollectScopeValues(stTestrun);
        manager.SaveScopeValues(stTestrun, manager.GetScopeId(stTestrun), true, QStringLiteral("no"));
        TXMLDocument document(
            store.DocumentPath(QStringLiteral("TestrunSettings"), QStringLiteral("TestrunProp%1").arg(run)));
        // A run without a file gives this text, while a group without values gives an empty
        // string, so a test can tell the two apart.
        if (!document.LoadFromFile())
            return QStringLiteral("(no document)");
        QStringList parts;
        for (const TSettingValue& v :
            ReadScopeValues(document, stTestrun, QString::number(run), id + QStringLiteral("_%1").arg(run), QString()))
            parts.append(v.Name + QLatin1Char('=') + SettingValueText(v.Value));
        // The result has the form Name=Value;Name=Value, which the tests search for single values.
        return parts.join(QLatin1Char(';'));
    }

    // The order of the members matters. The store needs the folder's path, and on the way out
    // groups goes first, while the window and the managers still exist. Each install is undone
    // before the object it installed is destroyed.
    TempDir dir;
    FolderDocumentStore store {dir.Path()};
    ScopedRecordingErrors errors;
    TSettingsManager manager;
    TScopedInstall<ISettingsManager> managerInstall {SettingsManagerInstance(), &manager};
    TKivoFormSettings registry;
    TScopedInstall<IFormSettings> registryInstall {FormSettingsInstance(), &registry};
    QWidget window;
    TPlate plate {"Plate", 96};
    std::unique_ptr<TEvaluationCycleData> data;
    std::unique_ptr<TChartSettingsGroups> groups;
};

} // namespace

TEST_F(ChartSettingsGroupsTest, AxisRestoreTakesItsFiveSteps)
{
    const QString id = signalAxisId();
    auto reference = newSignal();
    addCurve(*reference);
    double shownMin = 0;
    double shownMax = 0;
    // Read before a run is opened, so this is the range the chart chooses by itself for the curve.
    // The first row expects its maximum to stay when no MaxVal is stored.
    reference->Axes.front()->Axis->GetRange(shownMin, shownMax);

    // One row is one stored axis group with the state expected after the restore. Attributes left
    // out of a row are part of the case, such as a manual axis with a minimum of 5 but no maximum.
    const struct {
        const char* name;
        QString attributes;
        double maximum; // NaN: not checked
        bool automaticMaximum;
        bool visible;
        bool fromDialog;
    } rows[] = {
        {"manual without MaxVal keeps the maximum",
            boolean("Autoscale", false) + boolean("AutoscaleMaximum", false) + boolean("AutoscaleMinimum", false)
                + real("MinVal", 5),
            shownMax, false, true, false},
        {"automatic maximum ignores MaxVal",
            boolean("Autoscale", false) + boolean("AutoscaleMaximum", true) + real("MaxVal", 999), std::nan(""), true,
            true, false},
        {"a log change reaches the controller as from the dialog", boolean("Logarithmic", true), std::nan(""), false,
            true, true},
        {"only Visible", boolean("Visible", false), std::nan(""), false, false, false},
    };
    int run = 40;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++run;
        // Every row has a run of its own, from 41 on, so no row reads the file of another.
        openRun(run, object(id, run, row.attributes));
        auto controller = newSignal();
        addCurve(*controller);
        TChartAxis* axis = controller->Axes.front()->Axis;
        // Adding the curve must have applied the settings; back() needs at least one entry.
        ASSERT_FALSE(controller->Applied.empty());
        // Only the row that switches the axis to logarithmic expects true here.
        EXPECT_EQ(controller->Applied.back(), row.fromDialog);
        EXPECT_EQ(axis->Visible(), row.visible);
        double minimum = 0;
        double maximum = 0;
        axis->GetRange(minimum, maximum);
        if (!std::isnan(row.maximum)) {
            EXPECT_DOUBLE_EQ(maximum, row.maximum);
        }
        if (row.automaticMaximum) {
            // The stored 999 lies far above the curve's highest point of 200, so an automatic
            // maximum cannot reach it by chance.
            EXPECT_NE(maximum, 999);
        }
        // The scope is closed while this row's controller still lives, and the next row starts
        // with no run open.
        EXPECT_TRUE(manager.CloseScope(stTestrun, QString(), false));
        manager.SetScopeId(stTestrun, {});
    }
}

TEST_F(ChartSettingsGroupsTest, AxisCollectsItsScalingAndDetachesUnderTheSameId)
{
    const QString id = signalAxisId();
    // The run starts without stored objects, so the values found later can only come from the
    // chart.
    openRun(50, QString());
    auto controller = newSignal();
    addCurve(*controller);
    TChartAxis* axis = controller->Axes.front()->Axis;
    axis->SetAutomatic(false);
    axis->SetMinMax(-5, 777);
    // The number format belongs to the axis reference, not to the chart axis, and is stored by the
    // name of its constant.
    controller->Axes.front()->NumberFormat.Format = tnScience;
    const QString saved = savedValues(50, id);
    EXPECT_TRUE(saved.contains(QStringLiteral("MaxVal=777"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("MinVal=-5")));
    EXPECT_TRUE(saved.contains(QStringLiteral("FormatType=tnScience")));
    EXPECT_TRUE(saved.contains(QStringLiteral("Autoscale=False")));

    // Detached, the group keeps its values; the next axis with that id gets them at once.
    groups->UnregisterAxis(controller->Axes.front(), false, QStringLiteral("SignalCurve"));
    // newSignal() also replaces the groups object, so 777 and -5 cannot come from anything that
    // object remembered. The new axis has the same position, value class and unit, and so the same
    // id.
    auto next = newSignal();
    addCurve(*next);
    double minimum = 0;
    double maximum = 0;
    next->Axes.front()->Axis->GetRange(minimum, maximum);
    EXPECT_DOUBLE_EQ(maximum, 777);
    EXPECT_DOUBLE_EQ(minimum, -5);
}

TEST_F(ChartSettingsGroupsTest, CurvesComeBackAndReportOnlyARealColourChange)
{
    // The first curve takes red from the palette; the stored colour is another one.
    const QString purple = QString::number(0x800080);
    // The colour is stored as a decimal number: 0x800080 becomes 8388736.
    openRun(60,
        object(QStringLiteral("A1"), 60,
            StoredInteger("LineStyle", 1) + StoredAttribute("Color", purple, 3)
                + StoredText("LegendEntry", QStringLiteral("Well A1")))
            + object(QStringLiteral("B1"), 60, StoredInteger("LineStyle", 42)));
    auto controller = newSignal();
    addCurve(*controller, QStringLiteral("A1"));
    auto* series = qobject_cast<TLineSeries*>(controller->GetSeries(0));
    ASSERT_NE(series, nullptr);
    groups->RegisterSignalSeries(series, QStringLiteral("A1"));
    EXPECT_EQ(series->SeriesColor(), 0x800080u);
    EXPECT_EQ(series->LinePen().Style, 1);
    // A curve that is not selected has a blank on each side of its title, and the stored legend
    // text is put between them.
    EXPECT_EQ(series->Title(), QStringLiteral(" Well A1 "));
    // Style and title are restored in the same step, but only the colour is reported, and only
    // once.
    EXPECT_EQ(controller->ColorChanges, 1);

    // The colour the series has already changes nothing.
    TSVArray same {{QStringLiteral("Color"), int32_t(series->SeriesColor())}};
    EXPECT_FALSE(TChartSettingsGroups::ApplyLineSeriesSettings(series, same));
    // The selection markers stay on a selected curve.
    series->SetTitle(QStringLiteral("<A1>"));
    TChartSettingsGroups::ApplyLineSeriesSettings(series, {{QStringLiteral("LegendEntry"), QStringLiteral("Well A1")}});
    EXPECT_EQ(series->Title(), QStringLiteral("<Well A1>"));
    // An unknown pen style leaves the current one.
    TChartSettingsGroups::ApplyLineSeriesSettings(series, {{QStringLiteral("LineStyle"), 42}});
    EXPECT_EQ(series->LinePen().Style, 1);

    series->SetTitle(QStringLiteral(" A1 "));
    // The second value is the pen style, which comes back as LineStyle=2 below.
    series->SetLinePen({true, 2, 1});
    const QString saved = savedValues(60, QStringLiteral("A1"));
    EXPECT_TRUE(saved.contains(QStringLiteral("LineStyle=2"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("Color=") + purple));
    // The blanks around the title are taken off before it is stored.
    EXPECT_TRUE(saved.contains(QStringLiteral("LegendEntry=A1")));
}

TEST_F(ChartSettingsGroupsTest, AnInactiveControllerKeepsItsStoredValues)
{
    const QString axisId = signalAxisId();
    const QString axisValues = boolean("Autoscale", false) + real("MaxVal", 321) + boolean("AutoscaleMaximum", false);
    openRun(70,
        object(axisId, 70, axisValues) + object(QStringLiteral("A1"), 70, StoredInteger("LineStyle", 3))
            + object(QStringLiteral("SignalCurve"), 70, StoredText("Comments", QStringLiteral("(1;2;kept)"))));
    auto controller = newSignal();
    // Has to be set before the curve is added, because adding it is what applies the axis
    // settings.
    controller->SettingsActive = false;
    addCurve(*controller);
    groups->RegisterSignalSeries(controller->GetSeries(0), QStringLiteral("A1"));
    groups->RegisterCommentSettings(controller.get());
    EXPECT_EQ(controller->GetCommentCount(), 0);
    // The pen keeps its default style 0 although 3 is stored.
    EXPECT_EQ(qobject_cast<TLineSeries*>(controller->GetSeries(0))->LinePen().Style, 0);
    // Collecting must not replace the stored values with what the inactive chart shows. Axis,
    // curve and comments are each checked after a save of their own.
    EXPECT_TRUE(savedValues(70, axisId).contains(QStringLiteral("MaxVal=321")));
    EXPECT_TRUE(savedValues(70, QStringLiteral("A1")).contains(QStringLiteral("LineStyle=3")));
    EXPECT_TRUE(savedValues(70, QStringLiteral("SignalCurve")).contains(QStringLiteral("(1;2;kept)")));
}

TEST_F(ChartSettingsGroupsTest, CommentsComeBackAtMostFiveAndAreCollected)
{
    const struct {
        const char* stored;
        int present;
        int count;
        const char* firstText;
    } rows[] = {
        {"(1;2;a)(3;4;b;c)", 0, 2, "a"},
        {"(1;2;a)(1;2;b)(1;2;c)(1;2;d)(1;2;e)(1;2;f)(1;2;g)", 0, 5, "a"},
        {"(1;2;a)(1;2;b)(1;2;c)(1;2;d)(1;2;e)", 3, 5, "x"},
        {"(5;6;see (1))", 0, 1, "see (1)"},
    };
    int run = 80;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        ++run;
        openRun(run, object(QStringLiteral("SignalCurve"), run, StoredText("Comments", QString::fromUtf8(row.stored))));
        auto controller = newSignal();
        addCurve(*controller);
        for (int i = 0; i < row.present; ++i)
            controller->AddComment(QStringLiteral("x"), 0, 100);
        groups->RegisterCommentSettings(controller.get());
        ASSERT_EQ(controller->GetCommentCount(), row.count);
        EXPECT_EQ(controller->GetComment(0)->Memo()->toPlainText(), QString::fromUtf8(row.firstText));
        // The text can come back unchanged only where nothing was cut off and nothing was there
        // before, which leaves the first and the last row.
        if (row.present == 0 && row.count < 5) {
            EXPECT_TRUE(savedValues(run, QStringLiteral("SignalCurve")).contains(QString::fromUtf8(row.stored)));
        }
        EXPECT_TRUE(manager.CloseScope(stTestrun, QString(), false));
        manager.SetScopeId(stTestrun, {});
    }
}

TEST_F(ChartSettingsGroupsTest, NothingIsRegisteredWhileTheScopeIsClosed)
{
    auto controller = newSignal();
    addCurve(*controller);
    groups->RegisterCommentSettings(controller.get());
    groups->RegisterSignalSeries(controller->GetSeries(0), QStringLiteral("A1"));
    // This reference is never given a chart axis, so the calls below must get by without one.
    TAxisReference noAxis;
    groups->RegisterSignalAxis(&noAxis, false);
    groups->UnregisterAxis(&noAxis, false, QStringLiteral("SignalCurve"));
    groups->UnregisterChromaticLine(1);
    openRun(90, QString());
    // Opening a run afterwards does not bring in the earlier registrations: the file is there, but
    // the group has no values.
    EXPECT_EQ(savedValues(90, QStringLiteral("SignalCurve")), QString());
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(ChartSettingsGroupsTest, AWavelengthLineKeepsItsLabelHeightUntilItsWavelengthIsDeleted)
{
    auto controller = newSignal();
    openRun(95, object(QStringLiteral("ChromaticLine1"), 95, StoredInteger("Tag", 120)));
    auto* series = new TFastLineSeries(controller->GetChart()); // the chart's
    TFastLineSeries& line = *series;
    // Registering applies the stored 120 to the line at once.
    groups->RegisterChromaticLineSettings(series, 1);
    EXPECT_EQ(line.Tag, 120);
    line.Tag = -1;
    // Detaching takes the current value -1 into the group before the link to the line ends.
    groups->UnregisterChromaticLine(1);
    line.Tag = 7; // detached: no longer collected
    EXPECT_EQ(savedValues(95, QStringLiteral("ChromaticLine1")), QStringLiteral("Tag=-1"));
    // Unlike detaching, removing deletes the stored group, so nothing is left to read for this
    // wavelength.
    groups->RemoveChromaticLineSettings(1);
    EXPECT_EQ(savedValues(95, QStringLiteral("ChromaticLine1")), QString());
}
