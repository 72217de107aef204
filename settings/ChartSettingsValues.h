#pragma once
// The values of the chart settings groups by their names: what collecting a group reads from its part of a chart
// (the options, a legend, the comments, an axis, a line series, the spectrum surface, a wavelength line) and what
// restoring does with the stored values, in their stored order, with a default for a value that cannot be read.
// The parts are reached through the small interfaces below; the widget layer lays them over the chart objects.

#include "charts/AxisScale.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/SettingsDocuments.h"
#include "settings/ChartSettingsForms.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {

class IKivoFormHost;

// The options group: the chart's first title line and the ribbon's chart controls, which the host keeps (a nil
// host: the title only). Restoring "Show3D" also tells the host that the 3-D switch changed.
void CollectChartOptionValues(const QString& titleLine, const IKivoFormHost* host, TSVArray& values);
void RestoreChartOptionValues(
    const TSVArray& values, const std::function<void(const QString& titleLine)>& setTitleLine, IKivoFormHost* host);

class IChartLegendValues {
public:
    virtual ~IChartLegendValues() = default;
    virtual int Top() const = 0;
    virtual int Left() const = 0;
    virtual uint8_t Alignment() const = 0;
    virtual bool CustomPosition() const = 0;
    virtual bool Visible() const = 0;
    virtual void SetPosition(int left, int top) = 0;
    virtual void SetAlignment(uint8_t alignment) = 0;
    virtual void SetCustomPosition(bool custom) = 0;
    virtual void SetVisible(bool visible) = 0;
};
void CollectLegendValues(const IChartLegendValues& legend, TSVArray& values);
void RestoreLegendValues(IChartLegendValues& legend, const TSVArray& values);

class IChartCommentValues {
public:
    virtual ~IChartCommentValues() = default;
    virtual std::vector<TChartCommentEntry> Comments() const = 0;
    virtual int32_t CommentCount() const = 0;
    virtual void AddComment(const QString& text, double x, double y) = 0;
};
void CollectCommentValues(const IChartCommentValues& chart, TSVArray& values);
// The stored comments join those the chart holds, up to MaxRestoredChartComments; blank ones are left out.
void RestoreCommentValues(IChartCommentValues& chart, const TSVArray& values);

// An axis with its reference's position, increment switch and number format.
class IChartAxisValues {
public:
    virtual ~IChartAxisValues() = default;
    // A zoomed chart goes back to its whole range, so the range read is not the zoom's.
    virtual void UndoZoom() = 0;
    virtual QString Title() const = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual uint8_t Position() const = 0;
    virtual void SetPosition(uint8_t position) = 0;
    virtual bool AutoIncrement() const = 0;
    virtual double DesiredIncrement() const = 0;
    virtual void SetAutoIncrement(bool automatic) = 0;
    virtual void SetDesiredIncrement(double increment) = 0;
    virtual TAxisScale Scale() const = 0;
    // The range shown.
    virtual void Range(double& minimum, double& maximum) const = 0;
    virtual void SetLogarithmic(bool logarithmic) = 0;
    virtual void SetAutomatic(bool automatic) = 0;
    virtual void SetAutomaticMinimum(bool automatic) = 0;
    virtual void SetAutomaticMaximum(bool automatic) = 0;
    virtual void SetMinMax(double minimum, double maximum) = 0;
    virtual TNumberFormatRec& NumberFormat() = 0;
    // The restored values go to the chart; changed: the scaling changed, as from the axis dialog.
    virtual void Apply(bool changed) = 0;
};
// "Color" keeps what the settings hold.
void CollectAxisValues(IChartAxisValues& axis, TSVArray& values);
// The values in their order; then the manual range (ends that are automatic keep the range shown), the automatic
// switches as they were before the range was set, and a logarithmic axis with an automatic maximum turned
// automatic (which counts as a change, as a switch of the logarithmic scale does).
void RestoreAxisValues(IChartAxisValues& axis, const TSVArray& values);

// What a line series and the spectrum surface share: the line pen, the colour and the legend title.
class IChartSeriesValues {
public:
    virtual ~IChartSeriesValues() = default;
    virtual bool PenVisible() const = 0;
    virtual int PenStyle() const = 0;
    virtual void SetPenVisible(bool visible) = 0;
    virtual void SetPenStyle(int style) = 0;
    virtual quint32 Color() const = 0;
    virtual void SetColor(quint32 color) = 0;
    virtual QString Title() const = 0;
    virtual void SetTitle(const QString& title) = 0;
};
class IChartLineValues : public IChartSeriesValues {
public:
    virtual bool PointsVisible() const = 0;
    virtual void SetPointsVisible(bool visible) = 0;
    virtual int PointShape() const = 0;
    virtual void SetPointShape(int shape) = 0;
};
void CollectLineValues(const IChartLineValues& line, TSVArray& values);
// True when the colour changed.
bool RestoreLineValues(IChartLineValues& line, const TSVArray& values);

class IChartSurfaceValues : public IChartSeriesValues {
public:
    virtual quint32 StartColor() const = 0;
    virtual quint32 EndColor() const = 0;
    virtual void SetStartColor(quint32 color) = 0;
    virtual void SetEndColor(quint32 color) = 0;
};
void CollectSurfaceValues(const IChartSurfaceValues& surface, TSVArray& values);
void RestoreSurfaceValues(IChartSurfaceValues& surface, const TSVArray& values);

// A wavelength line's group holds its label height ("Tag").
void CollectWavelengthLineValues(int32_t tag, TSVArray& values);
// The last stored "Tag"; none when the values hold none.
std::optional<int32_t> RestoredWavelengthLineTag(const TSVArray& values);

} // namespace kivo
