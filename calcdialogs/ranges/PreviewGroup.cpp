/*
 * Draws one well's curves, raw and smoothed, into an image and ties a slider to the smoothing
 * width. TFloatingAvgModel picks a well and hands its curves to TPreviewGroup::SetData, which
 * derives the slider's scale and calls Render. Render asks WidthFromSlider whether the width
 * changed and draws only then; SetData and Resize therefore set the width to 2, a value the slider
 * never gives, to force a redraw. The group keeps only a pointer to the curves, so the model's
 * data must outlive their display.
 */
#include "calcdialogs/ranges/PreviewGroup.h"

#include "core/GlobalGui.h"
#include "model/CurveRoutines.h"
#include "model/Statistics.h"

#include <QPainter>

#include <cmath>

namespace kivo {

namespace {

// Halves go to the even neighbour (the default rounding mode).
int RoundEven(double value)
{
    return int(std::nearbyint(value));
}

QColor ColorOf(quint32 color)
{
    const TRGB c = ColorChannels(ColorToRGB(color));
    return QColor(c.R, c.G, c.B);
}

constexpr quint32 SmoothedRed = 0x0000FF;

} // namespace

void TPreviewGroup::Resize(QSize size)
{
    m_size = size;
    if (!HasData())
        return;
    m_xScale = double(m_size.width()) / double((*m_curves)[0].Raw.size());
    m_width = 2;
    Render();
}

bool TPreviewGroup::HasData() const
{
    return m_curves && !m_curves->empty() && !(*m_curves)[0].Raw.empty();
}

void TPreviewGroup::SetData(const TPreviewDataWavelengths* curves)
{
    m_curves = curves;
    if (!HasData())
        return;
    const TPreviewDataLine& first = (*m_curves)[0];
    m_xScale = double(m_size.width()) / double(first.Raw.size());
    int m = (first.Stop - first.Start + 1) - 3;
    if (m / 2 == 0)
        --m;
    // The base is the 1000th root of m, so a thousand steps of it, 100 slider units each, take the
    // power from 1 to m. A range of 40 cycles gives m = 37 and a slider maximum of 100 * 1000 =
    // 100000.
    m_exponent = m <= 0 ? 1.0 : std::pow(double(m), 0.001);
    m_sliderMax = m_exponent > 1 ? 100 * RoundEven(std::log(double(m)) / std::log(m_exponent)) : 0;
    m_sliderPosition = std::clamp(m_sliderPosition, 0, std::max(m_sliderMax, 0));
    m_width = 2;
    Render();
}

QString TPreviewGroup::WidthLabel() const
{
    return QStringLiteral("box car width:\r") + QString::number(std::max(m_width, 3));
}

bool TPreviewGroup::WidthFromSlider()
{
    if (!SliderVisible()) {
        if (m_width >= 3)
            return false;
        m_width = 3;
        return true;
    }
    // With m = 37, position 0 gives 37 + 2 = 39, the maximum gives 1 + 2 = 3, and the middle gives
    // 6 + 2 = 8, made odd as 7.
    int w = RoundEven(std::pow(m_exponent, double(m_sliderMax - m_sliderPosition) / 100.0)) + 2;
    if (w % 2 == 0)
        --w;
    w = std::max(w, 3);
    if (w == m_width)
        return false;
    m_width = w;
    return true;
}

void TPreviewGroup::SetSliderPosition(int position)
{
    position = std::clamp(position, 0, std::max(m_sliderMax, 0));
    if (position == m_sliderPosition)
        return;
    m_sliderPosition = position;
    Render();
}

void TPreviewGroup::SetWidth(int32_t width)
{
    if (width < 3)
        return;
    if (!SliderVisible()) {
        m_width = width;
        return;
    }
    // Inverts the formula in WidthFromSlider: for m = 37, width 7 gives log 5 / log base, about
    // 446, and position 55400, which leads back to 7. A too large width gives a negative position,
    // which SetSliderPosition clamps to 0.
    const int position = m_exponent > 1
        ? m_sliderMax - 100 * RoundEven(std::log(double(width - 2)) / std::log(m_exponent))
        : m_sliderMax;
    SetSliderPosition(position);
    WidthFromSlider();
}

int TPreviewGroup::Row(double value) const
{
    return m_baseLine - RoundEven(value * m_yScale);
}

void TPreviewGroup::SmoothLine(TPreviewDataLine& line, int32_t width)
{
    const int last = int(line.Raw.size()) - 1;
    const int start = std::clamp(line.Start, 0, std::max(last, 0));
    const int stop = std::clamp(line.Stop, start, std::max(last, 0));
    // Raw values stay wherever no average is written, also when SmoothMovingAverage returns false.
    // The span below holds only cycles inside the range, so outside values never enter the
    // average.
    line.Smoothed = line.Raw;
    if (last < 0)
        return;
    const std::span<const double> inRange(line.Raw.data() + start, size_t(stop - start + 1));
    TDArray smoothed;
    if (SmoothMovingAverage(inRange, width, smoothed))
        std::copy(smoothed.begin(), smoothed.end(), line.Smoothed.begin() + start);
}

void TPreviewGroup::Render()
{
    // WidthFromSlider must come last: it stores the new width, and the redraw would be lost if
    // another condition then stopped the drawing.
    if (m_size.isEmpty() || !HasData() || !WidthFromSlider())
        return;
    ++m_renders;
    m_image = QImage(m_size, QImage::Format_RGB32);
    m_shown = *m_curves;
    double ymax = NAN;
    double ymin = NAN;
    for (TPreviewDataLine& line : m_shown) {
        if (line.Raw.empty())
            continue;
        SmoothLine(line, m_width);
        const double high = ArrayMax(line.Raw);
        const double low = ArrayMin(line.Raw);
        if (!std::isnan(high) && (std::isnan(ymax) || high > ymax))
            ymax = high;
        if (!std::isnan(low) && (std::isnan(ymin) || low < ymin))
            ymin = low;
    }
    const double span = std::isnan(ymax) || std::isnan(ymin) ? 0 : ymax - ymin;
    const int height = m_size.height();
    // Example: height 200 and values from 1 to 5 give a scale of 180 / 4 = 45 and a base line of
    // 235, so 5 lands on row 10 and 1 on row 190.
    m_yScale = span == 0 ? 1.0 : double(height - 2 * Margin) / span;
    m_baseLine = std::isnan(ymin) ? height - Margin : height + RoundEven(ymin * m_yScale) - Margin;

    QPainter painter(&m_image);
    painter.fillRect(m_image.rect(), Qt::white);
    // The hatch covers the whole image first; the white rectangle below then clears the columns of
    // the range.
    painter.fillRect(m_image.rect(), QBrush(QColor(0x80, 0x80, 0x80), Qt::BDiagPattern));
    const TPreviewDataLine& first = m_shown[0];
    const int lastIndex = int(first.Raw.size()) - 1;
    const int x0 = first.Start == 0 ? 0 : RoundEven(first.Start * m_xScale);
    const int x1 = first.Stop >= lastIndex ? m_size.width() + 1 : RoundEven(first.Stop * m_xScale);
    painter.fillRect(QRect(x0, 0, x1 + 1 - x0, height + 1), Qt::white);

    const bool single = m_shown.size() == 1;
    for (const TPreviewDataLine& line : m_shown) {
        if (line.Raw.empty())
            continue;
        quint32 raw = line.Color;
        quint32 smooth = SmoothedRed;
        if (!single) {
            smooth = line.Color;
            LightenColor(raw, 2.0);
            FadeColor(smooth, 40, 2.5);
        }
        DrawCurve(painter, line.Raw, raw, false);
        DrawCurve(painter, line.Smoothed, smooth, true);
    }
}

void TPreviewGroup::DrawCurve(QPainter& painter, const TDArray& values, quint32 color, bool thick) const
{
    if (values.empty())
        return;
    painter.setPen(QPen(ColorOf(color), thick ? 2 : 1));
    // Missing values repeat the last known one, and leading ones count as 0: NaN, 3, NaN, 5 is
    // drawn as 0, 3, 3, 5.
    double last = std::isnan(values[0]) ? 0.0 : values[0];
    QPoint from(0, Row(last));
    for (size_t i = 1; i < values.size(); ++i) {
        if (!std::isnan(values[i]))
            last = values[i];
        const QPoint to(RoundEven(double(i) * m_xScale), Row(last));
        painter.drawLine(from, to);
        from = to;
    }
}

// ---- TFloatingAvgModel

TFloatingAvgModel::TFloatingAvgModel(std::shared_ptr<TPreviewDataWells> data)
    : m_data(data ? std::move(data) : std::make_shared<TPreviewDataWells>())
{
    FillWells();
    SelectWell(m_selected);
}

void TFloatingAvgModel::FillWells()
{
    m_items.clear();
    m_selected = -1;
    if (m_data->size() == 1) {
        m_selected = 0;
        return;
    }
    for (size_t i = 0; i < m_data->size(); ++i) {
        // The item keeps the well's index in the data, as wells without values in their first
        // curve are left out of the list.
        const TPreviewDataWell& well = (*m_data)[i];
        if (!well.Curves.empty() && !well.Curves[0].Raw.empty())
            m_items.emplace_back(well.Name, int(i));
    }
    if (!m_items.empty())
        m_selected = m_items.front().second;
}

void TFloatingAvgModel::SelectWell(int index)
{
    m_selected = -1;
    if (index < 0 || index >= int(m_data->size())) {
        m_group.SetData(nullptr);
        return;
    }
    m_selected = index;
    m_group.SetData(&(*m_data)[size_t(index)].Curves);
}

QString TFloatingAvgModel::GroupCaption() const
{
    return m_selected >= 0 ? QStringLiteral(" Well ") + (*m_data)[size_t(m_selected)].Name + QLatin1Char(' ')
                           : QStringLiteral("Preview");
}

} // namespace kivo
