#pragma once
// The logic of the small windows the print pages dialog opens: the page setup (margins and header/footer spaces
// checked against the printer), the preview's page navigation, and the print options with their change events.
// The forms in output/widgets/PrintWindows.h are thin over these.

#include "output/PageSetup.h"
#include "output/PrintObjects.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace kivo {

// The six lengths in the order of the page setup's fields.
enum TPageSetupField : int { pfTop, pfLeft, pfBottom, pfRight, pfHeader, pfFooter, pfCount };
using TPageSetupEntries = std::array<std::optional<double>, pfCount>;

inline constexpr int PageSetupHelpContext = 67;
inline constexpr int PrintPreviewHelpContext = 70;
inline constexpr int PrintSettingsHelpContext = 65;

class TPageSetupController {
public:
    // The outcome of OK: the dialog closes with OK, or stays open after Fix.
    enum class TOkResult { Close, StayOpen };

    // Over the program's page settings (the margin check reads them).
    TPageSetupController();

    // "cm" for metric units, else the inch sign.
    QString UnitCaption() const;
    // The page setting a field shows.
    double Value(int field) const;
    // OK: each valid entry (a value) is rounded to two decimals and stored, the rest keep their settings; then the
    // margins are checked and a finding asked as "Wrong Margins" with "Fix#Ignore" (Fix corrects them and keeps the
    // dialog open).
    TOkResult Confirm(const TPageSetupEntries& entries, QObject* owner);
    // The question's text for a finding of CheckMarginsAgainstPrinter; empty for 0.
    static QString MarginsText(uint8_t finding);

private:
    double& Setting(int field) const;

    TPageSetup& m_setup;
};

// The preview's page navigation over a page count: page numbers are 1-based, 0 without pages.
class TPageNavigator {
public:
    explicit TPageNavigator(int pageCount);

    int PageCount() const { return m_count; }
    int CurrentPage() const { return m_current; }
    bool PrevEnabled() const { return m_current > 1; }
    bool NextEnabled() const { return m_current < m_count; }
    // Each answers whether the page changed.
    bool Prev();
    bool Next();
    bool First();
    bool Last();
    // Page Up, Page Down, Home and End as released on the window; false for other keys or no change.
    bool KeyReleased(int key);

private:
    bool Show(int page);

    int m_count;
    int m_current;
};

// The print options dialog: changes are stored and announced only when they differ from the option.
class TPrintOptionsController {
public:
    explicit TPrintOptionsController(TPrintOptions& options = PrintOptions());

    const TPrintOptions& Options() const { return m_options; }
    void SetBlackWhite(bool on);
    void SetPlates16To384(int index);
    void SetPlates1536(int index);
    void Close();

    std::function<void()> OnBWPrintChanged;
    std::function<void()> OnMicroplateSettingsChanged;
    std::function<void()> OnCloseDlg;

private:
    void SetPlates(int32_t& option, int index, int count);

    TPrintOptions& m_options;
};

} // namespace kivo
