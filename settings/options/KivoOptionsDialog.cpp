/*
 * Runs the program options dialog on a view struct that FormShow fills afresh from the stored
 * options. The menu, colour scheme, caption and font handlers write their option as soon as the
 * user acts, and all but the font one then announce it through OnBarOptionsChanged. The append
 * mode and the two number fields only change the view until FormClose has checked the numbers and
 * stores the three together. Handlers read the options anew before writing, so they do not
 * overwrite what others have stored meanwhile.
 */
#include "settings/options/KivoOptionsDialog.h"

#include "core/StringUtils.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/FormatSettings.h"
#include "core/settings/ProgramOptions.h"

#include <algorithm>

namespace kivo {

namespace {

void fireOption(const std::function<void()>& event)
{
    if (event)
        event();
}

// The digits of a number field as an integer; none reads as out of range.
int fieldNumber(const QString& text)
{
    // Text without digits or too large for an int makes toInt fail. The -1 returned then lies
    // below both ranges FormClose checks, so an empty field is refused even where 0 is allowed.
    bool ok = false;
    const int value = ExtractNumericText(text, false, CurrentDecimalSeparator()).toInt(&ok);
    return ok ? value : -1;
}

QString fontText(const TFontRec& font)
{
    return font.Name + QLatin1Char(' ');
}

} // namespace

// The texts are also the stored values: FormShow looks the option up by name, so a renamed entry
// would no longer match a scheme saved earlier.
const QStringList& TKivoSettingsController::ColorSchemes()
{
    static const QStringList list {QStringLiteral("Blue"), QStringLiteral("Silver"), QStringLiteral("Black")};
    return list;
}

// Stored by index, unlike the colour schemes, so the order matters; the clamp to 0 to 2 in
// FormShow has to follow the length of this list.
const QStringList& TKivoSettingsController::MenuStyles()
{
    static const QStringList list {
        QStringLiteral("Office 11"), QStringLiteral("Flat"), QStringLiteral("Windows Standard")};
    return list;
}

TNumberEntryRule TKivoSettingsController::NumberFieldRule()
{
    TNumberEntryRule rule(CurrentDecimalSeparator());
    rule.SetAllowFloat(false);
    rule.SetClearWrongInput(false);
    return rule;
}

void TKivoSettingsController::FormShow()
{
    const TProgramOptions o = GetProgramOptions();
    m_view.AppendModeChecked = !o.WorkflowAppendMode;
    m_view.RowsText = QString::number(o.NumRows);
    m_view.ListEntriesText = QString::number(o.NumMRUListEntries);
    m_view.ShowCaptions = o.ShowQuickCaptions;
    m_view.Font = o.DefaultEntryFont;
    // A font without a positive point size is shown at 8 points; the option itself changes only
    // when a font is chosen.
    if (m_view.Font.PointSize <= 0)
        m_view.Font.PointSize = 8;
    m_view.FontText = fontText(m_view.Font);
    // An unknown scheme leaves the list as it was.
    const qsizetype scheme = ColorSchemes().indexOf(o.ColorScheme);
    if (scheme >= 0)
        m_view.ColorSchemeIndex = int(scheme);
    m_view.MenuStyleIndex = std::clamp(o.ClassicMenuStyle, 0, 2);
    m_view.Modern = o.Office2007RibbonMenu;
    ApplyEnabling();
}

void TKivoSettingsController::ApplyEnabling()
{
    // Reads the stored option, not the view, so a change has to be stored before this is called.
    const bool modern = GetProgramOptions().Office2007RibbonMenu;
    m_view.ColorSchemeEnabled = modern;
    m_view.ClassicEnabled = !modern;
}

void TKivoSettingsController::RBMenuStyleChange(bool modern)
{
    m_view.Modern = modern;
    TProgramOptions o = GetProgramOptions();
    // Picking the style already in force stores nothing and raises no event.
    if (o.Office2007RibbonMenu == modern)
        return;
    o.Office2007RibbonMenu = modern;
    SetProgramOptions(o);
    fireOption(Events.OnBarOptionsChanged);
    ApplyEnabling();
}

void TKivoSettingsController::CBColorSchemeChange(int index)
{
    if (index < 0 || index >= ColorSchemes().size())
        return;
    m_view.ColorSchemeIndex = index;
    TProgramOptions o = GetProgramOptions();
    o.ColorScheme = ColorSchemes()[index];
    SetProgramOptions(o);
    fireOption(Events.OnBarOptionsChanged);
}

void TKivoSettingsController::CBMenuStyleChange(int index)
{
    if (index < 0 || index >= MenuStyles().size())
        return;
    m_view.MenuStyleIndex = index;
    TProgramOptions o = GetProgramOptions();
    o.ClassicMenuStyle = index;
    SetProgramOptions(o);
    fireOption(Events.OnBarOptionsChanged);
}

void TKivoSettingsController::CBShowButtonCaptionsClick(bool checked)
{
    m_view.ShowCaptions = checked;
    TProgramOptions o = GetProgramOptions();
    if (o.ShowQuickCaptions == checked)
        return;
    o.ShowQuickCaptions = checked;
    SetProgramOptions(o);
    fireOption(Events.OnBarOptionsChanged);
}

void TKivoSettingsController::BFontClick()
{
    // The chooser edits a copy, so cancelling leaves the shown font as it was.
    TFontRec font = m_view.Font;
    if (!ChooseFont || !ChooseFont(font))
        return;
    font.Color = m_view.Font.Color; // the chosen colour is not kept
    m_view.Font = font;
    m_view.FontText = fontText(font);
    TProgramOptions o = GetProgramOptions();
    // The fields are copied one by one so that the stored colour stays untouched.
    o.DefaultEntryFont.Name = font.Name;
    o.DefaultEntryFont.PointSize = font.PointSize;
    o.DefaultEntryFont.Bold = font.Bold;
    o.DefaultEntryFont.Italic = font.Italic;
    o.DefaultEntryFont.Underline = font.Underline;
    o.DefaultEntryFont.StrikeOut = font.StrikeOut;
    SetProgramOptions(o);
}

bool TKivoSettingsController::FormClose()
{
    // Both numbers are checked before anything is stored, so a bad second field cannot leave the
    // first one saved. Rows of 5 and 10 pass, 4 and 11 do not.
    const int rows = fieldNumber(m_view.RowsText);
    if (rows < 5 || rows > 10) {
        Stop(QStringLiteral("Number of rows must be between 5 and 10!"), QStringLiteral("Invalid number of rows"),
            Owner);
        return false;
    }
    const int entries = fieldNumber(m_view.ListEntriesText);
    if (entries < 0 || entries > 10) {
        Stop(QStringLiteral("Number of list entries must be between 0 and 10!"),
            QStringLiteral("Invalid number of list entries"), Owner);
        return false;
    }
    TProgramOptions o = GetProgramOptions();
    const bool append = !m_view.AppendModeChecked;
    // The tree event is raised only when one of the three values differs, whereas OnCloseDlg
    // follows on every accepted close.
    if (append != o.WorkflowAppendMode || rows != o.NumRows || entries != o.NumMRUListEntries) {
        o.WorkflowAppendMode = append;
        o.NumRows = rows;
        o.NumMRUListEntries = entries;
        SetProgramOptions(o);
        fireOption(Events.OnTreeOptionsChanged);
    }
    fireOption(Events.OnCloseDlg);
    return true;
}

} // namespace kivo
