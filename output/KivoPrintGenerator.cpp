/*
 * Runs the print dialog for the current test run and prints what is composed there. Execute builds
 * the list of printable kinds, binds them to print routines, restores the run's stored list into
 * the dialog and stores the result afterwards. The routines pass their work to the main window or,
 * for charts and comments, draw parts for a sink. Header and footer texts are resolved through a
 * callback, also outside a print run. The kinds, the chain and the chart cache are dropped at the
 * end of Execute, and the dialog must go before the kinds its entries point to.
 */
#include "output/KivoPrintGenerator.h"

#include "core/Enumerations.h"
#include "core/PrintTargets.h"
#include "core/ProgramState.h"
#include "core/SemaIds.h"
#include "core/SystemUtils.h"
#include "core/XMLDocument.h"
#include "core/errors/LogInterface.h"
#include "core/users/UserManager.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/TestRun.h"
#include "data/testruns/ViewNames.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "output/PageSetup.h"
#include "output/PrinterDevice.h"

#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTime>

#include <cmath>
#include <sstream>

namespace kivo {

// PlaceholderValue compares the second member exactly, with case and blanks, and switches on the
// first. A new field therefore needs an entry here and a case there: "#User path#" finds 9, while
// "#user path#" finds nothing and prints as empty text.
const std::array<TTextField, 23> TextFields = {{
    {0, "#PageNo#", "Page number"},
    {1, "#NoPages#", "Number of total pages"},
    {2, "#PageTitle#", "Title of the page"},
    {3, "#Date#", "Current date"},
    {4, "#Time#", "Current time"},
    {5, "#Reader#", "Used reader series"},
    {6, "#ReaderType#", "Used reader type"},
    {7, "#SerialNo#", "Serial number of used reader"},
    {8, "#User#", "ZEP User"},
    {9, "#User path#", "ZEP User directory"},
    {10, "#TrNo#", "Test Run number"},
    {11, "#TrName#", "Test Run name"},
    {12, "#ID1#", "Test Run ID 1"},
    {13, "#ID2#", "Test Run ID 2"},
    {14, "#ID3#", "Test Run ID 3"},
    {15, "#TRDate#", "Test Run Measurement Date"},
    {16, "#TRTime#", "Test Run Measurement Time"},
    {17, "#TRMethod#", "Test Run Measurement Method"},
    {18, "#IsSigned#", "Print 'signed' if Test Run is signed"},
    {19, "#IsManipulated#", "Print 'manipulated' if Test Run is manipulated"},
    {20, "#ApplicationName#", "Name of the application (KIVO)"},
    {21, "#Version#", "Program Version"},
    {22, "#Company#", "Reader Company Name"},
}};

namespace {

// The main window page that preselects the kind; none for some.
constexpr std::array<std::optional<TPageIndex>, PrintObjKindCount> PreselectPage
    = {TPageIndex::Plate, TPageIndex::Table, TPageIndex::Protocol, TPageIndex::UserParameters,
        TPageIndex::HiddenParameters, TPageIndex::Signal, TPageIndex::Spectrum, TPageIndex::Standards,
        TPageIndex::Enzyme, std::nullopt, std::nullopt, std::nullopt};

// A null chain, or one without parameters, gives an empty text. Callers check the chain themselves
// only where they want another text for that case.
QString ParameterText(const TProcessChain* chain, TSemaId id)
{
    QString value;
    if (chain && chain->GetParameters())
        chain->GetParameters()->GetStringValue(id, 0, value);
    return value;
}

// Null for a column that is absent or holds no text. The default tables use the result unchecked,
// so they rely on AddRow giving each new row text columns.
THeaderFooterTextCol* TextCol(const std::unique_ptr<THeaderFooterCol>& col)
{
    return dynamic_cast<THeaderFooterTextCol*>(col.get());
}

THFPen SolidPen(int width)
{
    THFPen pen;
    pen.Style = psSolid;
    pen.Width = width;
    return pen;
}

// Null when no sink factory is set; the callers then report prNothingToPrint.
std::unique_ptr<IPrintPartSink> MakeSink(TZEPPrinter* printer)
{
    const TPrintPartSinkFactory& factory = Gui().PrintPartSink;
    return factory ? factory(printer) : nullptr;
}

// The list and the options the dialog shows, as the run stores them.
TPrintSettings DialogPrintSettings(IKivoPrintDialog& dialog)
{
    TPrintSettings settings;
    settings.Orientation = dialog.Landscape() ? 1 : 0;
    // An option the dialog does not show counts as off for row tables and as on for fitted charts,
    // the same values the constructor gives the flags.
    settings.MVSeparated = dialog.RowTables() && dialog.RowTablesVisible();
    settings.FitCharts = dialog.FitCharts() || !dialog.FitChartsVisible();
    for (int i = 0; i < dialog.EntryCount(); ++i) {
        TPrintSetting object;
        TPrintObj* entry = dialog.Entry(i);
        // An entry without a kind is stored as a page break with -1 in both numbers, and
        // ApplyPrintSettings turns -1 back into a break. It still takes its place in the list, so
        // the order of the entries is kept.
        if (!entry || !entry->Setting) {
            object.ObjType = -1;
            object.SubObjNr = -1;
            settings.Objects.push_back(object);
            continue;
        }
        object.ObjType = entry->Setting->ObjType;
        object.SubObjNr = entry->SubIndex;
        object.PrevName = entry->Prefix;
        if (const auto* comment = dynamic_cast<const TPrintCommentObj*>(entry)) {
            object.HasComment = true;
            object.Comment.Text = comment->Text;
            object.Comment.Font = ToFontSpec(comment->Font);
            object.Comment.Align = comment->Alignment;
        }
        // Only a sizeable entry stores a rectangle, in percent. Without HasSize the restore passes
        // -1 for all four values.
        if (const auto* sizeable = dynamic_cast<const TSizeablePrintObj*>(entry)) {
            object.HasSize = true;
            object.Left = sizeable->Size().LeftPercent;
            object.Top = sizeable->Size().TopPercent;
            object.Width = sizeable->Size().WidthPercent;
            object.Height = sizeable->Size().HeightPercent;
        }
        settings.Objects.push_back(object);
    }
    return settings;
}

} // namespace

QString ProgramVersionText()
{
    QString text;
    bool preliminary = false;
    if (!GetVersionText(QString(), text, preliminary, false))
        return QString::fromLatin1(NoVersionInfoText);
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (preliminary)
        text += QStringLiteral(" PRELIMINARY!");
    return text;
}

TKivoPrinter::TKivoPrinter(IPrintMainForm* mainForm)
    : m_mainForm(mainForm)
{
    // The flags are shared beyond this object, so a new generator clears what an earlier one left.
    // ChartCacheStale makes the first printed chart start from an empty cache.
    TPrintGeneratorFlags& flags = PrintGeneratorFlags();
    flags.RowTablesOption = false;
    flags.FitChartsOption = true;
    flags.ChartCacheStale = true;
}

TKivoPrinter::~TKivoPrinter() = default;

// The functions capture this and must not outlive the generator. Kinds not named here get an empty
// function: comments print through TPrintCommentObj, and the enzyme kinds get a routine per
// equation in AddEnzymeSubKinds.
TPrintObjEvent TKivoPrinter::RoutineOf(int objType)
{
    switch (objType) {
    case pkMicroplateView:
        return [this](TZEPPrinter* p, bool close, int target, TPrintObjSize& size, int32_t) {
            return PrintMicroplateView(p, close, target, size);
        };
    case pkTableView:
        return [this](TZEPPrinter* p, bool close, int target, TPrintObjSize&, int32_t) {
            return PrintTableView(p, close, target);
        };
    case pkProtocol:
    case pkCfrPart11:
    case pkHiddenParameters: {
        const TPrintPanel panel = objType == pkProtocol ? ppProtocol
            : objType == pkCfrPart11                    ? ppCfrPart11
                                                        : ppHiddenParameters;
        return [this, panel](TZEPPrinter* p, bool close, int target, TPrintObjSize&, int32_t) {
            return PrintPanel(p, panel, close, target);
        };
    }
    case pkSignalCurves:
        return [this](TZEPPrinter* p, bool close, int target, TPrintObjSize& size, int32_t) {
            return PrintSignalCurves(p, close, target, size);
        };
    case pkSpectrumCurves:
        return [this](TZEPPrinter* p, bool close, int target, TPrintObjSize& size, int32_t) {
            return PrintSpectrumCurves(p, close, target, size);
        };
    case pkStandardCurves:
        return [this](TZEPPrinter* p, bool close, int target, TPrintObjSize& size, int32_t) {
            return PrintStandardCurves(p, close, target, size);
        };
    case pkStandardFitResults:
        return [this](TZEPPrinter* p, bool close, int target, TPrintObjSize&, int32_t) {
            return PrintStandardFitResults(p, close, target);
        };
    default:
        return {};
    }
}

// One sub-kind per equation; the kinetics kind fills the empty equation charts first (and shows the noted one
// again), the results kind follows the kinetics kind's choice.
void TKivoPrinter::AddEnzymeSubKinds(
    TPrintObjSetting& kind, TProcessChain* chain, bool hasStored, std::optional<TPageIndex> page, int& keyNumber)
{
    IPrintMainForm* form = m_mainForm;
    const int type = kind.ObjType;
    // Null in place of a list asks only whether the equation has processes;
    // PrintEnzymeKineticResults passes a list to collect them.
    auto equationHasData
        = [chain](int i) { return chain && chain->FindEnzymKinProcesses(TEnzymEquations(i), nullptr); };
    // A function rather than a stored value, because filling the chart in the loop changes the
    // answer.
    auto enzymeChartHasSeries = [this, form](int i) { return form && ChartHasSeries(form->EnzymeChart(i)); };
    // Becomes true as soon as one equation's chart has curves, so the kind is usable even if the
    // other equations have none.
    kind.Enabled = false;
    const int noted = form ? form->ActiveEnzymeChart() : -1;
    for (int i = 0; i < EnzymeEquationCount; ++i) {
        // The fill works on the active chart, so the equation is made active first. The results
        // kind fills nothing: it is built after the kinetics kind and finds the charts as that one
        // left them.
        if (type == pkEnzymeKinetics && form && kind.Available && !enzymeChartHasSeries(i)) {
            form->SetActiveEnzymeChart(i);
            form->ShowEnzymeKineticFits();
        }
        auto sub = std::make_unique<TPrintObjSetting>(type, QString::fromLatin1(EnzymeSubKindNames[size_t(i)]),
            equationHasData(i), enzymeChartHasSeries(i), false, kind.Sizeable);
        // Kinds and equations draw from one counter, so a key is not given twice: a kind with Add8
        // gives its first equation Add9, and the next kind goes on after the last equation.
        sub->Key = QStringLiteral("Add%1").arg(keyNumber++);
        if (type == pkEnzymeKinetics) {
            sub->Selected = !hasStored && sub->Available && sub->Enabled && page == TPageIndex::Enzyme;
            sub->OnPrint = [this](TZEPPrinter* p, bool close, int target, TPrintObjSize& size, int32_t s) {
                return PrintEnzymeKineticChart(p, close, target, size, s);
            };
        } else {
            // Needs the kinetics kind in m_settings already, at the place of its own number. It
            // must therefore keep a lower number than the results kind.
            sub->Selected = !hasStored && m_settings[pkEnzymeKinetics]->GetSub(i)->Selected;
            sub->OnPrint = [this](TZEPPrinter* p, bool close, int target, TPrintObjSize&, int32_t s) {
                return PrintEnzymeKineticResults(p, close, target, s);
            };
        }
        kind.Enabled = kind.Enabled || sub->Enabled;
        kind.AddSub(std::move(sub));
    }
    if (type == pkEnzymeKinetics && form && kind.Available && noted >= 0)
        form->SetActiveEnzymeChart(noted);
}

// Other methods index m_settings by kind number, so the loop adds one entry per number in rising
// order, available or not. The two results kinds read the entries of their curve kinds, which must
// come earlier in that order.
void TKivoPrinter::BuildKinds(TProcessChain* chain, bool& hasCharts)
{
    m_settings.clear();
    hasCharts = false;
    IPrintMainForm* form = m_mainForm;
    // A stored list switches off the preselection by page, since ApplyPrintSettings then adds the
    // entries.
    const bool hasStored = chain && !chain->GetPrintSettings().Objects.empty();
    const std::optional<TPageIndex> page = form ? std::optional(form->ActivePage()) : std::nullopt;
    const bool hasStandards = chain && chain->FindStandardsProcesses(false, false, nullptr);
    int distinct = 0;
    TEnzymEquations first = EE_MICHAELIS;
    const bool hasEnzyme = chain && chain->GetEnzymKinEquationInfo(distinct, first);

    int keyNumber = 0;
    for (int type = 0; type < PrintObjKindCount; ++type) {
        auto kind = std::make_unique<TPrintObjSetting>(type, QString::fromLatin1(ViewNames[size_t(type)]), true, true,
            false, type >= pkSignalCurves && type <= pkEnzymeKinetics);
        kind->Key = QStringLiteral("Add%1").arg(keyNumber++);
        kind->OnPrint = RoutineOf(type);
        kind->MaxCount = type == pkComment                                            ? 30
            : type == pkProtocol || type == pkCfrPart11 || type == pkHiddenParameters ? 1
                                                                                      : 3;
        switch (type) {
        case pkHiddenParameters:
            kind->Available = form && form->HiddenParametersPageShown();
            break;
        case pkSignalCurves:
            kind->Available = form && form->RunIsKinetic();
            break;
        case pkSpectrumCurves:
            kind->Available = form && form->RunHasSpectra();
            break;
        case pkStandardCurves:
        case pkStandardFitResults:
            kind->Available = hasStandards;
            break;
        case pkEnzymeKinetics:
        case pkEnzymeKineticResults:
            kind->Available = hasEnzyme;
            break;
        default:
            break;
        }
        // Empty charts are filled before they are asked for series.
        if (form && type >= pkSignalCurves && type <= pkStandardCurves) {
            IPrintableChart* chart = type == pkSignalCurves ? form->SignalChart()
                : type == pkSpectrumCurves                  ? form->SpectrumChart()
                                                            : form->StandardsChart();
            // A chart that already has curves is left alone, and an unavailable kind is not
            // filled. Enabled below still tells what the chart holds in either case.
            if (kind->Available && !ChartHasSeries(chart)) {
                if (type == pkSignalCurves)
                    form->ShowSignalCurves();
                else if (type == pkSpectrumCurves)
                    form->ShowSpectrumCurves();
                else
                    form->ShowStandardCurves();
            }
            kind->Enabled = ChartHasSeries(chart);
        } else if (type == pkStandardFitResults) {
            // Reads the chart that the round for the standard curves has filled before, so no fill
            // is needed here.
            kind->Enabled = form && ChartHasSeries(form->StandardsChart());
        } else if (type == pkTableView) {
            // Without a shown data row the table has no column to print.
            kind->Enabled = form && form->VisibleDataRows() > 0;
        }
        // Fit results follow the choice made for the standard curves. The enzyme kinetics kind is
        // passed over because its equations carry the selection, and kinds without a page stay
        // unselected.
        if (type == pkStandardFitResults)
            kind->Selected = !hasStored && m_settings[pkStandardCurves]->Selected;
        else if (PreselectPage[size_t(type)] && type != pkEnzymeKinetics)
            kind->Selected = !hasStored && kind->Available && kind->Enabled && page == PreselectPage[size_t(type)];

        if (type == pkEnzymeKinetics || type == pkEnzymeKineticResults)
            AddEnzymeSubKinds(*kind, chain, hasStored, page, keyNumber);
        // Availability is enough here: a chart kind that still has no curves counts as well.
        if (type >= pkSignalCurves && type <= pkEnzymeKinetics)
            hasCharts = hasCharts || kind->Available;
        m_settings.push_back(std::move(kind));
    }
}

// Returns without a dialog unless there is a main window and a ready chain. The order of the steps
// matters: the chain and the kinds come first, then the tables, then the dialog, which gets
// pointers to all of them.
void TKivoPrinter::Execute()
{
    if (!m_mainForm)
        return;
    IEngineProcessManager* manager = GetEngineProcessManager();
    TProcessChain* chain = manager ? manager->GetChain(-1) : nullptr;
    if (!IsChainReady(chain))
        return;
    m_chain = chain;
    bool hasCharts = false;
    BuildKinds(chain, hasCharts);
    // The fixed flag is set when a stored text was read but gave no table; no default is made
    // then. A table that is already there is kept from one run to the next.
    if (!m_header && !m_headerFixed)
        m_header = CreateDefaultHeader();
    if (!m_footer && !m_footerFixed)
        m_footer = CreateDefaultFooter();
    // The defaults have been made by now if they were due. From here on a missing table counts as
    // a decision, and SaveHeaderFooter stores it as such.
    m_headerDefaultsPending = m_footerDefaultsPending = false;
    PrintGeneratorFlags().NextToFitResult = false;

    std::unique_ptr<IKivoPrintDialog> dialog;
    if (const TPrintDialogFactory& factory = Gui().PrintDialog) {
        TPrintDialogArgs args;
        args.Kinds = &m_settings;
        args.HasCharts = hasCharts;
        args.OfferRowTables = m_mainForm->PlateDisplayMode() == 0 && m_mainForm->VisibleDataRows() > 1;
        args.OnGetText = PlaceholderCallback();
        args.Header = m_header.get();
        args.Footer = m_footer.get();
        args.DefaultTables = [this](bool footer) { return footer ? CreateDefaultFooter() : CreateDefaultHeader(); };
        dialog = factory(args);
    }
    // Without a dialog factory, or when it gives none, nothing can be chosen; the kinds and the
    // chain are released as at the normal end.
    if (!dialog) {
        FreeKinds();
        m_chain = nullptr;
        return;
    }
    ApplyPrintSettings(*dialog);
    // Without a stored list the dialog chose its entries by itself: printed as chosen, they are no composition.
    const bool listStored = !chain->GetPrintSettings().Objects.empty();
    const TPrintSettings opened = DialogPrintSettings(*dialog);
    // Must be paired with the release after the dialog, and the relayout there catches up on what
    // was held back meanwhile.
    m_mainForm->SetProtocolLayoutSuspended(true);
    TPageSetup& setup = PageSetup();
    // A stored destination that the list no longer holds (printers removed since) leaves the current one.
    if (setup.SelectedPrinterIdx >= 0 && setup.SelectedPrinterIdx < dialog->DestinationCount())
        dialog->SetDestination(setup.SelectedPrinterIdx);
    dialog->SetFolders(setup.LastUsedHTMLPrintingPath, setup.LastUsedPDFPrintingPath);
    dialog->SetDefaultFileName(ParameterText(chain, SP_TestName));

    // The print routines are meant to run from inside this call. They read m_chain and the chart
    // cache, so neither may be released before it returns.
    dialog->ShowModal();

    // Printer and folders are kept however the dialog was closed. They must be read before the
    // dialog is destroyed.
    setup.SelectedPrinterIdx = dialog->Destination();
    setup.LastUsedHTMLPrintingPath = dialog->HTMLFolder();
    setup.LastUsedPDFPrintingPath = dialog->PDFFolder();
    m_mainForm->SetProtocolLayoutSuspended(false);
    m_mainForm->RelayoutProtocol();
    // The dialog was lent the tables as plain pointers. A different pointer means it now holds its
    // own table, or none, and the ownership moves here; an equal one means the lent table stays.
    if (dialog->Header() != m_header.get())
        m_header = dialog->TakeHeader();
    if (dialog->Footer() != m_footer.get())
        m_footer = dialog->TakeFooter();
    // If the run had no list and the dialog was left as it opened, nothing is stored, and the next
    // dialog preselects by page again. A run that had a list gets the dialog's current one,
    // without the entries ApplyPrintSettings skipped.
    if (listStored || DialogPrintSettings(*dialog) != opened)
        StorePrintSettings(*dialog);
    ClearChartCache();
    // The entries point to the kinds, so the dialog is destroyed before FreeKinds.
    dialog.reset();
    FreeKinds();
    m_chain = nullptr;
}

void TKivoPrinter::ApplyPrintSettings(IKivoPrintDialog& dialog)
{
    if (!IsChainReady(m_chain) || m_settings.empty())
        return;
    // A copy, so nothing the dialog does while it is being filled can change the list under the
    // loop.
    const TPrintSettings stored = m_chain->GetPrintSettings();
    dialog.SetLandscape(stored.Orientation == 1, false);
    dialog.SetFitCharts(stored.FitCharts);
    dialog.SetRowTables(stored.MVSeparated);
    GetPrinterDevice()->SetLandscape(stored.Orientation == 1);
    for (const TPrintSetting& object : stored.Objects) {
        if (object.ObjType == -1) {
            dialog.AddPageBreak();
            continue;
        }
        // The number indexes m_settings, so one outside the known kinds is skipped. The page
        // break's -1 has been dealt with above and does not get here.
        if (object.ObjType < 0 || object.ObjType >= PrintObjKindCount)
            continue;
        TPrintObjSetting* kind = m_settings[size_t(object.ObjType)].get();
        // For an enzyme kind, sub number 1 leads to its second equation. With -1, or for a kind
        // without sub-kinds, the range test fails and the kind itself is used.
        if (object.SubObjNr >= 0 && object.SubObjNr < kind->SubCount())
            kind = kind->GetSub(object.SubObjNr);
        // Checked after the step down to the equation, so one equation without curves is left out
        // while the others are restored.
        if (!kind->Available || !kind->Enabled)
            continue;
        // A comment entry gets a settings object even if none was stored; other kinds get null.
        // Both objects pointed to are local, so the dialog must not keep the pointer after
        // AddPrintObject returns.
        const TCommentSettings empty;
        const TCommentSettings* comment
            = object.ObjType == pkComment ? (object.HasComment ? &object.Comment : &empty) : nullptr;
        if (object.HasSize)
            dialog.AddPrintObject(
                kind, object.PrevName, object.SubObjNr, object.Left, object.Top, object.Width, object.Height, comment);
        else
            dialog.AddPrintObject(kind, object.PrevName, object.SubObjNr, -1, -1, -1, -1, comment);
    }
}

void TKivoPrinter::StorePrintSettings(IKivoPrintDialog& dialog)
{
    // Works on m_chain, so Execute has to call this before it lets go of the chain.
    if (!IsChainReady(m_chain))
        return;
    m_chain->PrintSettings() = DialogPrintSettings(dialog);
}

// ---- placeholders, default tables and their stored form

THFGetTextEvent TKivoPrinter::PlaceholderCallback() const
{
    // The tables hold this function with a plain pointer to the generator and must not resolve
    // texts after it is gone. Values are looked up at each call, not when the table is made, so
    // one table serves different pages and runs.
    return [this](int32_t pageNo, int32_t noPages, const QString& title, const QString& text, QString& result) {
        ResolvePlaceholders(pageNo, noPages, title, text, result);
    };
}

// Copies the text and replaces what stands between two # marks. "Page: #PageNo# of #NoPages#" on
// page 2 of 5 gives "Page: 2 of 5". An unknown name gives nothing, and so do two marks in a row.
// Text after a mark that is not closed is dropped, because a token reaches the result only at its
// closing mark.
void TKivoPrinter::ResolvePlaceholders(
    int32_t pageNo, int32_t noPages, const QString& title, const QString& text, QString& result) const
{
    result.clear();
    QString token;
    bool open = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('#')) {
            if (!open) {
                token = QStringLiteral("#");
                open = true;
            } else {
                token += c;
                result += PlaceholderValue(token, pageNo, noPages, title);
                open = false;
            }
        } else if (open) {
            token += c;
        } else {
            result += c;
        }
    }
}

QString TKivoPrinter::PlaceholderValue(
    const QString& token, int32_t pageNo, int32_t noPages, const QString& title) const
{
    // Stays -1 for an unknown token, which then ends in the default branch with an empty text.
    int index = -1;
    for (const TTextField& field : TextFields)
        if (token == QLatin1String(field.Placeholder))
            index = field.Index;
    // Inside Execute the chain is m_chain. Outside it, m_chainOutsideRun may supply one, which
    // counts only if it is ready; otherwise the fields act as if there were no run.
    const TProcessChain* chain = m_chain;
    if (!chain && m_chainOutsideRun) {
        TProcessChain* current = m_chainOutsideRun();
        chain = IsChainReady(current) ? current : nullptr;
    }
    const QString noRun = QString::fromLatin1(NoTestRunText);
    // The cases are the Index values of TextFields. Without a run, the reader type, serial number,
    // run number and run name show NoTestRunText, while the IDs, date, time and the manipulated
    // mark stay empty.
    switch (index) {
    case 0:
        return QString::number(pageNo);
    case 1:
        return QString::number(noPages);
    case 2:
        return title;
    case 3:
        return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    case 4:
        return QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
    case 5:
        return ReaderDisplayName;
    case 6:
        return chain ? ParameterText(chain, SP_Reader) : noRun;
    case 7:
        return chain ? ParameterText(chain, SP_SerialNum) : noRun;
    case 8:
    case 9: {
        const IUserManager* users = GetUserManager();
        const TUser* user = users ? users->GetUser() : nullptr;
        if (!user)
            return {};
        if (index == 8)
            return user->Name;
        QString path = user->DataPath;
        if (!path.endsWith(QLatin1Char('\\')))
            path += QLatin1Char('\\');
        return path;
    }
    case 10:
        return chain ? QString::number(chain->GetRawDataTestRunID()) : noRun;
    case 11:
        return chain ? ParameterText(chain, SP_TestName) : noRun;
    case 12:
    case 13:
    case 14:
        // Indexes 12 to 14 become the 0-based ID numbers 0 to 2, so #ID1# asks for number 0.
        return chain ? chain->FormatIDNumbers(index - 12) : QString();
    case 15:
        return ParameterText(chain, SP_Date);
    case 16:
        return ParameterText(chain, SP_Time);
    case 17: {
        const int type = ProgramState().CurrentMeasType;
        // Taken from the program state, not from the chain. MESSID_UNDEF itself still has a name
        // in the table, hence the <= in the range test.
        return type >= 0 && type <= MESSID_UNDEF ? QString::fromLatin1(MessTypeNames[type]) : QString();
    }
    case 18:
        return TestRunSigned ? QStringLiteral("signed") : QString();
    case 19:
        // Only "X" or "x" marks the run. The empty text of a missing chain does not match, so no
        // check for null is needed.
        return ParameterText(chain, SP_ModifState).compare(QLatin1String("X"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("manipulated")
            : QString();
    case 20:
        return QStringLiteral("KIVO");
    case 21:
        return ProgramVersionText();
    case 22:
        return QStringLiteral("ZEP NORIMAT");
    default:
        return {};
    }
}

// The texts are stored with their placeholders and resolved later through the callback, so this
// can be called before a test run is there.
std::unique_ptr<THeaderFooterTable> TKivoPrinter::CreateDefaultHeader() const
{
    auto table = std::make_unique<THeaderFooterTable>(PlaceholderCallback());
    THeaderFooterTableRow* row = table->AddRow();
    TextCol(row->FirstCol)->Text = QStringLiteral("Test Name: #TrName#");
    TextCol(row->FirstCol)->Font.Bold = true;
    TextCol(row->SecondCol)->Text = QStringLiteral("#IsSigned# #IsManipulated#");
    TextCol(row->SecondCol)->Font.Italic = true;
    TextCol(row->ThirdCol)->Text = QStringLiteral("Date: #TRDate#  Time: #TRTime#");
    // The pointer moves on to the new row, so each row has to be filled before the next one is
    // added.
    row = table->AddRow();
    TextCol(row->FirstCol)->Text = QStringLiteral("#ID1# #ID2# #ID3#");
    row = table->AddRow();
    TextCol(row->FirstCol)->Text = QStringLiteral("#TRMethod#");
    TextCol(row->SecondCol)->Text = QStringLiteral("#PageTitle#");
    TextCol(row->SecondCol)->Font.Bold = true;
    TextCol(row->SecondCol)->Font.PointSize = 10;
    table->TopLine = table->LeftLine = table->RightLine = table->BottomLine = SolidPen(2);
    return table;
}

std::unique_ptr<THeaderFooterTable> TKivoPrinter::CreateDefaultFooter() const
{
    auto table = std::make_unique<THeaderFooterTable>(PlaceholderCallback());
    THeaderFooterTableRow* row = table->AddRow();
    TextCol(row->FirstCol)->Text = QStringLiteral("Reader: #Reader# User: #User# (#User path#)");
    row = table->AddRow();
    TextCol(row->FirstCol)->Text
        = QStringLiteral("#Company# #ApplicationName# #Version#  Test run: #TrNo#  (#TrName#)   printing date: #Date#");
    TextCol(row->ThirdCol)->Text = QStringLiteral("Page: #PageNo# of #NoPages#");
    row = table->AddRow();
    auto logo = std::make_unique<THeaderFooterBmpCol>();
    // Without a main window or a logo the column stays without a picture, but the third row is
    // there all the same.
    if (m_mainForm) {
        const QImage picture = m_mainForm->Logo();
        if (!picture.isNull())
            logo->SetBitmap(picture, 300);
    }
    row->SetSecondCol(std::move(logo));
    table->TopLine = SolidPen(1);
    return table;
}

// Empty text means nothing was stored: the present table stays, and a default is due only if there
// is none. Text with a readable table replaces the present one. Any other text leaves no table and
// keeps Execute from making a default.
void TKivoPrinter::LoadHeaderFooter(bool isHeader, const QString& xmlText)
{
    bool& fixed = isHeader ? m_headerFixed : m_footerFixed;
    std::unique_ptr<THeaderFooterTable>& table = isHeader ? m_header : m_footer;
    bool& pending = isHeader ? m_headerDefaultsPending : m_footerDefaultsPending;
    if (xmlText.isEmpty()) {
        fixed = false;
        pending = !table;
        return;
    }
    // Set before parsing and taken back only after success, so each early return below leaves the
    // same state: no table and no default.
    fixed = true;
    pending = false;
    table.reset();
    const QByteArray utf8 = xmlText.toUtf8();
    pugi::xml_document document;
    if (!ParseXml(document, utf8))
        return;
    const pugi::xml_node top = document.document_element();
    // The root's name must fit the side being loaded, so a stored footer is not taken for a
    // header.
    if (QString::fromUtf8(top.name()) != QLatin1String(isHeader ? "Header" : "Footer"))
        return;
    const pugi::xml_node element = top.child("HeaderFooterTable");
    if (!element)
        return;
    QString error;
    table = THeaderFooterTable::CreateFromXML(element, PlaceholderCallback(), &error);
    if (table) {
        fixed = false;
        return;
    }
    // A damaged stored table leaves the print without it, like unreadable text; the restore goes on.
    if (ILogManager* log = GetLogManager())
        log->LogError(error,
            isHeader ? QStringLiteral("Stored print header unreadable")
                     : QStringLiteral("Stored print footer unreadable"),
            QStringLiteral("TKivoPrinter"));
}

void TKivoPrinter::SaveHeaderFooter(bool isHeader, QString& xmlText) const
{
    const THeaderFooterTable* table = isHeader ? m_header.get() : m_footer.get();
    // An empty element would read back as "no table": only a table removed on purpose is stored so.
    if (!table && (isHeader ? m_headerDefaultsPending : m_footerDefaultsPending)) {
        // LoadHeaderFooter reads empty text as nothing stored, so the default becomes due again
        // after the next load.
        xmlText.clear();
        return;
    }
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    pugi::xml_node top = document.append_child(isHeader ? "Header" : "Footer");
    // Without a table only the bare root is written. On loading it has no HeaderFooterTable child,
    // which sets the fixed flag and keeps the print without this table.
    if (table)
        table->SaveToXML(top);
    std::ostringstream out;
    // The encoding has to stay UTF-8, because fromStdString reads its bytes as UTF-8.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    xmlText = QString::fromStdString(out.str());
}

// ---- print routines

int TKivoPrinter::PrintMicroplateView(TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size)
{
    if (!m_mainForm)
        return prNothingToPrint;
    const TCycleSelectorState cycles = m_mainForm->CycleSelector();
    TPlatePrintArgs args;
    args.Target = target;
    args.ClosePage = closePage;
    // A hidden selector, or one without a selection, gives 0, and a shown but disabled one gives
    // -1 whatever it holds. Shown, enabled and set to cycle 5, it gives 5.
    args.Cycle = !cycles.Visible ? 0 : !cycles.Enabled ? -1 : cycles.HasSelection ? cycles.CurrentCycle : 0;
    args.Tables = PlateTablesPerPlate(m_mainForm->PlateWells(), PrintOptions());
    args.DisplayMode = m_mainForm->PlateDisplayMode();
    args.WellScan = m_mainForm->WellScanDisplay();
    // Display mode 0 is also the condition under which Execute offers row tables, so an option
    // left on has no effect in the other modes.
    args.RowTables = PrintGeneratorFlags().RowTablesOption && args.DisplayMode == 0;
    // Display modes 1 and 3 print in black and white whatever the option says. They are also the
    // modes for which the legend's row colours are not switched on after printing.
    args.BlackWhite = PrintOptions().PrintBlackWhite || args.DisplayMode == 1 || args.DisplayMode == 3;
    const int result = m_mainForm->PrintPlateView(printer, args, size);
    if (args.DisplayMode != 1 && args.DisplayMode != 3)
        m_mainForm->SetPlateRowColorsInLegend(true);
    return result;
}

int TKivoPrinter::PrintTableView(TZEPPrinter* printer, bool closePage, int target)
{
    return m_mainForm ? m_mainForm->PrintTableView(printer, target, closePage) : int(prNothingToPrint);
}

int TKivoPrinter::PrintPanel(TZEPPrinter* printer, TPrintPanel panel, bool closePage, int target)
{
    if (!m_mainForm)
        return prNothingToPrint;
    const QString title = panel == ppProtocol ? QStringLiteral("Protocol Information")
        : panel == ppCfrPart11                ? QStringLiteral("21 CFR Part 11")
                                              : QStringLiteral("Hidden Parameters");
    return m_mainForm->PrintPanel(printer, panel, PrintOptions().PrintBlackWhite, target, title, closePage);
}

int TKivoPrinter::PrintSignalCurves(TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size)
{
    return m_mainForm ? PrintChart(m_mainForm->SignalChart(), pcSignal, printer, size, target, closePage)
                      : int(prNothingToPrint);
}

int TKivoPrinter::PrintSpectrumCurves(TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size)
{
    if (!m_mainForm)
        return prNothingToPrint;
    const int result = PrintChart(m_mainForm->SpectrumChart(), pcSpectrum, printer, size, target, closePage);
    // Runs after every attempt, also one that placed nothing, which is why the result is kept
    // first.
    m_mainForm->RedrawSpectrumBackground();
    return result;
}

int TKivoPrinter::PrintStandardCurves(TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size)
{
    return m_mainForm ? PrintChart(m_mainForm->StandardsChart(), pcStandards, printer, size, target, closePage)
                      : int(prNothingToPrint);
}

int TKivoPrinter::PrintEnzymeKineticChart(
    TZEPPrinter* printer, bool closePage, int target, TPrintObjSize& size, int sub)
{
    // The number indexes the equation charts, so the -1 of an entry without a sub-kind prints
    // nothing.
    if (!m_mainForm || sub < 0 || sub >= EnzymeEquationCount)
        return prNothingToPrint;
    return PrintChart(m_mainForm->EnzymeChart(sub), pcEnzyme, printer, size, target, closePage);
}

int TKivoPrinter::PrintStandardFitResults(TZEPPrinter* printer, bool closePage, int target)
{
    if (!m_mainForm || !IsChainReady(m_chain))
        return prNothingToPrint;
    std::vector<TEvaluationProcess*> processes;
    // Here the call collects the processes for the results window; BuildKinds passes null because
    // it only needs the answer.
    if (!m_chain->FindStandardsProcesses(false, false, &processes) || processes.empty())
        return prNothingToPrint;
    const int result
        = m_mainForm->PrintFitResults(printer, false, processes, QStringLiteral("Fit Results"), closePage, target);
    // Any other result is passed on at once. The refill below is tried a single time, so a window
    // that stays empty still ends in prNothingToPrint.
    if (result != prNothingToPrint)
        return result;
    // The results window lost its pages (closed when another run became current) while the chart kept its
    // curves: refilled with the chart, it prints them.
    m_mainForm->ShowStandardCurves();
    return m_mainForm->PrintFitResults(printer, false, processes, QStringLiteral("Fit Results"), closePage, target);
}

int TKivoPrinter::PrintEnzymeKineticResults(TZEPPrinter* printer, bool closePage, int target, int sub)
{
    if (!m_mainForm || !IsChainReady(m_chain) || sub < 0 || sub >= EnzymeEquationCount)
        return prNothingToPrint;
    std::vector<TEvaluationProcess*> processes;
    if (!m_chain->FindEnzymKinProcesses(TEnzymEquations(sub), &processes) || processes.empty())
        return prNothingToPrint;
    const int result
        = m_mainForm->PrintFitResults(printer, true, processes, QStringLiteral("Results"), closePage, target);
    if (result != prNothingToPrint)
        return result;
    // As for the standards: the window's pages come back with a refill of the equation's chart.
    const int shown = m_mainForm->ActiveEnzymeChart();
    // The order is the same as in AddEnzymeSubKinds: make the equation active, fill it, then go
    // back to the chart shown before. A negative number means there was none to go back to.
    m_mainForm->SetActiveEnzymeChart(sub);
    m_mainForm->ShowEnzymeKineticFits();
    if (shown >= 0)
        m_mainForm->SetActiveEnzymeChart(shown);
    return m_mainForm->PrintFitResults(printer, true, processes, QStringLiteral("Results"), closePage, target);
}

// Draws the chart into a picture, fits that into a page part and hands the part to the sink. Two
// results are kept per chart: the picture, valid for one size and scale, and its placed form,
// valid for one part width and placement. Resizing an entry thus replays the picture without
// asking the chart to draw again.
int TKivoPrinter::PrintChart(
    IPrintableChart* chart, TPrintChartKind kind, TZEPPrinter* printer, TPrintObjSize& size, int target, bool closePage)
{
    std::unique_ptr<IPrintPartSink> sink = MakeSink(printer);
    if (!chart || !sink)
        return prNothingToPrint;
    TPrintGeneratorFlags& flags = PrintGeneratorFlags();
    TCachedChart* cached = nullptr;
    // Clears the cache once for all charts and takes the flag back, so the charts printed after
    // this one can be found again.
    if (flags.ChartCacheStale) {
        ClearChartCache();
        flags.ChartCacheStale = false;
    } else {
        cached = CachedChart(chart);
    }
    // Target pixels per screen pixel: a 600 dpi target and a 96 dpi screen give 6.25. Without the
    // cast an integer division could cut this to 6.
    const double scale = sink->TargetPixelsPerInch(target) / double(ScreenPixelsPerInch());
    QSize chartSize;
    if (flags.FitChartsOption) {
        int width = 0, height = 0;
        sink->GetPrintableAreaSize(target, width, height);
        // Only the standards chart heeds NextToFitResult; for the other kinds the flag has no
        // effect on the size.
        chartSize = FitChartSize(width, height, kind == pcStandards && flags.NextToFitResult);
    } else {
        // Without fitting, the height follows the chart on the screen: a tenth of it, rounded, so
        // 433 asks for 43.
        chartSize = sink->PartSize(int(std::lround(chart->ScreenHeight() * 0.1)), target);
    }
    if (chartSize.isEmpty())
        return prNothingToPrint;
    // A picture drawn for another page (orientation, margins, target) would print at the wrong size.
    if (cached && (cached->Size != chartSize || cached->Scale != scale))
        cached = nullptr;
    if (!cached) {
        IPrintMainForm::TCrosshairTexts texts;
        if (m_mainForm)
            texts = m_mainForm->CrosshairTexts(kind);
        QString xText = texts.X;
        // With X text "1.2", caption "EC50" and value "3.4" the line reads "1.2 (EC50 3.4)". The
        // other chart kinds keep the plain X text.
        if (kind == pcStandards && texts.ECVisible)
            xText += QStringLiteral(" (") + texts.ECCaption + QLatin1Char(' ') + texts.ECValue + QLatin1Char(')');
        TCachedChart entry;
        entry.Chart = chart;
        entry.Size = chartSize;
        entry.Scale = scale;
        entry.Title = chart->CopyToPicture(entry.Picture, chartSize, xText, texts.Y, scale);
        CacheChartBitmap(entry);
        // Looked up again because the cache holds a copy of entry, and adding it may have moved
        // the other elements in memory.
        cached = CachedChart(chart);
    }
    const QSize partSize = sink->PartSize(-1, target);
    if (partSize.isEmpty())
        return prNothingToPrint;
    const TChartPlacement placement = PlaceChart(cached->Size, partSize.width(), size);
    // Rebuilds with the same geometry reuse the placed picture: replaying a picture into another one costs.
    TCachedChart* entry = cached;
    if (entry->PlacedPartWidth != partSize.width() || !(entry->Placement == placement)) {
        QPicture part;
        {
            // The painter has to finish before the picture is copied, hence the block of its own.
            QPainter painter(&part);
            // Shifted before scaling, so X counts in pixels of the part and is not scaled itself.
            // A picture 2000 wide placed at a width of 1000 is then drawn at 0.5; width and height
            // have separate factors.
            painter.translate(placement.X, 0);
            if (cached->Size.width() > 0 && cached->Size.height() > 0)
                painter.scale(
                    double(placement.Width) / cached->Size.width(), double(placement.Height) / cached->Size.height());
            painter.drawPicture(0, 0, cached->Picture);
        }
        entry->Placed = part;
        entry->PlacedPartWidth = partSize.width();
        entry->Placement = placement;
    }
    const int result = sink->AddPicture(
        entry->Placed, partSize, cached->Title, placement.Height, closePage, scale, size.PartTop, size.PageIndex);
    // What a preview shows its frame from (previews are laid out for the printout's target too).
    if (result == prPlaced)
        RecordChartPreviewSize(placement, partSize.width(), size);
    return result;
}

// Keeps one entry per chart. A known chart's entry is overwritten as a whole, its placed picture
// included, and pointers to it stay valid. A new chart is appended, which can invalidate pointers
// into the cache.
void TKivoPrinter::CacheChartBitmap(const TCachedChart& entry)
{
    if (!entry.Chart)
        return;
    for (TCachedChart& cached : m_chartCache)
        if (cached.Chart == entry.Chart) {
            cached = entry;
            return;
        }
    m_chartCache.push_back(entry);
}

const TCachedChart* TKivoPrinter::GetCachedChartBitmap(const IPrintableChart* chart) const
{
    // The cast only lets both versions share one search, which changes nothing. The pointer holds
    // until the cache grows or is cleared.
    return const_cast<TKivoPrinter*>(this)->CachedChart(chart);
}

TCachedChart* TKivoPrinter::CachedChart(const IPrintableChart* chart)
{
    if (!chart)
        return nullptr;
    for (TCachedChart& cached : m_chartCache)
        if (cached.Chart == chart)
            return &cached;
    return nullptr;
}

// LayoutComment breaks the text into lines and calls back: DrawLine for a line, HandOver for a
// finished part. Both functions share part and painter by reference, so they may be used only
// during this call. The first part is made up front because its size sets the limits of the
// layout. A text of blanks alone prints nothing.
int TPrintCommentObj::PrintComment(TZEPPrinter* printer, bool closePage, int target) const
{
    const TPrintCommentObj& comment = *this;
    if (comment.Text.trimmed().isEmpty())
        return prNothingToPrint;
    std::unique_ptr<IPrintPartSink> sink = MakeSink(printer);
    if (!sink)
        return prNothingToPrint;
    const double scale = sink->TargetPixelsPerInch(target) / double(ScreenPixelsPerInch());
    QImage part = sink->NewPart(-1, target);
    if (part.isNull())
        return prNothingToPrint;
    TFontRec fontRec = comment.Font;
    // The options' comment font has size 0 until the settings give one: it prints at the default size, as the
    // comment window shows it, not one pixel high.
    if (fontRec.PointSize <= 0)
        fontRec.PointSize = QFont().pointSizeF() > 0 ? QFont().pointSizeF() : TFontRec().PointSize;
    const QFont font = FontAt(fontRec, sink->TargetPixelsPerInch(target));
    // Measured against the part's image, so lines are broken by the widths they are painted with.
    const QFontMetrics metrics(font, &part);
    // Noted as numbers, since HandOver gives the image away while later lines still need its
    // width.
    const int partWidth = part.width();
    const int partHeight = part.height();
    std::unique_ptr<QPainter> painter;
    TCommentPartSink parts;
    parts.DrawLine = [&](const QString& line, int y) {
        // A following part is made only when a line needs it, so handing over the last one leaves
        // no empty part behind.
        if (part.isNull())
            part = sink->NewPart(-1, target);
        if (!painter) {
            painter = std::make_unique<QPainter>(&part);
            painter->setFont(font);
            painter->setPen(DrawColor(int32_t(comment.Font.Color)));
        }
        const int x = AlignedLineX(comment.Alignment, partWidth, metrics.horizontalAdvance(line));
        // The layout gives the top of the line, but drawText wants the baseline: y 40 with an
        // ascent of 12 draws at 52.
        painter->drawText(x, y + metrics.ascent(), line);
    };
    parts.HandOver = [&](int usedHeight, bool close) {
        // The painter must end before its image is moved away; the next DrawLine makes a new one
        // and sets font and pen again.
        painter.reset();
        int position = 0, page = 0;
        const int result = sink->AddPart(std::move(part), QString(), usedHeight, close, scale, position, page);
        // Set to null on purpose instead of counting on what the move leaves, because DrawLine
        // tests for null to know that it needs a new part.
        part = QImage();
        return result;
    };
    const TTextMeasure measure = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    // Lines are broken 10 pixels short of the part's width, so a part of 2000 leaves 1990 for
    // text, while alignment uses the full width.
    return LayoutComment(comment.Text, measure, partWidth - 10, metrics.height(), partHeight, closePage, parts);
}

} // namespace kivo
