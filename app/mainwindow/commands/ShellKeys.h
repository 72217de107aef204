#pragma once
// The main window's keys, acted on when released: "+" and "-" zoom the plate or the chart of the page shown,
// Ctrl+Shift+H shows and hides the hidden-parameter page, Ctrl+Shift+I edits KIVO.INI and Ctrl+Shift+R repairs the
// database behind the repair service password.

#include "output/WorkingPageIndex.h"

#include <QtCore/qnamespace.h>

#include <cstdint>
#include <optional>

namespace kivo {

class ICurvePlotController;

// What the keys need from the window.
class IShellKeysHost {
public:
    virtual ~IShellKeysHost() = default;
    virtual TPageIndex ActivePage() const = 0;
    virtual void SetActivePage(TPageIndex page) = 0;
    // BZoomInClick / BZoomOutClick of the microplate page.
    virtual void ZoomPlate(bool zoomIn) = 0;
    // The chart controller of a chart page (2-5), or none.
    virtual ICurvePlotController* PageChart(TPageIndex page) = 0;
    virtual bool HiddenPageShown() const = 0;
    // The hidden-parameter tab, its page and scroll box.
    virtual void SetHiddenPageShown(bool shown) = 0;
    virtual int OpenTestRunCount() const = 0;
    virtual void CloseManagerWindow() = 0;
    virtual void FocusWindow() = 0;
    // The main window closes (the program ends after a repair).
    virtual void CloseWindow() = 0;
};

class TShellKeys {
public:
    explicit TShellKeys(IShellKeysHost& host);

    // A key released in the window: true when it was one of the window's.
    bool KeyReleased(int key, Qt::KeyboardModifiers modifiers);

    void ToggleHiddenPage();
    // Refused for an execute-only user, who may not change settings; a beep while the file is open already.
    void EditIni();
    // Refused while test runs are open; asks for the repair service password and hands its authorisation to the
    // test-run manager behind a progress box, then the window closes.
    void RepairDatabase();

private:
    void Zoom(bool zoomIn);

    IShellKeysHost& m_host;
    std::optional<TPageIndex> m_pageBeforeHidden;
};

} // namespace kivo
