#pragma once
// The ribbon's axis controls over the active chart page's controller: the chosen vertical axis and the horizontal
// one shown in their six controls each, and a change applied through the shared rules (app/mainwindow).

#include "charts/pages/ChartPageControls.h"

#include <QObject>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kivo {

class TAxisRibbonGroup : public QObject {
    Q_OBJECT

public:
    struct TParts {
        QWidget* Controls = nullptr; // the ribbon's box holding them by name; nil: no group
        std::function<ICurvePlotController*()> ActiveChart;
        std::function<TPageIndex()> ActivePage;
        std::function<bool()> ModernStyle;
        const bool* Locked = nullptr; // the window's update lock
    };
    explicit TAxisRibbonGroup(TParts parts, QObject* parent = nullptr);

    // Shown in the modern style on the chart pages, with the active chart's axes.
    void Update();
    // A control of one axis changed.
    void Apply(bool xAxis, TAxisRibbonSender sender);
    bool Visible() const;

private:
    struct TAxisWidgets {
        QToolButton* Lin = nullptr;
        QToolButton* Log = nullptr;
        QToolButton* AutoScale = nullptr;
        QToolButton* StartZero = nullptr;
        QLineEdit* Min = nullptr;
        QLineEdit* Max = nullptr;
    };
    TAxisWidgets Find(const QString& prefix) const;
    void ConnectAxis(const TAxisWidgets& widgets, bool xAxis);
    static void Show(const TAxisWidgets& widgets, const TAxisRibbonControls& controls);
    static TAxisRibbonControls Read(const TAxisWidgets& widgets, const TAxisRibbonControls& shown);

    TParts m_parts;
    QComboBox* m_select = nullptr;
    QLabel* m_xCaption = nullptr;
    TAxisWidgets m_x;
    TAxisWidgets m_y;
    TAxisRibbonControls m_shownX;
    TAxisRibbonControls m_shownY;
    bool m_updating = false;
};

} // namespace kivo
