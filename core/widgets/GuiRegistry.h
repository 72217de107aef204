#pragma once
// The one registry of the program's window factories: a typed slot per factory, filled by each folder's
// Install...Widgets at start-up. The QtCore part of every GUI folder reads its own slots through its getter (which
// falls back to the folder's headless default, the program run without widgets); tests put a fake in front of a
// slot with TScopedGuiSlot, which puts back what was there.
//
// Header only and free of widget headers: the QtCore parts of the GUI folders include it without linking the
// widgets. The engine and the layers below never include it; where they need a window they declare an interface
// of their own, which the widgets fill. Slots are used on the GUI thread only.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

class QObject;

namespace kivo {

class IViewsFactory;
class IViewPages;
class IColorSettingsDialog;
class IWellScanDetailsFactory;
class IChartsFactory;
class IChartDialogHook;
class ICalcDialogsFactory;
class ICalculationsView;
class TCalculationController;
class TProcessPageController;
class ISettingsFactory;
class TLayoutManager;
class IMicroplateViewDialog;
class IOutputFactory;
class IPrinterDevice;
class IKivoPrintDialog;
struct TPrintDialogArgs;
class IPrintPartSink;
class TZEPPrinter;
class TParameter;
class IAutoModeWindow;
class IParamViewExportSink;
class THeaderInfo;
enum class TParamExportKind;
using TParameterPairs = std::vector<std::pair<const TParameter*, const TParameter*>>;

// One factory object. The widgets fill it with the kind to make; it is made on first use, and kept until the slot
// is filled with another kind or renewed. An instance put in front (a test's fake) answers instead while it is there.
template <class I> class TGuiSlot {
public:
    TGuiSlot() = default;
    TGuiSlot(const TGuiSlot&) = delete;
    TGuiSlot& operator=(const TGuiSlot&) = delete;

    // The factory in front, else the made one, making it when there is none; nullptr when the slot is empty and
    // for a call from inside the making.
    I* Get()
    {
        if (m_front)
            return m_front;
        if (!m_made && m_maker && !m_making) {
            m_making = true;
            try {
                m_made = m_maker();
            } catch (...) {
                m_making = false;
                throw;
            }
            m_making = false;
        }
        return m_made.get();
    }
    // The slot's factory, else a default of the owner's (D) filled in for the rest of the program.
    template <class D> I* GetOr()
    {
        if (!m_maker)
            Fill<D>();
        return Get();
    }
    // Makes T from here on; a made factory of another kind goes, one of this kind stays with what it holds.
    template <class T, class... Args> void Fill(Args... args)
    {
        if (m_kind && *m_kind == typeid(T))
            return;
        m_maker = [args...] { return std::shared_ptr<I>(std::make_shared<T>(args...)); };
        m_kind = &typeid(T);
        Renew();
    }
    // Lets the made factory go (and the windows it keeps); the next use makes a new one.
    void Renew()
    {
        std::shared_ptr<I> old;
        old.swap(m_made);
    }
    // Puts an instance the caller keeps owning in front (nullptr: none) and answers the one there before.
    I* PutInFront(I* instance) { return std::exchange(m_front, instance); }

private:
    std::function<std::shared_ptr<I>()> m_maker;
    const std::type_info* m_kind = nullptr;
    std::shared_ptr<I> m_made; // shared: its deleter comes from where it was made, so the slot needs no full type
    I* m_front = nullptr;
    bool m_making = false;
};

// Puts a factory in front of a slot for the guard's lifetime and puts back the one there before, so guards nest.
template <class I> class TScopedGuiSlot {
public:
    TScopedGuiSlot(TGuiSlot<I>& slot, I* instance)
        : m_slot(slot)
        , m_previous(slot.PutInFront(instance))
    { }
    ~TScopedGuiSlot() { m_slot.PutInFront(m_previous); }
    TScopedGuiSlot(const TScopedGuiSlot&) = delete;
    TScopedGuiSlot& operator=(const TScopedGuiSlot&) = delete;

private:
    TGuiSlot<I>& m_slot;
    I* m_previous;
};

// Sets a function slot for the guard's lifetime and puts back what it held before.
template <class F> class TScopedGuiMaker {
public:
    TScopedGuiMaker(F& slot, F maker)
        : m_slot(slot)
        , m_previous(std::exchange(slot, std::move(maker)))
    { }
    ~TScopedGuiMaker() { m_slot = std::move(m_previous); }
    // Puts back what the slot held before already now (the guard puts it back again when it goes).
    void Restore() { m_slot = m_previous; }
    TScopedGuiMaker(const TScopedGuiMaker&) = delete;
    TScopedGuiMaker& operator=(const TScopedGuiMaker&) = delete;

private:
    F& m_slot;
    F m_previous;
};

using TPrintDialogFactory = std::function<std::unique_ptr<IKivoPrintDialog>(const TPrintDialogArgs& args)>;
using TPrintPartSinkFactory = std::function<std::unique_ptr<IPrintPartSink>(TZEPPrinter* printer)>;
using TMicroplateViewDialogMaker = std::function<std::unique_ptr<IMicroplateViewDialog>()>;
using TParamExportSinkFactory
    = std::function<std::unique_ptr<IParamViewExportSink>(TParamExportKind kind, const THeaderInfo& header)>;
using TAutoModeWindowMaker = std::function<std::unique_ptr<IAutoModeWindow>()>;
using TParameterGridFactory = std::function<QObject*(QObject* parent, const TParameterPairs& pairs)>;
using TPageMaker = std::function<std::unique_ptr<TProcessPageController>(
    ICalculationsView* form, TCalculationController* controller)>;
// The pages of the calculation dialog.
inline constexpr int CalculationPageCount = 16;

// The layout windows the layout manager opens; unset ones do nothing.
struct TLayoutWindows {
    // The layout editor on the manager's current layout; savedLayoutMode edits a saved layout.
    std::function<void(TLayoutManager& manager, bool savedLayoutMode)> ShowEditor;
    // Hides and frees an open editor.
    std::function<void()> ReleaseEditor;
    // The editor shows the current layout again (after a load or undo).
    std::function<void()> RefreshEditor;
    // Manage Layouts: loadAssign false is the Manage mode; plateSize -1 when no run's plate is known; measuredWells
    // nil when no run's wells are known.
    std::function<void(
        TLayoutManager& manager, bool loadAssign, int32_t plateSize, const std::optional<QStringList>& measuredWells)>
        ShowManageLayouts;
    std::function<void()> CloseManageLayouts;
    // Reloads an open Manage Layouts list.
    std::function<void()> ReloadManageLayouts;
    // The Create Layout dialog: its OK hands a name the check accepted to accepted (the operation that asked);
    // Cancel runs nothing.
    std::function<void(std::function<bool(const QString&)> check, std::function<void(const QString&)> accepted)>
        AskNewLayoutName;
};

class TGuiRegistry {
public:
    TGuiRegistry() = default;
    TGuiRegistry(const TGuiRegistry&) = delete;
    TGuiRegistry& operator=(const TGuiRegistry&) = delete;

    // output/widgets (InstallOutputWidgets)
    TGuiSlot<IOutputFactory> Output;
    TGuiSlot<IPrinterDevice> PrinterDevice;
    // The print pages dialog; without one the print run shows nothing.
    TPrintDialogFactory PrintDialog;
    // The sink over a printer of the printer layer; without one charts and comments are not printed.
    TPrintPartSinkFactory PrintPartSink;

    // views/widgets (InstallViewsWidgets)
    TGuiSlot<IViewsFactory> Views;
    TGuiSlot<IViewPages> ViewPages;
    // Without one no well scan details window opens.
    TGuiSlot<IWellScanDetailsFactory> WellScanDetails;
    // The program's one colour settings dialog while it exists: the window that made it puts it in front and takes
    // it away when it frees it.
    TGuiSlot<IColorSettingsDialog> ColorSettingsDialog;
    // The comparison grid of the template parameter box; without one the box shows no grid.
    TParameterGridFactory ParameterGrid;
    // Where the protocol pages write their sheets; without one the workbook exporters write them.
    TParamExportSinkFactory ParamExportSink;

    // charts/widgets (InstallChartsWidgets)
    TGuiSlot<IChartsFactory> Charts;
    TGuiSlot<IChartDialogHook> ChartDialogs;

    // calcdialogs/widgets (InstallCalcDialogsWidgets)
    TGuiSlot<ICalcDialogsFactory> CalcDialogs;
    // The page makers by page index; an empty one leaves the page to the headless makers of its kind.
    std::array<TPageMaker, CalculationPageCount> CalculationPages;

    // settings/widgets (InstallSettingsWidgets)
    TGuiSlot<ISettingsFactory> Settings;
    // Without one the microplate view dialog closes at once.
    TMicroplateViewDialogMaker MicroplateViewDialog;
    TLayoutWindows LayoutWindows;

    // app/widgets (the main window, while it exists)
    // The automatic mode's window; without one the automatic mode makes no window.
    TAutoModeWindowMaker AutoModeWindow;
};

inline TGuiRegistry& Gui()
{
    static TGuiRegistry registry;
    return registry;
}

} // namespace kivo
