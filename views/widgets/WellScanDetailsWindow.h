#pragma once
// "Well Scanning Data of Well ..." (TWellScanDetailsWindow): the scan points of one well as coloured cells, values
// or a 3-D surface, on its own copy of the well's well-scan cell. Clicks switch points, the used line is dragged,
// the statistic is chosen; toggled points go to the well view controller's scan-point event and the method to its
// OnConfirm however the window is closed. Geometry, hints and results come from views/wells; this class paints
// into an offscreen image and routes the mouse. Shown modal to the main window; the threshold, border and colour
// dialogs are its children, usable beside it.

#include "core/widgets/GripWindow.h"
#include "core/widgets/GuiRegistry.h"
#include "views/SurfaceProjection.h"
#include "views/plate/WellViewController.h"
#include "views/wells/WellScanGeometry.h"
#include "views/wells/WellScanResults.h"
#include "views/widgets/WellScanDialogs.h"

#include <QImage>
#include <QPointer>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace kivo {

class TWellScanPicture;
class TWellScanChart;

class TWellScanDetailsWindow : public TZEPGripWindow, public IWellScanDetailsWindow {
    Q_OBJECT

public:
    TWellScanDetailsWindow(TWellViewController& owner, int32_t helpContext, const QString& name);
    ~TWellScanDetailsWindow() override;

    // IWellScanDetailsWindow
    void SetOnConfirm(std::function<void(bool byUser)> handler) override { m_onConfirm = std::move(handler); }
    void SetWellMatrix(const TWellScanningValue* cell) override;
    TWellScanningValue* GetWellMatrix() override { return m_cell.get(); }
    TStatCalc GetCalcMethod() const override;
    bool HasUnconfirmedChanges() const override { return !m_unchanged; }
    void ConfirmChanges() override;
    void SetDetailsCaption(const QString& caption) override { m_detailsCaption = caption; }
    void ShowWellScan(int32_t col, int32_t row, TBrushStyle brushStyle, quint32 color, bool readOnly) override;
    bool IsVisible() const override { return isVisible(); }
    void SetViewFromSettings() override;
    void UpdateResults() override;
    void RepaintPicture() override { RenderAll(); }
    void Close() override;

    // The buttons' work, callable as the buttons do it.
    void WellScanOKClick();
    void WellScanResetClick();
    void SaveClick();
    void PrintClick();
    void ExcelClick();
    void DefineThresholdsClick();
    void WellBorderButtonClick();
    void WellScanOptionsClick();

    const TWellScanGeometry& Geometry() const { return m_geometry; }
    const QImage& Bitmap() const { return m_bitmap; }
    QWidget* Picture() const;
    TSurfaceProjection& Surface() { return m_surface; }
    int32_t ValueFontHeight() const { return m_valueFont; }
    bool Dragging() const { return m_dragging; }
    // What Save copies: the picture with the caption strip below it, or in chart view the chart with the caption
    // as its foot.
    QImage CaptionedImage() const;
    // The window lost the focus: the highlighted point drawn plain, the hint gone.
    void FormDeactivate();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Borrow(QWidget* dialog);
    // The groups of controls, built once by the constructor.
    void BuildChartSettings();
    void BuildInfoGroup();
    std::vector<QWidget*> BuildExcludeGroup();
    QWidget* BuildDiameterGroup();
    QWidget* BuildViewSettings();
    QHBoxLayout* BuildButtonRow(std::vector<QWidget*>& tabOrder);
    void GiveBack();

    friend class TWellScanPicture;

    // The picture's mouse.
    void PictureMouseMove(const QPoint& at);
    void PictureMousePress(const QPoint& at);
    void PictureMouseRelease(const QPoint& at);
    void PictureLeave();
    void PaintPicture(class QPainter& painter);

    void PointClicked(const QPoint& at);
    void RenderAll();
    // Only these points (column, row) and the border lines, on the bitmap and the screen.
    void RedrawPoints(std::initializer_list<QPoint> points);
    void FillChartPalette();
    QImage WithCaptionStrip(const QImage& image) const;
    void DrawPoint(class QPainter& painter, int32_t row, int32_t col) const;
    void DrawBorderLines(class QPainter& painter) const;
    void DrawBorderLine(class QPainter& painter, double diameter, int32_t width, const QColor& color) const;
    void DrawColorScale();
    void FillSurface();
    void FitPicture();
    void CalcMaxFont();
    void ViewClicked();
    void MethodChanged();
    void UpdateHint(const QPoint& at);
    bool ValueView() const;
    bool ChartView() const;
    QColor ValueColor(double value) const;
    void SetDiameterGroupVisible();

    TWellViewController& m_owner;
    int32_t m_helpContext;
    std::function<void(bool)> m_onConfirm;
    std::unique_ptr<TWellScanningValue> m_cell;
    TWellScanGeometry m_geometry;
    TSurfaceProjection m_surface;
    QImage m_bitmap;
    QString m_detailsCaption;
    int32_t m_wellRow = -1;
    int32_t m_wellCol = -1;
    quint32 m_background = 0xFFFFFF;
    TBrushStyle m_brushStyle = bsSolid;
    int32_t m_valueFont = 8;
    double m_dragDiameter = std::nan("");
    QPoint m_mouse {-1, -1};
    QPoint m_pressPoint {-1, -1};
    QPoint m_highlight {-1, -1};
    QString m_hintText;
    QRect m_hintBox;
    TScanCursor m_cursor = scDefault;
    bool m_unchanged = true;
    bool m_readOnly = false;
    bool m_dragging = false;
    bool m_closing = false;
    bool m_settingView = false;
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> m_borrowed;
    std::unique_ptr<IColorSettingsDialog> m_colorDialog;
    std::unique_ptr<TScopedGuiSlot<IColorSettingsDialog>> m_colorInstall;

    QWidget* m_pictureArea;
    TWellScanPicture* m_picture;
    TWellScanChart* m_chart;
    QGroupBox* m_chartSettings;
    QSlider* m_zoom;
    QSlider* m_rotation;
    QSlider* m_elevation;
    QLabel* m_zoomValue;
    QLabel* m_rotationValue;
    QLabel* m_elevationValue;
    QGroupBox* m_info;
    QLabel* m_result;
    QLabel* m_resultValue;
    QLabel* m_stdDevValue;
    QLabel* m_cvValue;
    QComboBox* m_method;
    QGroupBox* m_exclude;
    QGroupBox* m_diameter;
    QGroupBox* m_viewSettings;
    QLabel* m_colorLine;
    QLabel* m_maxColor;
    QLabel* m_minColor;
    QLabel* m_maxValue;
    QLabel* m_minValue;
    QRadioButton* m_values;
    QRadioButton* m_colors;
    QRadioButton* m_chartView;
};

} // namespace kivo

namespace kivo {

// Makes the well-scan details window for a well view controller.
class TWellScanDetailsFactory : public IWellScanDetailsFactory {
public:
    std::unique_ptr<IWellScanDetailsWindow> CreateWellScanDetails(
        TWellViewController& owner, int32_t helpContext, const QString& name) override
    {
        return std::make_unique<TWellScanDetailsWindow>(owner, helpContext, name);
    }
};

} // namespace kivo
