#pragma once
// The controls of the fit-based pages (standard curve, concentrations, kinetic curve fitting, enzyme kinetics) on
// the calculation dialog's sheets. Each shows its page controller's states and hands the user's changes to it.

#include "calcdialogs/pages/ConcentrationPage.h"
#include "calcdialogs/pages/EnzymKinPage.h"
#include "calcdialogs/pages/KineticFitPage.h"
#include "calcdialogs/pages/StdCalcPage.h"
#include "calcdialogs/widgets/RangePageWidgets.h"

#include <QWidget>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kivo {

// The page makers of the four pages: the controller, and on a real dialog its controls in the page's group box.
void RegisterFitPageWidgets();

class TStdCalcPage : public QWidget {
    Q_OBJECT
public:
    TStdCalcPage(TStdCalcPageController& page, QWidget* parent);
    ~TStdCalcPage() override;
    void Refresh();

private:
    TStdCalcPageController& m_page;
    QComboBox* m_input;
    QComboBox* m_method;
    QButtonGroup* m_xLog;
    QButtonGroup* m_yLog;
    QCheckBox* m_forceZero;
    QCheckBox* m_dilution;
    QLabel* m_groupLabel1;
    QComboBox* m_group;
    QLabel* m_groupLabel2;
    QCheckBox* m_toggle;
    QCheckBox* m_fitParam;
    QGroupBox* m_fitParams;
    QLineEdit* m_top;
    QLineEdit* m_bottom;
    QGroupBox* m_ecIcGroup;
    QButtonGroup* m_ecIc;
};

class TConcentrationCalcPage : public QWidget {
    Q_OBJECT
public:
    TConcentrationCalcPage(TConcentrationCalcPageController& page, QWidget* parent);
    ~TConcentrationCalcPage() override;
    void Refresh();

private:
    TConcentrationCalcPageController& m_page;
    QComboBox* m_input;
    QComboBox* m_method;
    QLabel* m_ratioLabel;
    QLineEdit* m_ratio;
};

class TKineticFitPage : public TRangePageWidget {
    Q_OBJECT
public:
    TKineticFitPage(TKineticFitPageController& page, QWidget* parent);
    void Refresh() override;

private:
    void RebuildRows();

    TKineticFitPageController& m_page;
    QComboBox* m_method;
    QLabel* m_formula;
    QCheckBox* m_fitParam;
    QGroupBox* m_fitParams;
    QLineEdit* m_top;
    QLineEdit* m_bottom;
    QGroupBox* m_parameters;
    std::vector<std::pair<QCheckBox*, QLineEdit*>> m_rows;
    QStringList m_rowNames;
    TFitType m_shownFit = ftUndef;
    bool m_shownXLog = false;
    bool m_shownYLog = false;
};

class TEnzymKinPage : public TRangePageWidget {
    Q_OBJECT
public:
    TEnzymKinPage(TEnzymKinPageController& page, QWidget* parent);
    void Refresh() override;

private:
    TEnzymKinPageController& m_page;
    QLabel* m_wavelengthLabel;
    QComboBox* m_wavelength;
    QComboBox* m_method;
    QLineEdit* m_unit;
    QLabel* m_velocity;
    QComboBox* m_slopeType;
    QLineEdit* m_dilution;
    QLabel* m_dilGroupLabel;
    QComboBox* m_dilGroup;
    QCheckBox* m_dilForEach;
    QButtonGroup* m_coeffMode;
    QLabel* m_coeffLabel;
    QLineEdit* m_coeff;
    QLabel* m_coeffGroupLabel;
    QComboBox* m_coeffGroup;
    QCheckBox* m_coeffForEach;
};

} // namespace kivo
