#pragma once
// The controls of the reference-based pages (assay quality, validations, data calculations) on the calculation
// dialog's sheets. Each shows its page controller's states and hands the user's changes to it; the validation rows
// are built at run time in a scroll area, one per wavelength of the input.

#include "calcdialogs/pages/GoodBadCalcPage.h"
#include "calcdialogs/pages/QualityPage.h"
#include "calcdialogs/pages/TableCalcPage.h"

#include "calcdialogs/widgets/PageWidgetHelpers.h"

#include <QWidget>

#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace kivo {

// The page makers of the three pages: the controller, and on a real dialog its controls in the page's group box.
void RegisterReferencePageWidgets();

class TQualityPage : public QWidget {
    Q_OBJECT
public:
    TQualityPage(TQualityPageController& page, QWidget* parent);
    ~TQualityPage() override;
    void Refresh();

private:
    TQualityPageController& m_page;
    QComboBox* m_method;
    QComboBox* m_input;
    QWidget* m_references;
    QLabel* m_base1Label;
    QLabel* m_base2Label;
    QComboBox* m_base1;
    QComboBox* m_base2;
    QLineEdit* m_percent100;
    QLineEdit* m_percent0;
    QLabel* m_percentOf;
    QLabel* m_zeroHint;
    QGroupBox* m_groupHandling;
    QButtonGroup* m_handling;
    QLabel* m_formula;
    QLabel* m_formulaDesc;
    int m_shownPicture = -1;
};

class TGoodBadCalcPage : public TRefreshWhenShownPage {
    Q_OBJECT
public:
    TGoodBadCalcPage(TGoodBadCalcPageController& page, QWidget* parent);
    ~TGoodBadCalcPage() override;
    void Refresh() override;

private:
    struct TRowControls {
        QLabel* Label;
        QLineEdit* Percent[2];
        QComboBox* Threshold[2];
    };
    void BuildRows();

    TGoodBadCalcPageController& m_page;
    QComboBox* m_input;
    QComboBox* m_mode;
    QWidget* m_headers;
    QLabel* m_percent2Label;
    QLabel* m_threshold1Label;
    QLabel* m_threshold2Label;
    QScrollArea* m_scroll;
    QWidget* m_rowsHost;
    std::vector<TRowControls> m_rows;
    QStringList m_builtLabels;
    QGroupBox* m_display;
    QLabel* m_lowerLabel;
    QLabel* m_betweenLabel;
    QLabel* m_higherLabel;
    QComboBox* m_texts[3];
    QComboBox* m_colors[3];
};

class TTableCalcPage : public QWidget {
    Q_OBJECT
public:
    TTableCalcPage(TTableCalcPageController& page, QWidget* parent);
    ~TTableCalcPage() override;
    void Refresh();

private:
    TTableCalcPageController& m_page;
    QComboBox* m_input[2];
    QComboBox* m_wavelength[2];
    QLabel* m_wavelengthLabel[2];
    QComboBox* m_operation;
    QLabel* m_factorLabel;
    QLineEdit* m_factor;
    QLabel* m_mult;
};

} // namespace kivo
