#pragma once
// The moving-average preview without its window: the curves of one well drawn raw and smoothed into an image, a
// vertical slider that sets the box-car width (exponentially: the top is the widest), the cycles outside the range
// hatched, and the well list of the window.

#include "calcdialogs/ranges/PreviewData.h"

#include <QImage>
#include <QSize>

namespace kivo {

class TPreviewGroup {
public:
    static constexpr int Margin = 10;

    // The image takes the size of the paint area; without data nothing is drawn.
    void Resize(QSize size);
    // Not owned; kept while shown. Nil or a first curve without values shows nothing.
    void SetData(const TPreviewDataWavelengths* curves);
    bool HasData() const;

    bool SliderVisible() const { return m_sliderMax >= 1; }
    int SliderMaximum() const { return m_sliderMax; }
    int SliderPosition() const { return m_sliderPosition; }
    // The slider moved (clamped to 0 .. maximum); redraws when the width changes.
    void SetSliderPosition(int position);
    // Takes the width from the slider; true when it changed.
    bool WidthFromSlider();
    // Moves the slider to the width (nothing below 3); a width above the range's maximum shows the maximum.
    void SetWidth(int32_t width);
    int32_t Width() const { return m_width; }
    QString WidthLabel() const;

    // Redraws when there is data and the slider gives another width.
    void Render();
    const QImage& Image() const { return m_image; }
    // Redraws so far (a slider move within one width step adds none).
    int RenderCount() const { return m_renders; }
    // The pixel row of a value after the last redraw.
    int Row(double value) const;

    // The smoothed values of a line: the moving average of its raw values inside the range, the raw values outside.
    static void SmoothLine(TPreviewDataLine& line, int32_t width);

private:
    void DrawCurve(class QPainter& painter, const TDArray& values, quint32 color, bool thick) const;

    const TPreviewDataWavelengths* m_curves = nullptr;
    TPreviewDataWavelengths m_shown; // the curves with their smoothed values
    QSize m_size;
    QImage m_image;
    double m_exponent = 1;
    int m_sliderMax = 100;
    int m_sliderPosition = 100;
    int32_t m_width = 2; // 2: not computed yet
    int m_baseLine = 0;
    double m_xScale = 1;
    double m_yScale = 1;
    int m_renders = 0;
};

// What the preview window shows: the wells to choose from (a single well is shown without a choice), the chosen
// well and its curves in the group.
class TFloatingAvgModel {
public:
    explicit TFloatingAvgModel(std::shared_ptr<TPreviewDataWells> data);

    // The wells of the well box: names and indexes into the data; empty for a single well.
    const std::vector<std::pair<QString, int>>& WellItems() const { return m_items; }
    bool WellBoxVisible() const { return !m_items.empty(); }
    int SelectedWell() const { return m_selected; }
    // An index outside the data shows nothing.
    void SelectWell(int index);
    QString GroupCaption() const;
    TPreviewGroup& Group() { return m_group; }
    const TPreviewDataWells& Data() const { return *m_data; }

private:
    void FillWells();

    std::shared_ptr<TPreviewDataWells> m_data;
    std::vector<std::pair<QString, int>> m_items;
    int m_selected = -1;
    TPreviewGroup m_group;
};

} // namespace kivo
