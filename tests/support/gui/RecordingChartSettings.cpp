/*
 * Every registry call is turned into one text line and one object address, and both pass through
 * record, which keeps Calls and Objects the same length: index i in one belongs to index i in the
 * other. A line starts with the method's name, followed by its ids, numbers or axis letter,
 * separated by single spaces. No registration is looked up later, so an unregister without an
 * earlier register is recorded like any other call.
 */
#include "tests/support/gui/RecordingChartSettings.h"

namespace kivo::test {

namespace {

// Register and unregister lines take their letter from here, so the two lines for one axis can be
// matched by text.
QString axisText(bool horizontal)
{
    return horizontal ? QStringLiteral("X") : QStringLiteral("Y");
}

} // namespace

// The two appends belong together: adding to one list only would shift the pairing for all later
// calls. The address is kept for comparison; it is neither owned nor read through.
void RecordingChartSettingsRegistry::record(const void* object, const QString& line)
{
    Calls << line;
    Objects.push_back(object);
}

void RecordingChartSettingsRegistry::RegisterCommentSettings(ICurvePlotController* controller)
{
    record(controller, QStringLiteral("RegisterCommentSettings"));
}

// With no object to store, the null still fills a place in Objects and so keeps the indexes
// aligned.
void RecordingChartSettingsRegistry::RegisterLegendSettings(const QString& chartName, const QString& legendName)
{
    record(nullptr, QStringLiteral("RegisterLegendSettings ") + chartName + QLatin1Char(' ') + legendName);
}

void RecordingChartSettingsRegistry::RegisterChromaticLineSettings(TChartSeries* line, int32_t lineNumber)
{
    record(line, QStringLiteral("RegisterChromaticLineSettings %1").arg(lineNumber));
}

void RecordingChartSettingsRegistry::RegisterSignalAxis(TAxisReference* axis, bool horizontal)
{
    record(axis, QStringLiteral("RegisterSignalAxis ") + axisText(horizontal));
}

void RecordingChartSettingsRegistry::RegisterSpectrumAxis(TAxisReference* axis, bool horizontal)
{
    record(axis, QStringLiteral("RegisterSpectrumAxis ") + axisText(horizontal));
}

void RecordingChartSettingsRegistry::RegisterStandardsAxis(TAxisReference* axis, bool horizontal)
{
    record(axis, QStringLiteral("RegisterStandardsAxis ") + axisText(horizontal));
}

// A vertical axis of group "G1" gives "RegisterSaturationAxis Y G1".
void RecordingChartSettingsRegistry::RegisterSaturationAxis(
    TAxisReference* axis, bool horizontal, const QString& groupText)
{
    record(axis, QStringLiteral("RegisterSaturationAxis ") + axisText(horizontal) + QLatin1Char(' ') + groupText);
}

void RecordingChartSettingsRegistry::RegisterSignalSeries(TChartSeries* series, const QString& id)
{
    record(series, QStringLiteral("RegisterSignalSeries ") + id);
}

void RecordingChartSettingsRegistry::RegisterSpectrumSeries(TChartSeries* series, const QString& id)
{
    record(series, QStringLiteral("RegisterSpectrumSeries ") + id);
}

void RecordingChartSettingsRegistry::RegisterSurfaceSettings(TChartSeries* series, const QString& id)
{
    record(series, QStringLiteral("RegisterSurfaceSettings ") + id);
}

// An empty group text leaves the separating space at the end of the line, and an expected line has
// to contain it.
void RecordingChartSettingsRegistry::RegisterStandardsSeries(
    TChartSeries* series, const QString& name, const QString& groupText)
{
    record(series, QStringLiteral("RegisterStandardsSeries ") + name + QLatin1Char(' ') + groupText);
}

void RecordingChartSettingsRegistry::RegisterSaturationSeries(
    TChartSeries* series, const QString& name, const QString& groupText)
{
    record(series, QStringLiteral("RegisterSaturationSeries ") + name + QLatin1Char(' ') + groupText);
}

void RecordingChartSettingsRegistry::UnregisterLegend(const QString& legendName)
{
    record(nullptr, QStringLiteral("UnregisterLegend ") + legendName);
}

// The line number is the only identification here; the series registered under it is not looked
// up, so Objects gets null.
void RecordingChartSettingsRegistry::UnregisterChromaticLine(int32_t lineNumber)
{
    record(nullptr, QStringLiteral("UnregisterChromaticLine %1").arg(lineNumber));
}

void RecordingChartSettingsRegistry::UnregisterSeries(TChartSeries* series, const QString& id)
{
    record(series, QStringLiteral("UnregisterSeries ") + id);
}

void RecordingChartSettingsRegistry::UnregisterGroupSeries(
    TChartSeries* series, const QString& name, const QString& groupText)
{
    record(series, QStringLiteral("UnregisterGroupSeries ") + name + QLatin1Char(' ') + groupText);
}

// The prefix comes last: a horizontal axis with prefix "P" gives "UnregisterAxis X P", and an
// empty prefix leaves a trailing space.
void RecordingChartSettingsRegistry::UnregisterAxis(TAxisReference* axis, bool horizontal, const QString& prefix)
{
    record(axis, QStringLiteral("UnregisterAxis ") + axisText(horizontal) + QLatin1Char(' ') + prefix);
}

// The group text precedes the prefix, as in the parameter list: "UnregisterGroupAxis X G1 P".
void RecordingChartSettingsRegistry::UnregisterGroupAxis(
    TAxisReference* axis, bool horizontal, const QString& groupText, const QString& prefix)
{
    record(axis,
        QStringLiteral("UnregisterGroupAxis ") + axisText(horizontal) + QLatin1Char(' ') + groupText + QLatin1Char(' ')
            + prefix);
}

// Recorded under its own name, so a test can tell it from UnregisterChromaticLine with the same
// number.
void RecordingChartSettingsRegistry::RemoveChromaticLineSettings(int32_t lineNumber)
{
    record(nullptr, QStringLiteral("RemoveChromaticLineSettings %1").arg(lineNumber));
}

} // namespace kivo::test
