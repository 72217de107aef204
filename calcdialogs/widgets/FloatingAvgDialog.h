#pragma once
// "Moving Average Preview": the curves of one well drawn raw and smoothed, a vertical slider for the box-car width
// (the top is the widest), the well box, OK (hands the width back), Cancel and Help. Closing only hides it.

#include "calcdialogs/ranges/PreviewGroup.h"
#include "core/GlobalGui.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace kivo {

class TPreviewArea;

class TFloatingAvgDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int32_t HelpContext = 3355;

    TFloatingAvgDialog(std::shared_ptr<TPreviewDataWells> data, QWidget* owner = nullptr);
    ~TFloatingAvgDialog() override;

    void SetWidth(int32_t width);
    // OK with the chosen width.
    std::function<void(int32_t width)> OnApply;

    TFloatingAvgModel& Model() { return m_model; }
    QSlider* Slider() const { return m_slider; }
    QComboBox* WellBox() const { return m_wells; }
    QLabel* WidthLabel() const { return m_widthLabel; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void ShowModel();

    TFloatingAvgModel m_model;
    QGroupBox* m_group;
    TPreviewArea* m_area;
    QSlider* m_slider;
    QLabel* m_widthLabel;
    QLabel* m_min;
    QLabel* m_max;
    QLabel* m_wellLabel;
    QComboBox* m_wells;
    QPushButton* m_ok;
    bool m_updating = false;
};

} // namespace kivo
