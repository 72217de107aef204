#pragma once
// What the print pages generator asks of the layers around it without including them: the main window's pages,
// run flags, chart fills and print routines (IPrintMainForm, implemented by the main window), the charts
// (IPrintableChart), the print pages dialog it drives (IKivoPrintDialog) and the parts of the printer layer it
// draws charts and comments on (IPrintPartSink, made over the printer layer by the widgets library).

#include "core/Manager.h"
#include "core/TypeDefs.h"
#include "core/widgets/GuiRegistry.h"
#include "output/HeaderFooter.h"
#include "output/PrintObjects.h"
#include "output/WorkingPageIndex.h"

#include <QImage>
#include <QPicture>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class TEvaluationProcess;
class TZEPPrinter;

// A chart of the main window as printed.
class IPrintableChart {
public:
    virtual ~IPrintableChart() = default;
    // At least one curve.
    virtual bool HasSeries() const = 0;
    // Renders the chart without its border into the image (its size stays) with the axis texts, fonts scaled by
    // scale; answers the first line of its title.
    virtual QString CopyToBitmap(QImage& bitmap, const QString& xText, const QString& yText, double scale) = 0;
    // The same as vectors of that size.
    virtual QString CopyToPicture(
        QPicture& picture, QSize size, const QString& xText, const QString& yText, double scale)
        = 0;
    // The chart control's height on screen.
    virtual int ScreenHeight() const = 0;
};

// The charts whose crosshair texts become axis texts.
enum TPrintChartKind : int { pcSignal, pcSpectrum, pcStandards, pcEnzyme };

// The cycle selector of the main window.
struct TCycleSelectorState {
    bool Visible = false;
    bool Enabled = false;
    bool HasSelection = false;
    int CurrentCycle = 0;
};

// The arguments of the plate view's print.
struct TPlatePrintArgs {
    int Target = 0;
    bool ClosePage = false;
    int Tables = 1;
    int DisplayMode = 0; // 0 values, 1 kinetic curves, 2 colours, 3 spectrum curves
    int Cycle = 0;
    bool WellScan = false;
    bool RowTables = false;
    bool BlackWhite = false;
    friend bool operator==(const TPlatePrintArgs&, const TPlatePrintArgs&) = default;
};

// The scroll boxes printed as group-box panels.
enum TPrintPanel : int { ppProtocol, ppCfrPart11, ppHiddenParameters };

class IPrintMainForm {
public:
    virtual ~IPrintMainForm() = default;

    virtual TPageIndex ActivePage() const = 0;
    virtual bool HiddenParametersPageShown() const = 0;
    // The current test run has more than one cycle; holds spectra.
    virtual bool RunIsKinetic() const = 0;
    virtual bool RunHasSpectra() const = 0;

    // The charts (created on first use; never nullptr); enzyme kinetic charts by equation 0..4.
    virtual IPrintableChart* SignalChart() = 0;
    virtual IPrintableChart* SpectrumChart() = 0;
    virtual IPrintableChart* StandardsChart() = 0;
    virtual IPrintableChart* EnzymeChart(int equation) = 0;
    // Fill the charts of the current test run; the enzyme kinetic fill fills the active chart.
    virtual void ShowSignalCurves() = 0;
    virtual void ShowSpectrumCurves() = 0;
    virtual void ShowStandardCurves() = 0;
    virtual void ShowEnzymeKineticFits() = 0;
    // -1 when none is active.
    virtual int ActiveEnzymeChart() const = 0;
    virtual void SetActiveEnzymeChart(int equation) = 0;
    // The x and y crosshair value texts of the chart's page; the EC/IC caption and value, and whether they show.
    struct TCrosshairTexts {
        QString X;
        QString Y;
        QString ECCaption;
        QString ECValue;
        bool ECVisible = false;
    };
    virtual TCrosshairTexts CrosshairTexts(TPrintChartKind chart) const = 0;
    // The spectrum chart redraws its colour bar and background after printing.
    virtual void RedrawSpectrumBackground() = 0;

    virtual TCycleSelectorState CycleSelector() const = 0;
    virtual int PlateDisplayMode() const = 0;
    virtual bool WellScanDisplay() const = 0;
    virtual int VisibleDataRows() const = 0;
    // Wells of the current plate.
    virtual int PlateWells() const = 0;
    virtual void SetPlateRowColorsInLegend(bool on) = 0;

    // The view's print routines; prPlaced, prPageLimit or prNothingToPrint.
    virtual int PrintPlateView(TZEPPrinter* printer, const TPlatePrintArgs& args, TPrintObjSize& size) = 0;
    virtual int PrintTableView(TZEPPrinter* printer, int target, bool closePage) = 0;
    virtual int PrintPanel(
        TZEPPrinter* printer, TPrintPanel panel, bool blackWhite, int target, const QString& title, bool closePage)
        = 0;
    // The standard (or enzyme kinetic) fit results window's print of the processes.
    virtual int PrintFitResults(TZEPPrinter* printer, bool enzymeKinetics,
        const std::vector<TEvaluationProcess*>& processes, const QString& title, bool closePage, int target)
        = 0;

    // The protocol views' parameter grids skip their re-layout while suspended; Relayout fits them again.
    virtual void SetProtocolLayoutSuspended(bool suspended) = 0;
    virtual void RelayoutProtocol() = 0;
    // The logo at 300 dots per inch; null before the window was first shown.
    virtual QImage Logo() const = 0;
};

// The generator's default header (footer false) or footer.
using TDefaultTablesEvent = std::function<std::unique_ptr<THeaderFooterTable>(bool footer)>;

// What the print pages dialog is created with.
struct TPrintDialogArgs {
    const TPrintObjSettings* Kinds = nullptr;
    bool HasCharts = false;
    bool OfferRowTables = false;
    THFGetTextEvent OnGetText;
    THeaderFooterTable* Footer = nullptr; // borrowed
    THeaderFooterTable* Header = nullptr;
    TDefaultTablesEvent DefaultTables;
};

// The print pages dialog as the generator drives it.
class IKivoPrintDialog {
public:
    virtual ~IKivoPrintDialog() = default;

    // Adds an entry of the kind (see CreatePrintObject) after the selected entry, else at the end; the kind's
    // count grows.
    virtual void AddPrintObject(TPrintObjSetting* kind, const QString& prefix, int32_t subIndex, int32_t left,
        int32_t top, int32_t width, int32_t height, const TCommentSettings* comment)
        = 0;
    virtual void AddPageBreak() = 0;

    virtual bool Landscape() const = 0;
    // Sets the orientation buttons; with notify as a click would.
    virtual void SetLandscape(bool landscape, bool notify) = 0;
    virtual bool FitCharts() const = 0;
    virtual bool FitChartsVisible() const = 0;
    virtual void SetFitCharts(bool on) = 0;
    virtual bool RowTables() const = 0;
    virtual bool RowTablesVisible() const = 0;
    virtual void SetRowTables(bool on) = 0;

    // The destinations: printers, then the files; -1 for none.
    virtual int DestinationCount() const = 0;
    virtual int Destination() const = 0;
    // Selects it and applies it as a destination change.
    virtual void SetDestination(int index) = 0;
    virtual QString HTMLFolder() const = 0;
    virtual QString PDFFolder() const = 0;
    virtual void SetFolders(const QString& htmlFolder, const QString& pdfFolder) = 0;
    virtual void SetDefaultFileName(const QString& name) = 0;

    // The tables when the dialog closed (it may have replaced the borrowed ones): ownership of any new one goes
    // to the caller; a borrowed one answers itself.
    virtual THeaderFooterTable* Header() const = 0;
    virtual THeaderFooterTable* Footer() const = 0;
    virtual std::unique_ptr<THeaderFooterTable> TakeHeader() = 0;
    virtual std::unique_ptr<THeaderFooterTable> TakeFooter() = 0;

    // The list: texts and entry objects (nullptr for a page break).
    virtual int EntryCount() const = 0;
    virtual QString EntryText(int index) const = 0;
    virtual TPrintObj* Entry(int index) const = 0;

    virtual void ShowModal() = 0;
};

// The print pages dialog is made by the registry's PrintDialog slot (TPrintDialogFactory); tests set a scripted one.

// A part of the printer layer that charts and comments are drawn on.
class IPrintPartSink {
public:
    virtual ~IPrintPartSink() = default;
    virtual int TargetPixelsPerInch(int target) const = 0;
    virtual void GetPrintableAreaSize(int target, int& width, int& height) = 0;
    // The size of the part the printer would make (see TZEPPrinter::NewPrintPartBitmap); empty for none.
    virtual QSize PartSize(int neededHeight, int target) = 0;
    // A white part image of that size; null for none.
    virtual QImage NewPart(int neededHeight, int target) = 0;
    virtual int AddPart(
        QImage part, const QString& title, int usedHeight, bool closePage, double scale, int& position, int& pageIndex)
        = 0;
    virtual int AddPicture(const QPicture& picture, QSize size, const QString& title, int usedHeight, bool closePage,
        double scale, int& position, int& pageIndex)
        = 0;
};
// The sink over a printer of the printer layer is made by the registry's PrintPartSink slot (TPrintPartSinkFactory).

} // namespace kivo
