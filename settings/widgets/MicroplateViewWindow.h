#pragma once
// "Microplate Layout": the current run's layout as a zoomable plate, drawn by a plate view controller of its own
// over TLayoutValueProvider, with a check box per layout row. TMicroplateViewController holds every rule; the
// window places and forwards. One window at a time (TMicroplateViewDialog makes it anew after it was closed).

#include "settings/SettingsContracts.h"
#include "settings/layouts/MicroplateView.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace kivo {

class TPlateGrid;
class TPlateGridPanel;
class TPlateViewController;

class TMicroplateViewWindow : public QWidget {
    Q_OBJECT
public:
    explicit TMicroplateViewWindow(QWidget* parent = nullptr);
    ~TMicroplateViewWindow() override;

    TMicroplateViewController& Controller() { return m_controller; }
    TPlateViewController* Plate() const { return m_plate.get(); }
    TPlateGrid* Grid() const;
    const std::vector<QCheckBox*>& RowBoxes() const { return m_boxes; }
    QGroupBox* VolumeGroup() const { return m_volumeGroup; }
    QPushButton* ZoomInButton() const { return m_zoomIn; }
    QPushButton* ZoomOutButton() const { return m_zoomOut; }
    QPushButton* WholePlateButton() const { return m_wholePlate; }
    QPushButton* ChangeLayoutButton() const { return m_changeLayout; }
    // The main window's own rule (the calculation dialog shows) beside the run's and the user's.
    void SetChangeLayoutAllowed(bool allowed);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildBoxes();
    void ApplyZoomButtons();
    void ApplyChangeLayoutState();
    void RowBoxClicked(int box, bool checked);
    void ChangeLayoutClick();

    TMicroplateViewController m_controller;
    std::unique_ptr<TLayoutValueProvider> m_provider;
    std::unique_ptr<TPlateViewController> m_plate;
    TPlateGridPanel* m_panel = nullptr;
    QWidget* m_header = nullptr;
    QGroupBox* m_volumeGroup = nullptr;
    std::vector<QCheckBox*> m_boxes;
    QPushButton* m_zoomIn = nullptr;
    QPushButton* m_zoomOut = nullptr;
    QPushButton* m_wholePlate = nullptr;
    QPushButton* m_changeLayout = nullptr;
    TProcessChain* m_chain = nullptr; // not owned
    bool m_changeLayoutAllowed = true;
};

// The main window's handle of the window: Show makes it when none is open.
class TMicroplateViewDialog : public IMicroplateViewDialog {
public:
    ~TMicroplateViewDialog() override;
    void SetChangeLayoutEnabled(bool enabled) override;
    void Show() override;
    void Close() override;
    TMicroplateViewWindow* Form() const { return m_form.data(); }

private:
    QPointer<TMicroplateViewWindow> m_form;
    bool m_changeLayoutEnabled = true;
};

// The settings factory makes TMicroplateViewDialog from now on.
void InstallMicroplateView();

} // namespace kivo
