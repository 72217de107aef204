/*
 * Keeps a working copy of the colour settings in step with the dialog's controls and turns edits
 * into confirmed settings. Data flows from the copy to Controls in LoadControls and back in
 * Confirm. The change handlers only ask for a confirmation through RequestConfirm; ConfirmDue or
 * CloseClicked carries it out. m_loaded and m_busy keep changes made while filling the controls or
 * confirming from asking for another one.
 */
#include "views/plate/ColorSettingsRule.h"

#include "core/GlobalGui.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "views/plate/PlateViewDefs.h"

#include <QScopedValueRollback>

#include <cmath>

namespace kivo {

TColorSettingsRule::TColorSettingsRule(std::array<int32_t, 4> helpContexts)
    : m_helpContexts(helpContexts)
    , m_helpContext(helpContexts[0])
{ }

QString TColorSettingsRule::NumberText(double value)
{
    return FormatValue(value, InitNumberFormat(vRawData, tpUnknown), false, tpUnknown);
}

void TColorSettingsRule::SetSettings(const TPlateColorSettings& settings)
{
    m_settings = settings;
    LoadControls();
    m_loaded = true;
}

void TColorSettingsRule::ShowSettings(const TPlateColorSettings& settings)
{
    SetSettings(settings);
    m_closeAfterConfirm = true;
    // The first help context is the dialog's own, so a mode's context sits one further on: with
    // the defaults, mode 2 takes index 3, which is 186.
    m_helpContext = m_helpContexts[size_t(std::clamp<int32_t>(Controls.Mode, 0, 2)) + 1];
}

void TColorSettingsRule::LoadControls()
{
    // Reached when OnConfirm passes settings back in: SetSettings still copies them, but the
    // controls keep what the user sees.
    if (m_busy)
        return;
    const QScopedValueRollback busy(m_busy, true);
    m_loaded = false;
    const TPlateColorSettings& s = m_settings;
    TColorSettingsControls& c = Controls;
    c.Mode = std::clamp<int32_t>(s.Mode, 0, 2);
    ModeChanged();
    c.HighColor2 = s.UpperColor2;
    c.LowColor2 = s.LowerColor2;
    c.Threshold = NumberText(s.Threshold2);
    c.HighColor3 = s.UpperColor3;
    c.MidColor3 = s.MidColor3;
    c.LowColor3 = s.LowerColor3;
    c.HighValue3 = NumberText(s.UpperBound3);
    c.LowValue3 = NumberText(s.LowerBound3);
    c.Rainbow = s.RainbowG;
    // With auto scale on, the fields show the data range while the stored start and end values
    // stay untouched until the next confirmation.
    c.StartValueG = NumberText(s.AutoScaleG ? s.DataMinimum : s.StartValG);
    c.EndValueG = NumberText(s.AutoScaleG ? s.DataMaximum : s.EndValG);
    c.GradientValuesEnabled = !s.AutoScaleG;
    c.AutoScale = s.AutoScaleG;
    // Fills the gradient colour boxes, which nothing above has set. It must pass false: the boxes
    // still hold the colours of the previous settings, and a true would store those over the new
    // ones.
    RainbowClicked(false);
}

void TColorSettingsRule::ModeChanged()
{
    m_helpContext = m_helpContexts[size_t(std::clamp<int32_t>(Controls.Mode, 0, 2)) + 1];
    RequestConfirm();
}

void TColorSettingsRule::ValueChanged()
{
    RequestConfirm();
}

void TColorSettingsRule::GradientColorChanged()
{
    if (GradientChanged)
        GradientChanged();
    RequestConfirm();
}

void TColorSettingsRule::RainbowClicked(bool byUser)
{
    {
        // The flag is restored before GradientColorChanged runs below, so the switch ends in one
        // confirm request, unless the controls are being loaded.
        const QScopedValueRollback loaded(m_loaded, false);
        if (Controls.Rainbow) {
            // The user's own colours are parked in m_settings, from where the other branch brings
            // them back when the rainbow is switched off.
            if (byUser) {
                m_settings.StartColorG = Controls.StartColorG;
                m_settings.EndColorG = Controls.EndColorG;
            }
            Controls.StartColorG = RainbowStart;
            Controls.EndColorG = RainbowEnd;
            Controls.GradientColorsEnabled = false;
        } else {
            Controls.GradientColorsEnabled = true;
            Controls.StartColorG = m_settings.StartColorG;
            Controls.EndColorG = m_settings.EndColorG;
        }
    }
    GradientColorChanged();
}

void TColorSettingsRule::AutoScaleClicked()
{
    {
        const QScopedValueRollback busy(m_busy, true);
        if (Controls.AutoScale) {
            Controls.StartValueG = NumberText(m_settings.DataMinimum);
            Controls.EndValueG = NumberText(m_settings.DataMaximum);
        }
        Controls.GradientValuesEnabled = !Controls.AutoScale;
    }
    RequestConfirm();
}

void TColorSettingsRule::RequestConfirm()
{
    if (!m_loaded || m_busy || (IsSigned && IsSigned()))
        return;
    // Every change starts the delay anew; the confirmation runs once it runs out.
    m_pending = true;
    if (StartConfirmDelay)
        StartConfirmDelay();
}

void TColorSettingsRule::ConfirmDue()
{
    // CloseClicked clears the flag, so a timer that still fires afterwards does not confirm a
    // second time.
    if (!m_pending)
        return;
    m_pending = false;
    Confirm();
}

bool TColorSettingsRule::CloseClicked()
{
    if (StopConfirmDelay)
        StopConfirmDelay();
    m_pending = false;
    // If Confirm returns early, as for a signed run, m_closeAfterConfirm keeps its last value,
    // which ShowSettings set to true.
    Confirm();
    return m_closeAfterConfirm;
}

void TColorSettingsRule::Confirm()
{
    if (!m_loaded || m_busy || (IsSigned && IsSigned()))
        return;
    const QScopedValueRollback busy(m_busy, true);
    TPlateColorSettings& s = m_settings;
    const TColorSettingsControls& c = Controls;
    s.Mode = uint8_t(std::clamp<int32_t>(c.Mode, 0, 2));
    m_closeAfterConfirm = true;
    QString message;
    // The values are kept even when invalid, so the user corrects rather than retypes them.
    const auto take = [&](const QString& text, double& field, const char* error) {
        field = StrToValue(text);
        if (std::isnan(field))
            message += QString::fromLatin1(error) + QLatin1Char('\r');
    };
    // Only the shown mode's fields are read, so a bad threshold does not block a gradient.
    switch (s.Mode) {
    case pcmTwoColors:
        take(c.Threshold, s.Threshold2, "Please enter a valid threshold value!");
        break;
    case pcmThreeColors:
        take(c.HighValue3, s.UpperBound3, "Please enter a valid 'value range to' Value!");
        take(c.LowValue3, s.LowerBound3, "Please enter a valid 'value range from' Value!");
        break;
    default:
        take(c.StartValueG, s.StartValG, "Please enter a valid start value!");
        take(c.EndValueG, s.EndValG, "Please enter a valid end value!");
        break;
    }
    // On rejection the copy already holds the new mode and possibly NaN values, but its colours
    // are unchanged and OnConfirm is not called.
    if (!message.isEmpty()) {
        m_closeAfterConfirm = false;
        if (IsVisible && IsVisible())
            Inform(message, QStringLiteral("Invalid Values"));
        return;
    }
    switch (s.Mode) {
    case pcmTwoColors:
        s.UpperColor2 = c.HighColor2;
        s.LowerColor2 = c.LowColor2;
        break;
    case pcmThreeColors:
        s.UpperColor3 = c.HighColor3;
        s.LowerColor3 = c.LowColor3;
        s.MidColor3 = c.MidColor3;
        break;
    default:
        // The boxes hold the rainbow's colours while it is on; storing them would lose the user's
        // own.
        if (!c.Rainbow) {
            s.StartColorG = c.StartColorG;
            s.EndColorG = c.EndColorG;
        }
        s.RainbowG = c.Rainbow;
        s.AutoScaleG = c.AutoScale;
        break;
    }
    if (OnConfirm)
        OnConfirm();
    if (BringToFront)
        BringToFront();
}

std::vector<quint32> TColorSettingsRule::GradientLine(int32_t width) const
{
    std::vector<quint32> line;
    for (int32_t x = 0; x < width; ++x) {
        // Runs from just above 0 up to exactly 100 percent: a width of 4 gives 25, 50, 75 and 100.
        // A width of 0 or less gives an empty line.
        const double p = (x + 1) * 100.0 / width;
        line.push_back(Controls.Rainbow ? RainbowColor(p) : BlendColors(Controls.StartColorG, Controls.EndColorG, p));
    }
    return line;
}

} // namespace kivo
