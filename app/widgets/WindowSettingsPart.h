#pragma once
// The main form's side of the window and user settings groups: its place, the navigation dock, the bars and the
// print generator's header and footer, handed to the form host (TMainFormHost::SetWindowPart).

#include "settings/KivoFormHost.h"

namespace kivo {

class IShellWindow;
class TKivoMainWindow;

class TKivoWindowSettingsPart : public IKivoWindowSettingsHost {
public:
    TKivoWindowSettingsPart(TKivoMainWindow& form, IShellWindow& shell);

    TWindowPlacement GetWindowPlacement() const override;
    void SetWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void SetWindowState(int32_t state) override;
    void ApplyRowOptions() override;
    void ApplyDisplayOptions() override;
    void ApplyMenuStyle() override;
    QString SetColorScheme(const QString& name) override;
    QString GetColorScheme() const override;
    bool GetFixToolBar() const override { return m_fixed; }
    void SetFixToolBar(bool down) override;
    bool GetNavigationPanel(TDockPanelState& state) const override;
    void SetNavigationPanelVisible(bool visible) override;
    void SetNavigationPanelAutoHide(bool autoHide) override;
    bool DockNavigationPanel(const QString& parent, int32_t type, int32_t index) override;
    void FloatNavigationPanel() override;
    void SetNavigationPanelBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    QString SaveHeaderFooter(bool header) const override;
    void LoadHeaderFooter(bool header, const QString& xmlText) override;
    bool GetShowMarginLines() const override { return m_marginLines; }
    void SetShowMarginLines(bool show) override { m_marginLines = show; }

private:
    TKivoMainWindow& m_form;
    IShellWindow& m_shell;
    bool m_fixed = true;
    bool m_marginLines = true;
};

} // namespace kivo
