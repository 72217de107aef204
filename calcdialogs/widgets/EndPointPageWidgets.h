#pragma once
// The controls of the end-point pages (corrections, replicate statistics, channel and spectrum calculations) on
// the calculation dialog's sheets. Each shows its page controller's states and hands the user's changes to it.

#include "calcdialogs/pages/ChannelCalcPage.h"
#include "calcdialogs/pages/CorrectionPage.h"
#include "calcdialogs/pages/ReplStatPage.h"
#include "calcdialogs/pages/SpecCalcPage.h"

#include "calcdialogs/widgets/PageWidgetHelpers.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace kivo {

// The page makers of the four pages: the controller, and on a real dialog its controls in the page's group box.
void RegisterEndPointPageWidgets();

class TCorrectionPage : public QWidget {
    Q_OBJECT
public:
    TCorrectionPage(TCorrectionPageController& page, QWidget* parent);
    ~TCorrectionPage() override;
    void Refresh();

private:
    TCorrectionPageController& m_page;
    QGroupBox* m_baselineGroup;
    QCheckBox* m_baseline;
    QComboBox* m_input;
    QLabel* m_startCaption;
    QLabel* m_stopCaption;
    QSpinBox* m_start;
    QSpinBox* m_stop;
    QLabel* m_startTime;
    QLabel* m_stopTime;
    QGroupBox* m_modeGroup;
    QButtonGroup* m_mode;
    QGroupBox* m_contentGroup;
    QCheckBox* m_blank;
    QCheckBox* m_allBlanks;
    QCheckBox* m_negControl;
    QCheckBox* m_allNegControls;
    QGroupBox* m_medianGroup;
    QButtonGroup* m_median;
};

class TReplStatPage : public QWidget {
    Q_OBJECT
public:
    TReplStatPage(TReplStatPageController& page, QWidget* parent);
    ~TReplStatPage() override;
    void Refresh();

private:
    TReplStatPageController& m_page;
    QComboBox* m_method;
    QComboBox* m_input;
    QLabel* m_percentLabel;
    QLineEdit* m_percent;
};

class TChannelCalcPage : public TRefreshWhenShownPage {
    Q_OBJECT
public:
    TChannelCalcPage(TChannelCalcPageController& page, QWidget* parent);
    ~TChannelCalcPage() override;
    void Refresh() override;

private:
    TChannelCalcPageController& m_page;
    QComboBox* m_input;
    QComboBox* m_method;
    QLabel* m_wavelengthLabel;
    QComboBox* m_wavelength;
    QLabel* m_ratioLabel;
    QLineEdit* m_ratio;
    QLabel* m_negLabel;
    QComboBox* m_neg;
    QGroupBox* m_groupHandling;
    QButtonGroup* m_handling;
    QLabel* m_formula;
    QLabel* m_formulaDesc;
};

class TSpecCalcPage : public QWidget {
    Q_OBJECT
public:
    TSpecCalcPage(TSpecCalcPageController& page, QWidget* parent);
    ~TSpecCalcPage() override;
    void Refresh();

private:
    TSpecCalcPageController& m_page;
    QComboBox* m_method;
    QComboBox* m_input;
    QComboBox* m_cycle1;
    QLabel* m_operator;
    QComboBox* m_cycle2;
    QCheckBox* m_percentage;
};

} // namespace kivo
