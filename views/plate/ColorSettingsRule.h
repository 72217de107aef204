#pragma once
// "Color Settings" (TColorGradientDialog) without its window: the dialog's own copy of the plate's colour settings,
// what its controls show, and the confirmation that checks the fields of the current mode and hands valid settings
// to the owner. Every change (re)starts one 300 ms confirm delay; the widget's single-shot timer calls ConfirmDue
// when it runs out, tests call it directly.

#include "views/ViewContracts.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace kivo {

// What the dialog's controls show.
struct TColorSettingsControls {
    int32_t Mode = 2; // index of CDispMode
    quint32 HighColor2 = 0, LowColor2 = 0;
    QString Threshold;
    quint32 HighColor3 = 0, MidColor3 = 0, LowColor3 = 0;
    QString LowValue3, HighValue3;
    quint32 StartColorG = 0, EndColorG = 0;
    bool GradientColorsEnabled = true;
    bool Rainbow = false;
    QString StartValueG, EndValueG;
    bool GradientValuesEnabled = true;
    bool AutoScale = false;
};

class TColorSettingsRule {
public:
    static constexpr int32_t ConfirmDelayMs = 300;
    // Rainbow colours: the gradient boxes show these while "Rainbow colors" is on.
    static constexpr quint32 RainbowStart = 0xFF00FF;
    static constexpr quint32 RainbowEnd = 0x0000FF;

    // helpContexts: the dialog's own, then those of two colours, three colours and the gradient.
    explicit TColorSettingsRule(std::array<int32_t, 4> helpContexts = {180, 182, 184, 186});

    // Copies the settings and shows them; later changes confirm (Loaded).
    void SetSettings(const TPlateColorSettings& settings);
    // As SetSettings, for a window about to show: "&Close" closes again.
    void ShowSettings(const TPlateColorSettings& settings);
    const TPlateColorSettings& GetSettings() const { return m_settings; }

    // The controls; the widget writes the user's edits here before it reports the change.
    TColorSettingsControls Controls;
    bool Loaded() const { return m_loaded; }
    bool Busy() const { return m_busy; }
    bool CloseAfterConfirm() const { return m_closeAfterConfirm; }
    int32_t HelpContext() const { return m_helpContext; }
    // The group shown: the mode of the combo box.
    int32_t ShownGroup() const { return Controls.Mode; }

    // The handlers of the controls.
    void ModeChanged();
    void ValueChanged();
    void GradientColorChanged();
    // byUser: a click (the start and end colours are kept before the rainbow replaces them).
    void RainbowClicked(bool byUser);
    void AutoScaleClicked();
    // "&Close": confirms at once; true when the window may close.
    bool CloseClicked();
    // The confirm delay ran out.
    void ConfirmDue();
    bool ConfirmPending() const { return m_pending; }

    // The gradient preview: one colour per pixel column of a line width wide.
    std::vector<quint32> GradientLine(int32_t width) const;
    // The text of a number field for a value (standard raw-data format).
    static QString NumberText(double value);

    // Hooks of the window; empty ones do nothing.
    std::function<void()> OnConfirm;
    std::function<void()> StartConfirmDelay;
    std::function<void()> StopConfirmDelay;
    std::function<bool()> IsVisible;
    // The current test run is signed: nothing reaches the plate.
    std::function<bool()> IsSigned;
    std::function<void()> BringToFront;
    std::function<void()> GradientChanged;

private:
    void LoadControls();
    void RequestConfirm();
    void Confirm();

    TPlateColorSettings m_settings;
    std::array<int32_t, 4> m_helpContexts;
    int32_t m_helpContext;
    bool m_loaded = false;
    bool m_busy = false;
    bool m_closeAfterConfirm = true;
    bool m_pending = false;
};

} // namespace kivo
