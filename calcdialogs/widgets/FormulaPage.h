#pragma once
// The controls of the page "User Defined Formula" over TFormulaPageController: every control reports to the
// controller and shows what the controller holds after each Refresh.

#include "calcdialogs/pages/FormulaPageController.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace kivo {

class TFormulaPage : public QWidget, public IFormulaPageView {
    Q_OBJECT

public:
    // Takes the place of the group box's placeholder.
    TFormulaPage(TFormulaPageController& page, QWidget* group);
    ~TFormulaPage() override;

    void Refresh(const TFormulaPageController& page) override;
    QObject* DialogOwner() const override { return window(); }
    void BringToFront() override;

    QLineEdit* FormulaLine() const { return m_line; }
    QComboBox* ConcernedBox() const { return m_concerned; }
    QLabel* StateLabel() const { return m_state; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows of buttons, built once by the constructor.
    QHBoxLayout* BuildOperatorRow();
    QHBoxLayout* BuildOperandRow();
    QHBoxLayout* BuildEditingRow();
    QPushButton* Button(const QString& name, const QString& caption, const std::function<void()>& click);
    bool LineEvent(QEvent* event);
    bool ConcernedEvent(QObject* watched, QEvent* event);

    TFormulaPageController& m_page;
    QComboBox* m_base;
    QLineEdit* m_line;
    QFrame* m_frame;
    QLabel* m_state;
    QLineEdit* m_fixValue;
    QComboBox* m_content;
    QComboBox* m_well;
    QComboBox* m_concerned;
    QStandardItemModel* m_concernedModel;
    QLineEdit* m_name;
    QComboBox* m_unit;
    QPushButton* m_delete;
    QPushButton* m_undo;
    QPushButton* m_export;
    bool m_refreshing = false;
    bool m_dragging = false;
};

// Sets the page maker of the formula page: the controller with these controls in a real calculation dialog.
void InstallFormulaPage();

} // namespace kivo
