/*
 * Carries window, dock, bar and print settings between the form host and the live main window.
 * Placement, dock state and print texts are read from the form, while changes to the bars, the
 * colour scheme and the row display go through the shell. The dock and its auto-hide helper are
 * fetched anew on each call and may be absent; methods here that use them directly then do nothing
 * or return false. What GetNavigationPanel reports as parent and dock type is what
 * DockNavigationPanel later has to accept, so both use the small helpers at the top.
 */
#include "app/widgets/WindowSettingsPart.h"

#include "app/mainwindow/commands/ShellCommands.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/trees/NavigationAutoHide.h"
#include "core/settings/ProgramOptions.h"
#include "core/widgets/GuiHelpers.h"
#include "output/KivoPrintGenerator.h"

#include <QDockWidget>

namespace kivo {

namespace {

// The dock areas as the stored "DockType" names them.
Qt::DockWidgetArea areaOf(int32_t type)
{
    // Every number outside 1 to 3, including 0 and negatives, ends in the left area, so a stray
    // stored value still yields a usable place.
    switch (type) {
    case 1:
        return Qt::RightDockWidgetArea;
    case 2:
        return Qt::TopDockWidgetArea;
    case 3:
        return Qt::BottomDockWidgetArea;
    default:
        return Qt::LeftDockWidgetArea;
    }
}

// Inverse of areaOf. A dock without an area gives 0, which areaOf reads back as left.
int32_t typeOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::RightDockWidgetArea:
        return 1;
    case Qt::TopDockWidgetArea:
        return 2;
    case Qt::BottomDockWidgetArea:
        return 3;
    default:
        return 0;
    }
}

// The main window is the only dock site; it carries the form's object name.
QString siteName(const TKivoMainWindow& form)
{
    return form.objectName().isEmpty() ? QStringLiteral("KivoForm") : form.objectName();
}

} // namespace

TKivoWindowSettingsPart::TKivoWindowSettingsPart(TKivoMainWindow& form, IShellWindow& shell)
    : m_form(form)
    , m_shell(shell)
{ }

TWindowPlacement TKivoWindowSettingsPart::GetWindowPlacement() const
{
    // The normal geometry is the rectangle a maximised window returns to, so that is the one to
    // keep. The current geometry is used while the normal one is not valid.
    const QRect bounds = m_form.normalGeometry().isValid() ? m_form.normalGeometry() : m_form.geometry();
    TWindowPlacement place {bounds.left(), bounds.top(), bounds.width(), bounds.height(), 0};
    if (m_form.isMaximized())
        place.WindowState = 2;
    else if (m_form.isMinimized())
        place.WindowState = 1;
    return place;
}

void TKivoWindowSettingsPart::SetWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // A maximised window keeps filling its screen: the stored bounds are its normal ones, which it still has.
    if (m_form.isMaximized() || m_form.isFullScreen())
        return;
    // A request of 150 by 80 becomes 200 by 100, so a zero or tiny stored size cannot leave a
    // window too small to grab.
    const QRect bounds(left, top, std::max(width, 200), std::max(height, 100));
    // Bounds that fall off every screen (a screen gone since) are dropped.
    const QRect area = ScreenAreaHolding(bounds);
    if (!area.isEmpty())
        m_form.setGeometry(KeptInside(bounds, area));
}

void TKivoWindowSettingsPart::SetWindowState(int32_t state)
{
    // 2 is maximised, 1 minimised and anything else normal, the same numbers GetWindowPlacement
    // returns. Bounds have to be set before state 2, because SetWindowBounds ignores them on a
    // maximised window.
    m_form.setWindowState(state == 2 ? Qt::WindowMaximized : state == 1 ? Qt::WindowMinimized : Qt::WindowNoState);
}

void TKivoWindowSettingsPart::ApplyRowOptions()
{
    m_shell.ApplyDisplaySettings();
}

void TKivoWindowSettingsPart::ApplyDisplayOptions()
{
    m_shell.ApplyBarOptions(false);
}

void TKivoWindowSettingsPart::ApplyMenuStyle()
{
    m_shell.ApplyMenuStyle(GetProgramOptions().Office2007RibbonMenu);
}

QString TKivoWindowSettingsPart::SetColorScheme(const QString& name)
{
    return m_shell.SetRibbonColorScheme(name);
}

QString TKivoWindowSettingsPart::GetColorScheme() const
{
    return m_form.CommandBars().ColorScheme();
}

void TKivoWindowSettingsPart::SetFixToolBar(bool down)
{
    m_fixed = down;
    m_shell.SetBarDockingLocked(down);
}

bool TKivoWindowSettingsPart::GetNavigationPanel(TDockPanelState& state) const
{
    QDockWidget* dock = m_form.Navigation();
    if (!dock)
        return false;
    const QRect bounds = dock->geometry();
    state.Left = bounds.left();
    state.Top = bounds.top();
    state.Width = bounds.width();
    state.Height = bounds.height();
    state.Floating = dock->isFloating();
    state.DockType = typeOf(m_form.dockWidgetArea(dock));
    state.DockIndex = 0;
    // A floating dock has no parent name. siteName never returns an empty text, so
    // DockNavigationPanel refuses such a state.
    state.ParentDockControl = state.Floating ? QString() : siteName(m_form);
    state.AutoHide = m_form.NavigationAutoHide() && m_form.NavigationAutoHide()->AutoHide();
    return true;
}

void TKivoWindowSettingsPart::SetNavigationPanelVisible(bool visible)
{
    m_shell.SetNavigationPanelVisible(visible);
}

void TKivoWindowSettingsPart::SetNavigationPanelAutoHide(bool autoHide)
{
    if (TNavigationAutoHide* panel = m_form.NavigationAutoHide())
        panel->SetAutoHide(autoHide);
}

bool TKivoWindowSettingsPart::DockNavigationPanel(const QString& parent, int32_t type, int32_t index)
{
    Q_UNUSED(index);
    QDockWidget* dock = m_form.Navigation();
    if (!dock || parent != siteName(m_form))
        return false;
    dock->setFloating(false);
    m_form.addDockWidget(areaOf(type), dock);
    return true;
}

void TKivoWindowSettingsPart::FloatNavigationPanel()
{
    if (QDockWidget* dock = m_form.Navigation())
        dock->setFloating(true);
}

void TKivoWindowSettingsPart::SetNavigationPanelBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    QDockWidget* dock = m_form.Navigation();
    if (!dock)
        return;
    // A floating dock is a window of its own and takes all four values; a docked one only has its
    // width changed. A width of 60 becomes 100 either way.
    if (dock->isFloating())
        dock->setGeometry(left, top, std::max(width, 100), std::max(height, 100));
    else
        m_form.resizeDocks({dock}, {std::max(width, 100)}, Qt::Horizontal);
}

QString TKivoWindowSettingsPart::SaveHeaderFooter(bool header) const
{
    QString text;
    // Empty without print generator.
    if (auto* printer = dynamic_cast<TKivoPrinter*>(m_form.MadePrintRun()))
        printer->SaveHeaderFooter(header, text);
    return text;
}

void TKivoWindowSettingsPart::LoadHeaderFooter(bool header, const QString& xmlText)
{
    if (auto* printer = dynamic_cast<TKivoPrinter*>(&m_form.PrintRun()))
        printer->LoadHeaderFooter(header, xmlText);
}

} // namespace kivo
