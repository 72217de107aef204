/*
 * Handles the data behind three small print windows: page setup lengths, the current preview page
 * and the print options. Confirm writes the entered lengths into the shared page settings first
 * and checks the margins afterwards, so the check works on the new values. Page moves go through
 * one range-checked function that reports whether the page changed. The option setters ignore
 * unchanged values, store a new one and then call the matching handler if one is set, so a handler
 * already reads the new option.
 */
#include "output/PrintWindowsLogic.h"

#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"

#include <cmath>

namespace kivo {

namespace {

const QString kOutside = QStringLiteral("One or more margins are set outside the printable area of the page!");
const QString kTooLarge = QStringLiteral("Settings you choose for the margins are too large for the page size!");
const QChar kCR = QChar(13);

} // namespace

TPageSetupController::TPageSetupController()
    : m_setup(PageSetup())
{ }

QString TPageSetupController::UnitCaption() const
{
    return m_setup.UseMetricUnits ? QStringLiteral("cm") : QStringLiteral("\"");
}

// The reference member lets this const method hand out a writable setting, so an assignment
// through it changes the shared page settings at once. A field outside the named cases, not just
// pfFooter, lands on FooterSpace.
double& TPageSetupController::Setting(int field) const
{
    switch (field) {
    case pfTop:
        return m_setup.TopMargin;
    case pfLeft:
        return m_setup.LeftMargin;
    case pfBottom:
        return m_setup.BottomMargin;
    case pfRight:
        return m_setup.RightMargin;
    case pfHeader:
        return m_setup.HeaderSpace;
    default:
        return m_setup.FooterSpace;
    }
}

double TPageSetupController::Value(int field) const
{
    return Setting(field);
}

QString TPageSetupController::MarginsText(uint8_t finding)
{
    switch (finding) {
    case 1:
        return kOutside + kCR + QStringLiteral("Choose the Fix button to increase the appropriate margins");
    case 2:
        return kTooLarge + kCR + QStringLiteral("Choose the Fix button to adjust the appropriate margins");
    case 3:
        return kOutside + kCR + kTooLarge + kCR
            + QStringLiteral("Choose the Fix button to increase and adjust the appropriate margins");
    default:
        return {};
    }
}

TPageSetupController::TOkResult TPageSetupController::Confirm(const TPageSetupEntries& entries, QObject* owner)
{
    for (int field = 0; field < pfCount; ++field) {
        // An empty, infinite or NaN entry leaves its setting as it was; 2.346 becomes 234.6, then
        // 235, and is stored as 2.35.
        if (entries[size_t(field)] && std::isfinite(*entries[size_t(field)]))
            Setting(field) = std::nearbyint(*entries[size_t(field)] * 100.0) / 100.0;
    }
    TOkResult result = TOkResult::Close;
    const QString text = MarginsText(CheckMarginsAgainstPrinter(false));
    // Answer 1 is the Fix button; with another answer the entered values stay stored and the
    // result remains Close.
    if (!text.isEmpty()
        && AskChoice(text, QStringLiteral("Wrong Margins"), {QStringLiteral("Fix"), QStringLiteral("Ignore")},
               ICON_WARNING, owner)
            == 1) {
        CheckMarginsAgainstPrinter(true);
        result = TOkResult::StayOpen;
    }
    return result;
}

TPageNavigator::TPageNavigator(int pageCount)
    : m_count(pageCount > 0 ? pageCount : 0)
    , m_current(m_count > 0 ? 1 : 0)
{ }

bool TPageNavigator::Show(int page)
{
    // Keeps m_current within 1 to m_count, or at 0 without pages: with 3 pages, Next on page 3
    // asks for 4 and gets false.
    if (m_count == 0 || page < 1 || page > m_count || page == m_current)
        return false;
    m_current = page;
    return true;
}

bool TPageNavigator::Prev()
{
    return Show(m_current - 1);
}

bool TPageNavigator::Next()
{
    return Show(m_current + 1);
}

bool TPageNavigator::First()
{
    return Show(1);
}

bool TPageNavigator::Last()
{
    return Show(m_count);
}

bool TPageNavigator::KeyReleased(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
        return PrevEnabled() && Prev();
    case Qt::Key_PageDown:
        return NextEnabled() && Next();
    case Qt::Key_Home:
        return First();
    case Qt::Key_End:
        return Last();
    default:
        return false;
    }
}

TPrintOptionsController::TPrintOptionsController(TPrintOptions& options)
    : m_options(options)
{ }

void TPrintOptionsController::SetBlackWhite(bool on)
{
    if (on == m_options.PrintBlackWhite)
        return;
    m_options.PrintBlackWhite = on;
    if (OnBWPrintChanged)
        OnBWPrintChanged();
}

// The option parameter refers to a field of m_options, so assigning it updates the options
// directly; count is exclusive, so 3 admits 0 to 2, and -1 changes nothing.
void TPrintOptionsController::SetPlates(int32_t& option, int index, int count)
{
    if (index < 0 || index >= count || index == option)
        return;
    option = index;
    if (OnMicroplateSettingsChanged)
        OnMicroplateSettingsChanged();
}

void TPrintOptionsController::SetPlates16To384(int index)
{
    SetPlates(m_options.PrintMicroplates16To384Pages, index, 2);
}

void TPrintOptionsController::SetPlates1536(int index)
{
    SetPlates(m_options.PrintMicroplates1536Pages, index, 3);
}

void TPrintOptionsController::Close()
{
    if (OnCloseDlg)
        OnCloseDlg();
}

} // namespace kivo
