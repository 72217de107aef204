#pragma once
// The controls of the range-based pages (kinetic calculations, curve scaling, differentiation, curve smoothing) on
// the calculation dialog's sheets: an input box, a range box with its "Ranges" button and each page's own options.
// They show what the page controller holds and hand the user's changes to it.

#include "calcdialogs/ranges/CurveSmoothPageController.h"
#include "calcdialogs/ranges/KineticPageController.h"
#include "calcdialogs/widgets/FloatingAvgDialog.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kivo {

// The page makers of the four pages: the controller, and on a real dialog its controls in the page's group box.
void RegisterRangePageWidgets();

// The input and range rows every range page starts with.
class TRangePageWidget : public QWidget {
    Q_OBJECT
public:
    TRangePageWidget(TRangePageController& page, QWidget* parent, const char* inputName, const char* rangeName,
        const char* rangesButtonName);
    ~TRangePageWidget() override;
    virtual void Refresh();

protected:
    // The range caption as the page words it.
    void SetRangeCaption(const QString& caption);
    // Row 0 and 1 hold the input, rows 2 and 3 the range and the "Ranges" button; the page adds from row 4.
    QGridLayout* Grid() const { return m_grid; }
    QComboBox* InputCombo() const { return m_input; }
    QComboBox* RangeCombo() const { return m_range; }
    QPushButton* RangesButton() const { return m_ranges; }

private:
    TRangePageController& m_page;
    QGridLayout* m_grid;
    QComboBox* m_input;
    QLabel* m_rangeLabel;
    QComboBox* m_range;
    QPushButton* m_ranges;
};

class TKineticPage : public TRangePageWidget {
    Q_OBJECT
public:
    TKineticPage(TKineticPageController& page, QWidget* parent);
    void Refresh() override;

private:
    TKineticPageController& m_page;
    QComboBox* m_method;
    QLabel* m_thresholdLabel;
    QLineEdit* m_threshold;
    QLabel* m_slopeTypeLabel;
    QComboBox* m_slopeType;
    QLabel* m_slopeWidthLabel;
    QSpinBox* m_slopeWidth;
    QGroupBox* m_directionGroup;
    QButtonGroup* m_direction;
    QLabel* m_percentLabel;
    QLineEdit* m_percent;
};

class TCurveScalingPage : public TRangePageWidget {
    Q_OBJECT
public:
    TCurveScalingPage(TCurveScalingPageController& page, QWidget* parent);
};

class TCurveDiffPage : public TRangePageWidget {
    Q_OBJECT
public:
    TCurveDiffPage(TCurveDiffPageController& page, QWidget* parent);
    void Refresh() override;

private:
    TCurveDiffPageController& m_page;
    QLineEdit* m_order;
};

class TCurveSmoothPage : public TRangePageWidget {
    Q_OBJECT
public:
    TCurveSmoothPage(TCurveSmoothPageController& page, QWidget* parent);
    ~TCurveSmoothPage() override;
    void Refresh() override;
    // The preview window of the current input and range, nil until Preview was pressed.
    TFloatingAvgDialog* Preview() const { return m_preview; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The typed width goes to the page; false when it was refused.
    bool CommitWidth();
    void ShowPreview();

    TCurveSmoothPageController& m_page;
    QLabel* m_widthLabel;
    QLineEdit* m_width;
    QLabel* m_bounds;
    QPushButton* m_previewButton;
    QPointer<TFloatingAvgDialog> m_preview;
    std::shared_ptr<TPreviewDataWells> m_previewData;
    bool m_widthTyped = false;
    bool m_committing = false;
};

} // namespace kivo
