/*
 * Moves settings between the program's options and the plain view structs the dialogs show.
 * FormShow fills a view from the stored values, the click and change handlers take the user's
 * input, and FormClose tells whether the dialog may go. The spectrum handlers store an option
 * before they fire its event, so a listener that reads the options finds the new value. The file
 * export part works on shared variables such as ExportDir and CsvSeparator instead, and holds back
 * the chosen file name pattern until the close checks pass. The Excel part writes nothing before
 * its close.
 */
#include "settings/options/ExportOptionsDialogs.h"

#include "core/boxes/UserMessages.h"
#include "settings/UserSettingsGroups.h"

#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/StringUtils.h"
#include "core/formats/FormatSettings.h"
#include "core/settings/ProgramOptions.h"

#include <cmath>

namespace kivo {

namespace {

void fireExportOption(const std::function<void()>& event)
{
    if (event)
        event();
}

bool isValidName(const QString& text)
{
    return IsValidNameText(text, true, QLatin1Char('<'), QLatin1Char('>'));
}

} // namespace

// ---- spectrum display

int TSpectrumSettingsController::PositionOfFactor(double factor)
{
    // The negated comparison also catches NaN, which lands at 100 like 0 and other factors below
    // 1.
    if (!(factor >= 1))
        return 100;
    // Factor 4 gives 100 - 25 = 75; factor 40 gives 2.5, rounded to 2, hence 98.
    return 100 - int(std::nearbyint(100.0 / factor)); // the default rounding mode: halves to even
}

double TSpectrumSettingsController::FactorOfPosition(int position)
{
    // Position 100 would divide by zero, so it maps to 0, which PositionOfFactor turns back into
    // 100. Position 75 gives 100 / 25 = 4, and position 0 gives 1.
    return position >= 100 ? 0.0 : 100.0 / (100 - position);
}

void TSpectrumSettingsController::FormShow()
{
    const TProgramOptions o = GetProgramOptions();
    m_view.ShowSpectrumBar = o.ShowSpectrumBar;
    m_view.ColoredLines = o.ChromaticLinesColored;
    m_view.Background = o.ShowSpectrumBackground;
    m_view.Position = PositionOfFactor(o.SpectrumBackgroundPaleFactor);
    m_view.IntensityVisible = o.ShowSpectrumBackground;
}

void TSpectrumSettingsController::CBShowSpectrumBackgroundClick(bool checked)
{
    m_view.Background = checked;
    // The handler changes one field in a fresh copy of the options, so the others keep their
    // current values; the change counts only once SetProgramOptions has run.
    TProgramOptions o = GetProgramOptions();
    o.ShowSpectrumBackground = checked;
    SetProgramOptions(o);
    fireExportOption(Events.OnSpectrumBackgroundChanged);
    m_view.IntensityVisible = checked;
}

void TSpectrumSettingsController::TBIntensityChange(int position)
{
    // The clamp keeps the stored factor either 0 or between 1 and 100: an input of 120 is held as
    // 100 and stores 0.
    m_view.Position = std::clamp(position, 0, 100);
    TProgramOptions o = GetProgramOptions();
    o.SpectrumBackgroundPaleFactor = FactorOfPosition(m_view.Position);
    SetProgramOptions(o);
    fireExportOption(Events.OnSpectrumBackgroundChanged);
}

void TSpectrumSettingsController::CBSHowSpectrumBarClick(bool checked)
{
    m_view.ShowSpectrumBar = checked;
    TProgramOptions o = GetProgramOptions();
    o.ShowSpectrumBar = checked;
    SetProgramOptions(o);
    fireExportOption(Events.OnSpectrumBarChanged);
}

void TSpectrumSettingsController::CBWLinColorClick(bool checked)
{
    m_view.ColoredLines = checked;
    TProgramOptions o = GetProgramOptions();
    o.ChromaticLinesColored = checked;
    SetProgramOptions(o);
    fireExportOption(Events.OnWLLineInColorChanged);
}

bool TSpectrumSettingsController::FormClose()
{
    fireExportOption(Events.OnCloseDlg);
    return true;
}

// ---- file export

const QStringList& TCSVSettingsController::SeparatorItems()
{
    static const QStringList list {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("#"), QStringLiteral("*"),
        QStringLiteral("-"), QStringLiteral("/"), QStringLiteral("|")};
    return list;
}

const QStringList& TCSVSettingsController::ExtensionItems()
{
    static const QStringList list {QStringLiteral(" CSV"), QStringLiteral(" TXT")};
    return list;
}

QString TCSVSettingsController::InvalidNameText()
{
    return QStringLiteral("The file name is not valid! At least one sign is invalid:\rInvalid signs: \" / < > \\ |");
}

void TCSVSettingsController::FillNames(const QStringList& names)
{
    m_view.Names = names;
    m_view.NameIndex = -1;
    m_view.NameText.clear();
}

void TCSVSettingsController::FormShow()
{
    m_view.Header = CsvWithHeader;
    m_view.Overwrite = CsvOverwriteWithoutAsking;
    m_view.Path = ExportDir;
    // The default patterns are fetched only while no list exists; later showings reuse the list
    // left by the last accepted close or reset.
    if (!ExportNameList)
        ExportNameList = GetExportNamePatterns();
    FillNames(*ExportNameList);
    // A stored pattern that is not in the list falls back to the first entry. With an empty list
    // the index stays -1, which SelectName ignores, so the name stays blank as FillNames left it.
    qsizetype at = m_view.Names.indexOf(ExportNamePattern);
    if (at < 0 && !m_view.Names.isEmpty())
        at = 0;
    SelectName(int(at));
    m_view.ExtText = ExportFormat;
    m_view.SepText = CsvSeparator;
    m_view.SepIndex = int(SeparatorItems().indexOf(CsvSeparator));
}

void TCSVSettingsController::TECSVPathChange(const QString& text)
{
    m_view.Path = text;
    ExportDir = text;
}

void TCSVSettingsController::BSelectPathClick()
{
    QString folder = m_view.Path;
    if (ChooseDirectory && ChooseDirectory(folder))
        TECSVPathChange(folder);
}

void TCSVSettingsController::CBExtChange(const QString& text)
{
    m_view.ExtText = text;
    // The list items start with a blank, so " CSV" is shown but "CSV" is stored.
    ExportFormat = text.trimmed();
}

void TCSVSettingsController::CBCSVHeaderClick(bool checked)
{
    m_view.Header = checked;
    CsvWithHeader = checked;
}

void TCSVSettingsController::CBOverwriteClick(bool checked)
{
    m_view.Overwrite = checked;
    CsvOverwriteWithoutAsking = checked;
}

void TCSVSettingsController::CBSepChange(const QString& text)
{
    m_view.SepText = text;
    m_view.SepIndex = int(SeparatorItems().indexOf(text));
    // The view already holds the new text at this point, so a refusal has to put the stored
    // separator back. It is shown as plain text with no list item selected.
    const auto showStored = [this] {
        m_view.SepIndex = -1;
        m_view.SepText = CsvSeparator;
    };
    // A separator the export cannot write would break every later export.
    if (!IsUsableCsvSeparator(text)) {
        Stop(QStringLiteral("The separator must not be empty nor hold a quotation mark or a line break!"),
            QStringLiteral("Invalid separator"), Owner);
        showStored();
        return;
    }
    // Only the comparison is trimmed: with a decimal comma, ", " raises the question too, but is
    // stored with its blank when the user agrees.
    if (text.trimmed() == QString(CurrentDecimalSeparator())) {
        if (!AskYesNo(QStringLiteral("The selected separator equals the selected decimal separator!\rIf data contains "
                                     "floating point values,\rthey may be wrong interpreted when reading the text "
                                     "file!\rDo you want to use this separator anyway?"),
                QStringLiteral("Separator conflict"), ICON_WARNING, Owner)) {
            showStored();
            return;
        }
    }
    CsvSeparator = text;
}

void TCSVSettingsController::BResetListClick()
{
    // The flag is set before the question, so the next FormClose returns false once, whatever the
    // answer was.
    m_reset = true;
    if (!AskYesNo(QStringLiteral("Do you really want to reset the file name list to default?"),
            QStringLiteral("Reset file name list"), ICON_QUESTION, Owner))
        return;
    ExportNameList = GetExportNamePatterns();
    // FillNames drops the selection and the typed text, so an entry has to be selected afterwards.
    FillNames(*ExportNameList);
    SelectName(0);
}

void TCSVSettingsController::SelectName(int index)
{
    if (index < 0 || index >= m_view.Names.size())
        return;
    m_view.NameIndex = index;
    m_view.NameText = m_view.Names[index];
}

// Leaves NameIndex on the item picked before; FormClose notices that text and item differ and
// settles which one counts.
void TCSVSettingsController::SetNameText(const QString& text)
{
    m_view.NameText = text;
}

bool TCSVSettingsController::FormClose()
{
    if (m_reset) {
        m_reset = false;
        return false;
    }
    bool invalid = false;
    const QString typed = m_view.NameText;
    // An untouched pick skips this block. Otherwise the typed text is matched to an existing entry
    // first, which avoids duplicates, and a new valid name is appended: typing "C" with "A" and
    // "B" listed makes it item 2.
    if (m_view.NameIndex < 0 || m_view.Names.value(m_view.NameIndex) != typed) {
        const qsizetype at = m_view.Names.indexOf(typed);
        if (at >= 0)
            m_view.NameIndex = int(at);
        else if (isValidName(typed)) {
            m_view.Names.append(typed);
            m_view.NameIndex = int(m_view.Names.size() - 1);
        } else
            invalid = true;
    }
    if (!invalid) {
        // The selected entry is checked as well, because a name found in the list has not passed
        // isValidName yet.
        const QString selected = m_view.Names.value(m_view.NameIndex);
        if (isValidName(selected))
            ExportNamePattern = selected;
        else
            invalid = true;
    }
    if (invalid) {
        Stop(InvalidNameText(), QStringLiteral("Invalid File Name"), Owner);
        return false;
    }
    ExportNameList = m_view.Names;
    fireExportOption(Events.OnCloseDlg);
    return true;
}

// ---- Excel export

const QStringList& TExcelSettingsController::PositionItems()
{
    static const QStringList list {QStringLiteral("above data"), QStringLiteral("below data")};
    return list;
}

void TExcelSettingsController::FormShow()
{
    const TProgramOptions o = GetProgramOptions();
    // The stored number combines both controls: 0 is no header, 1 above and 2 below the data. For
    // 0 the position index keeps its former value.
    m_view.AddHeader = o.ExcelExportHeaderPos != 0;
    // A stored position outside the list reads as above the data.
    if (m_view.AddHeader)
        m_view.PositionIndex = o.ExcelExportHeaderPos == 2 ? 1 : 0;
    m_view.PositionEnabled = m_view.AddHeader;
    m_view.AllInOne = o.ExcelExportCycleInOneSheet;
}

void TExcelSettingsController::CBAddHeaderClick(bool checked)
{
    m_view.AddHeader = checked;
    m_view.PositionEnabled = checked;
}

bool TExcelSettingsController::FormClose()
{
    TProgramOptions o = GetProgramOptions();
    // Reverses the mapping of FormShow: index 1 is stored as 2. The clamp is needed because
    // SetPositionIndex takes any number; -1 is stored as 1, above the data.
    o.ExcelExportHeaderPos = m_view.AddHeader ? std::clamp(m_view.PositionIndex, 0, 1) + 1 : 0;
    o.ExcelExportCycleInOneSheet = m_view.AllInOne;
    SetProgramOptions(o);
    fireExportOption(OnCloseDlg);
    return true;
}

} // namespace kivo
