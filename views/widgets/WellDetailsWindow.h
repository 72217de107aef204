#pragma once
// "Details of Well ..." (TFWellDetailsWindow): layout, injections and data of one well, shown beside the main window.
// TWellDlgController builds it from TWellDetailsText; one window exists at a time (ShowWellDetails replaces it,
// CloseWellDetails closes it).

#include "views/wells/WellDetailsText.h"

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QTableWidget;

namespace kivo {

class TFWellDetailsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int32_t HelpContext = 105;
    static constexpr int32_t DataLineCount = 10;

    explicit TFWellDetailsWindow(QWidget* owner = nullptr);
    ~TFWellDetailsWindow() override;

    void Fill(const TWellDetailsText& text);

    QGroupBox* LayoutGroup() const { return m_layoutGroup; }
    QGroupBox* InjectionGroup() const { return m_injectionGroup; }
    QGroupBox* DataGroup() const { return m_dataGroup; }
    QTableWidget* Injections() const { return m_injections; }
    // The label of that name inside the window (LWellName, LRow3 ...).
    QLabel* Label(const QString& name) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text = {});

    QGroupBox* m_layoutGroup;
    QGroupBox* m_injectionGroup;
    QGroupBox* m_dataGroup;
    QTableWidget* m_injections;
};

// Builds one window for a well from the three groups' texts and shows it; freeing it closes a window still open.
class TWellDlgController {
public:
    TWellDlgController(const TWell& well, IPlateDataSource* dataSource, int32_t cycleCount, int32_t cycleIndex,
        const TPlate* plate, const TRows* rows, QWidget* owner);
    ~TWellDlgController();
    TWellDlgController(const TWellDlgController&) = delete;
    TWellDlgController& operator=(const TWellDlgController&) = delete;

    // Nil once the user closed it (the window frees itself).
    TFWellDetailsWindow* Form() const { return m_form; }

private:
    QPointer<TFWellDetailsWindow> m_form;
};

// Frees the current controller (closing its window) and makes one for the well.
void ShowWellDetailsWindow(const TWell* well, TRows* rows, const TPlate* plate, IPlateDataSource* dataSource,
    int32_t cycleCount, int32_t cycle, QWidget* owner = nullptr);
void CloseWellDetailsWindow();
// The open window; nil without one.
TFWellDetailsWindow* WellDetailsWindow();

} // namespace kivo
