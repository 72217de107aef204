/*
 * Keeps one current well layout and moves it between the open test run's plate, the run's settings
 * document, the store of saved layouts and the editor. ApplyUserLayout binds a run and takes its
 * stored, assigned or original layout, and ApplyLayoutToChain writes the current layout onto the
 * plate and recalculates what depends on it. Editing works on the current layout itself:
 * ShowChangeLayoutDialog sets a copy aside, confirming applies or saves the edited state, and
 * cancelling puts the copy back. The bound chain is a plain pointer that may outlive its run, so
 * methods call ForgetClosedChain before they use it. Windows are reached through the hooks in
 * Gui().LayoutWindows, which are tested before each call because they may be unset.
 */
#include "settings/layouts/LayoutManager.h"

#include "core/DALInterface.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/NameRules.h"
#include "core/PlateGeometry.h"
#include "core/XMLDocument.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/LogInterface.h"
#include "core/users/UserManager.h"
#include "data/ExpImpManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRun.h"
#include "data/testruns/ViewNames.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/RawDataProcess.h"
#include "platform/AtomicFile.h"
#include "settings/ExchangeDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

const QString kLayoutFileType = QStringLiteral("ZEP Norimat layout files");
const QString kLayoutFilter = QStringLiteral("ZEP Norimat layout files (*.KLF)|*.KLF");
const QString kLayoutExtension = QStringLiteral("KLF");
const QString kExchangeFolder = QStringLiteral("External");
// Import passes this as the root element of a layout document; SaveLayoutAs writes the same name
// as a literal, so the two must change together.
const QString kLayoutRoot = QStringLiteral("LayoutTemplate");

// The well state that marks a well outside the layout.
constexpr uint8_t NotInLayoutState = 1;

// A saved layout of 1536 wells takes about half a megabyte; anything far larger is no layout of ours.
constexpr qint64 MaxLayoutDocumentSize = 16 * 1024 * 1024;

// The SelectPlateSize hook returns an index into this list, so its order must match the choices
// offered there: index 0 gives 6 wells, index 4 gives 96.
constexpr int32_t PlateSizeChoices[] = {6, 12, 24, 48, 96, 384, 1536};

// " <c1> <c2>" for each character the lenient name check refuses, in ascending order; and what else keeps the name
// from naming a layout's file.
QString invalidSigns(const QString& name)
{
    // Each character is checked alone and listed once, so "a?b?" would list a refused question
    // mark a single time.
    QList<QChar> signs;
    for (QChar c : name)
        if (!IsValidNameText(QString(c), true, QChar(0), QChar(0)) && !signs.contains(c))
            signs.append(c);
    std::sort(signs.begin(), signs.end());
    QString text;
    for (QChar c : signs)
        text += QLatin1Char(' ') + c;
    // The reason is added only when no single character was refused and the name is not blank,
    // that is when the name as a whole is the problem. The carriage return puts it on its own line
    // of the message.
    const QString why = FileNameRefusal(name, QStringLiteral("xml"));
    if (!why.isEmpty() && signs.isEmpty() && !name.trimmed().isEmpty())
        text += QLatin1Char('\r') + why;
    return text;
}

bool validName(const QString& name)
{
    return FileNameRefusal(name, QStringLiteral("xml")).isEmpty();
}

void logLine(const QString& text)
{
    if (ILogManager* log = GetLogManager())
        log->LogInformation(text);
}

bool hasEnzymeKinetics(const TProcessChain& chain)
{
    // The call demands both outputs, but only its yes or no answer matters here.
    int distinct = 0;
    TEnzymEquations first = EE_MICHAELIS;
    return chain.GetEnzymKinEquationInfo(distinct, first);
}

} // namespace

// Root and Layout are handles into the tree that Document owns, so they are valid only while this
// object lives. An empty Layout means nothing is stored; Assigned tells a layout waiting to be
// taken over from one the run already uses.
struct TLayoutManager::TLayoutNodes {
    std::unique_ptr<TXMLDocument> Document;
    pugi::xml_node Root;
    pugi::xml_node Layout;
    bool Assigned = false;
};

// The instance is built at the first call and shared from then on; the manager itself comes from
// the factory passed to it.
TManagerInstance<TLayoutManager>& LayoutManagerInstance()
{
    static TManagerInstance<TLayoutManager> instance([] { return std::make_unique<TLayoutManager>(); });
    return instance;
}

TLayoutManager* GetLayoutManager()
{
    return LayoutManagerInstance().Get();
}

TLayoutManager::TLayoutManager()
    : m_rowModel(std::make_unique<TRows>())
{
    // The button face colour, as the grid's fixed columns.
    constexpr quint32 ButtonFace = 0xF0F0F0;
    const char* const captions[] = {"Concentrations", "Dilutions", "Sample IDs"};
    // The captions are set by index, which works because the model starts empty and the row added
    // in pass i is row i.
    for (int i = 0; i < 3; ++i) {
        m_rowModel->AddRow(ButtonFace, true);
        m_rowModel->SetCaption(i, QString::fromLatin1(captions[i]));
        m_rowModel->SetTitle(i, QString::fromLatin1(captions[i]));
    }
}

TLayoutManager::~TLayoutManager()
{
    // The order matters: the hooks and window calls are switched off first, because Clear would
    // otherwise call RefreshEditor and ReleaseEditor on windows while the manager is being
    // destroyed.
    m_hooks = {};
    // A manager that goes opens, refreshes or closes no window.
    const TScopedGuiMaker<TLayoutWindows> quiet {Gui().LayoutWindows, {}};
    Clear();
}

// Gives -1 without a chain; GetTestRunLayoutNodes takes a negative number as a run without stored
// settings.
int32_t TLayoutManager::TestRunNumber(TProcessChain* chain) const
{
    return chain ? chain->GetRawDataTestRunID() : -1;
}

// True means the action is refused and the user has already been told, so callers simply return.
// Without a user manager or a signed-in user nothing is refused.
bool TLayoutManager::RefusedForUser(const QString& action) const
{
    const IUserManager* users = GetUserManager();
    const TUser* user = users ? users->GetUser() : nullptr;
    if (!user || !user->IsExecuteOnly())
        return false;
    logLine(QStringLiteral("Layout: ") + action + QStringLiteral(" refused for an execute-only user"));
    Warn(QStringLiteral("You are not allowed to change layouts!"), QStringLiteral("Layout"));
    return true;
}

// A null chain is not refused, so callers may pass m_chain without testing it. As with
// RefusedForUser, the message has been shown when this returns true.
bool TLayoutManager::RefusedForSignedRun(TProcessChain* chain, const QString& action) const
{
    if (!chain || !chain->IsSigned())
        return false;
    logLine(QStringLiteral("Layout: ") + action + QStringLiteral(" refused for signed test run ")
        + QString::number(TestRunNumber(chain)));
    Warn(QStringLiteral("The test run is signed! Its layout cannot be changed."), QStringLiteral("Layout"));
    return true;
}

void TLayoutManager::ReleaseEditor()
{
    // The flag falls before the window is told. CloseEditDialog reads it afterwards to learn
    // whether a confirm went through. Calling this twice in a row is expected, as
    // AssignLayoutToTestRuns does after ApplyEditedLayout.
    m_editorOpen = false;
    if (Gui().LayoutWindows.ReleaseEditor)
        Gui().LayoutWindows.ReleaseEditor();
}

// ---------------------------------------------------------------------------------------------------------------
// The run's layout

bool TLayoutManager::ChainAlive() const
{
    // The chain is looked up by the ID noted when it was bound and only the pointers are compared,
    // so m_chain is not dereferenced while it may point to a closed run.
    IEngineProcessManager* engine = GetEngineProcessManager();
    // Without the process manager the bound chain is taken as it stands.
    return !m_chain || !engine || engine->GetChain(m_chainId) == m_chain;
}

// Must run before m_chain or m_current is used. For a closed run it drops the layout, the undo
// steps and the editor as well, so callers have to test both members again afterwards.
void TLayoutManager::ForgetClosedChain()
{
    if (!ChainAlive())
        Clear();
}

// ApplyLayoutToChain runs the first callback once it is sure to apply, and the second after the
// recalculation. An apply that ends early calls neither, so the two stay paired.
void TLayoutManager::SetCallbacks(std::function<void()> beforeApply, std::function<void()> afterApply)
{
    m_onBeforeApply = std::move(beforeApply);
    m_onAfterApply = std::move(afterApply);
}

void TLayoutManager::TakeChainLayout(TProcessChain* chain, const TSArray& plateIDs)
{
    // The new layout is in place before the refresh, because the editor reads the manager's
    // current layout again. The set-aside copy belonged to the replaced layout, and CancelEdit
    // must not bring it back.
    m_current = TLayoutContainer::CreateFromChain(chain, plateIDs);
    m_unedited.reset();
    if (Gui().LayoutWindows.RefreshEditor)
        Gui().LayoutWindows.RefreshEditor();
}

void TLayoutManager::Clear()
{
    // All members are emptied before the windows are told, so a refresh finds no layout instead of
    // the old one. m_chainId may keep its old value, since ChainAlive tests m_chain first.
    m_undo.clear();
    m_current.reset();
    m_unedited.reset();
    m_chain = nullptr;
    m_callerForm = nullptr;
    if (Gui().LayoutWindows.RefreshEditor)
        Gui().LayoutWindows.RefreshEditor();
    ReleaseEditor();
}

// Reads the layout from the settings document of the bound run. An assignment is marked either by
// the root being named "AssignLayout" or by a child of that name. An empty result covers a missing
// store, run number or document.
TLayoutManager::TLayoutNodes TLayoutManager::GetTestRunLayoutNodes(bool removeMarker) const
{
    TLayoutNodes nodes;
    IDALInterface* dal = GetDALInterface();
    const int32_t number = TestRunNumber(m_chain);
    if (!dal || number < 0)
        return nodes;
    nodes.Document
        = dal->GetXMLDocument(TestRunSettingsDocumentName(number), TestRunSettingsStoreName, DefaultSessionName, false);
    if (!nodes.Document)
        return nodes;
    nodes.Root = nodes.Document->DocumentElement();
    nodes.Layout = nodes.Root.child("Layout");
    if (std::strcmp(nodes.Root.name(), "AssignLayout") == 0)
        nodes.Assigned = true;
    else if (pugi::xml_node marker = nodes.Root.child("AssignLayout")) {
        nodes.Assigned = true;
        // Removing the marker and saving at once makes the assignment count a single time.
        // IsLayoutChanged passes false, so that merely asking does not alter the stored document.
        if (removeMarker) {
            nodes.Root.remove_child(marker);
            dal->SaveXMLDocument(nodes.Document.get(), TestRunSettingsStoreName);
        }
    }
    return nodes;
}

// Binds a run and chooses its layout: none stored gives the run's own, a stored one is loaded, and
// an assigned one is first checked against the measured wells and then applied and saved like an
// edit. The run already bound is left alone, which keeps its edits and undo steps.
void TLayoutManager::ApplyUserLayout(TProcessChain* chain, bool readStored)
{
    ForgetClosedChain();
    if (!chain || chain == m_chain)
        return;
    // The previous run is let go even when the new one is not ready; in that case no run is bound
    // afterwards.
    Clear();
    if (!chain->IsReady())
        return;
    // Pointer and ID are set together, as ChainAlive compares the one with what the engine returns
    // for the other.
    m_chain = chain;
    m_chainId = chain->GetChainID();
    TLayoutNodes nodes;
    if (readStored)
        nodes = GetTestRunLayoutNodes(true);
    TSArray ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(chain->GetIDText(i));
    if (!nodes.Layout) {
        TakeChainLayout(chain, ids);
        return;
    }
    double width = -1.0;
    TWellShapes shape = wsRound;
    const TParameterList* parameters = chain->GetParameters();
    parameters->GetDoubleValue(SP_WellWidth, 0, width);
    parameters->GetWellShapeValue(SP_WellShape, 0, shape);
    // An assigned layout that uses unmeasured wells is refused before it reaches the plate: the run keeps its own.
    // A stored layout whose names would not show as they are reaches it neither; it stays stored.
    const TPlate* plate = chain->PlateManager()->GetPlate(0);
    const QString names = TLayoutContainer::NameRefusal(nodes.Layout);
    // Only the display falls back to the original layout here; the document is not saved, so the
    // stored layout is still there at the next opening.
    if (!nodes.Assigned && !names.isEmpty()) {
        Warn(QStringLiteral("The layout stored with the test run can not be used!\r") + names
                + QStringLiteral("\rThe original layout is shown."),
            QStringLiteral("Load Layout"));
        TakeChainLayout(chain, ids);
        return;
    }
    // This container serves the check only. It is tested for null before its used wells are read,
    // and LoadLayoutFromNode builds the layout again once the check has passed.
    if (nodes.Assigned) {
        const std::unique_ptr<TLayoutContainer> assigned
            = TLayoutContainer::CreateFromXML(nodes.Layout, shape, width, plate->NumberOfWells());
        if (!assigned || !names.isEmpty() || !LayoutFitsPlate(*plate, UsedWellsText(*assigned))) {
            Warn(names.isEmpty() ? QStringLiteral("The assigned layout is not totaly part of the measured wells!\r"
                                                  "Resetting to the original layout!")
                                 : QStringLiteral("The assigned layout can not be used!\r") + names
                        + QStringLiteral("\rResetting to the original layout!"),
                QStringLiteral("Load Layout"));
            // The refused layout is taken out of the stored document. The next opening then finds
            // no layout node and goes straight to the run's own, without warning again.
            nodes.Root.remove_child(nodes.Layout);
            if (IDALInterface* dal = GetDALInterface())
                dal->SaveXMLDocument(nodes.Document.get(), TestRunSettingsStoreName);
            TakeChainLayout(chain, ids);
            return;
        }
    }
    LoadLayoutFromNode(nodes.Layout, shape, width, false);
    if (nodes.Assigned && m_current) {
        if (IBusinessLayer* business = GetBusinessLayer())
            business->WriteAuditTrail(QStringLiteral("User defined layout assigned!"), TestRunNumber(chain), chain);
        chain->SetUserLayout(true);
        // The null sender marks a call by the program: the comparison with the unedited layout and
        // the user and signature checks are skipped. As m_chain is set, this applies to the open
        // run and saves its settings.
        AssignLayoutToTestRuns(nullptr);
    }
    chain->SetUserLayout(true);
}

// Makes the node's layout the current one and applies it to the bound run. With changed set it
// counts as a content edit and forces the recalculation block; without it only spectra or path
// length differences lead there.
void TLayoutManager::LoadLayoutFromNode(pugi::xml_node node, int32_t wellShape, double wellWidth, bool changed)
{
    ForgetClosedChain();
    // The size comes from the layout being replaced, else from the run's plate, else it is 96.
    // After ApplyUserLayout, which clears the current layout first, it is the plate's size.
    int32_t plateSize = 96;
    if (m_current)
        plateSize = m_current->PlateSize;
    else if (m_chain && m_chain->IsReady())
        plateSize = m_chain->PlateManager()->GetPlate(0)->NumberOfWells();
    m_current = TLayoutContainer::CreateFromXML(node, wellShape, wellWidth, plateSize);
    m_current->PlateSize = plateSize;
    if (Gui().LayoutWindows.RefreshEditor)
        Gui().LayoutWindows.RefreshEditor();
    // Set after the load, which made a new container, and before the apply, which reads the flag
    // to decide on recalculating the raw data.
    if (changed)
        m_current->ContentChanged = true;
    ApplyLayoutToChain(changed);
}

// Being const it cannot forget a closed chain, so it tests for one itself before asking it.
bool TLayoutManager::IsUserLayout() const
{
    return m_chain && ChainAlive() && m_chain->IsUserLayout();
}

bool TLayoutManager::IsLayoutChanged()
{
    ForgetClosedChain();
    if (!m_chain || !m_current)
        return false;
    const TLayoutNodes nodes = GetTestRunLayoutNodes(false);
    // With nothing stored, a user layout on the run is by itself unsaved work.
    if (!nodes.Layout)
        return m_chain->IsUserLayout();
    // The stored layout is built with the current one's shape, width and plate size, so that these
    // do not show up as differences in the comparison.
    const auto stored = TLayoutContainer::CreateFromXML(
        nodes.Layout, m_current->SquareWells ? wsSquare : wsRound, m_current->WellWidth, m_current->PlateSize);
    return !LayoutsEqual(stored.get(), m_current.get());
}

// Writes the current layout below the node. Without force this happens only for a run with a user
// layout; SaveLayoutAs forces it because a saved layout needs no run. With history, the change
// flags become audit entries for the bound run; they are read here, not cleared.
void TLayoutManager::SaveLayoutToNode(pugi::xml_node node, bool history, bool allWells, bool force)
{
    ForgetClosedChain();
    if (!m_current || !node)
        return;
    if (!force && !(m_chain && m_chain->IsUserLayout()))
        return;
    m_current->WriteToXML(node, allWells);
    if (!history || !m_chain)
        return;
    const int32_t number = TestRunNumber(m_chain);
    IBusinessLayer* business = GetBusinessLayer();
    // The position counts: the loop below knows the plate IDs by index 5, so an entry added before
    // them must move that index too.
    const struct {
        bool set;
        const char* entry;
    } entries[] = {
        {m_current->ContentChanged, "Layout content changed!"},
        {m_current->ConcentrationsChanged, "Standard concentration values changed!"},
        {m_current->ConcUnitChanged, "Concentration unit changed!"},
        {m_current->DilutionsChanged, "Dilution factors changed!"},
        {m_current->SampleIDsChanged, "Sample IDs changed!"},
        {m_current->PlateIDsChanged, "Plate IDs changed!"},
        {m_current->PLCChanged, "Path Length Correction changed!"},
    };
    bool written = false;
    bool otherThanIDs = false;
    for (const auto& entry : entries) {
        if (!entry.set)
            continue;
        if (business)
            business->WriteAuditTrail(QString::fromLatin1(entry.entry), number, m_chain);
        written = true;
        // Only changed plate IDs reload the test run list. Each other change sets otherThanIDs,
        // which decides the flag written at the end.
        if (&entry == &entries[5]) {
            if (m_hooks.ReloadTestRunList)
                m_hooks.ReloadTestRunList();
        } else
            otherThanIDs = true;
    }
    // "m" marks a change of the plate IDs alone.
    if (written && business)
        business->WriteModifiedFlag(!otherThanIDs, number);
}

// The old layout goes before the new one is copied in, so layoutNode must not be that same child.
// An empty layoutNode just removes the stored layout.
void TLayoutManager::ReplaceLayoutNode(pugi::xml_node node, pugi::xml_node layoutNode)
{
    if (!node)
        return;
    node.remove_child("Layout");
    if (layoutNode)
        node.append_copy(layoutNode);
}

// ---------------------------------------------------------------------------------------------------------------
// Applying

void TLayoutManager::CloseFinishedProcesses(TProcessChain& chain)
{
    const int32_t rawId = chain.GetRawDataProcessID();
    // Counting down keeps the indexes still to be visited in place when a process is closed. The
    // raw data process is kept even without data, because the others build on it.
    for (int i = chain.GetProcessCount() - 1; i >= 0; --i) {
        TEvaluationProcess* process = chain.GetProcessByIndex(i);
        if (process && process->GetID() != rawId && process->GetDataCount() == 0)
            chain.CloseProcess(process->GetID());
    }
    chain.UpdateAllValueLimits();
}

// Rebuilds groups and contents of the run's first plate from the current layout, then recalculates
// as far as needed. Force opens the recalculation block even if neither spectra nor path length
// correction changed. Without a layout or a ready chain nothing happens.
void TLayoutManager::ApplyLayoutToChain(bool force, TProcessChain* chain)
{
    ForgetClosedChain();
    if (!chain)
        chain = m_chain;
    if (!m_current || !chain || !chain->IsReady())
        return;
    // An edit that ended where it began leaves the plate alone, and with it the groups and
    // results, and neither callback runs.
    if (LayoutsEqual(m_unedited.get(), m_current.get()))
        return;
    if (m_onBeforeApply)
        m_onBeforeApply();
    TLayoutContainer& layout = *m_current;
    chain->SetUserLayout(true);
    for (size_t i = 0; i < layout.PlateIDs.size() && i < 3; ++i)
        chain->SetIDText(int(i), layout.PlateIDs[i]);

    TPlate* plate = chain->PlateManager()->GetPlate(0);
    // Wells that an earlier apply marked as outside the layout get their state back. This must
    // come before ClearGroups: afterwards the detached wells would pass the same test and lose
    // their states too.
    for (TWell* well : plate->Wells())
        if (!well->Content() || well->Content()->ContentId() == CONTID_UNDEF)
            well->SetState(0);
    // Freeing the groups detaches every well at once; taking wells off one by one rebuilds the lists' indexes.
    plate->ClearGroups();

    // Contents are kept per trimmed group name, so names that read alike never share one.
    for (const auto& entry : layout.Wells) {
        // The layout counts rows and columns from 0, the plate from 1: entry 0, 0 is the well at
        // 1, 1. Entries without a well on the plate or without content are passed over.
        TWell* well = plate->GetWellAt(entry->Row + 1, entry->Column + 1);
        if (!well || entry->ContentID == CONTID_UNDEF)
            continue;
        QString groupName = entry->Group.trimmed();
        // An entry without a group joins "A", so each content has a group to live in.
        if (groupName.isEmpty())
            groupName = QStringLiteral("A");
        TGroup* group = plate->FindGroup(groupName);
        if (!group)
            group = plate->AddGroup(std::make_unique<TGroup>(groupName, plate));
        // Wells of one group with the same content name share one content, and the first of them
        // sets its concentration and dilution factor; later values under that name are not read.
        TContent* content = group->FindContent(entry->ContentName);
        if (!content) {
            // The test relies on the order of the content IDs from standard to positive control.
            // Contents outside that range get NaN, that is no concentration instead of zero.
            const bool known = entry->ContentID >= CONTID_STANDARD && entry->ContentID <= CONTID_POSCONTROL;
            content = group->AddContent(std::make_unique<TContent>(entry->ContentName,
                known ? entry->Concentration : std::nan(""), layout.ConcUnit, entry->DilutionFactor));
        }
        if (!content)
            continue;
        content->AddWell(well);
        well->SetSampleId(entry->SampleID);
        well->SetGroup(group);
    }
    // Marks the wells that got no content in the loop above; the next apply lifts the mark again
    // before it rebuilds the groups.
    for (TWell* well : plate->Wells())
        if (!well->Content() || well->Content()->ContentId() == CONTID_UNDEF)
            well->SetState(NotInLayoutState);

    TParameterList* parameters = chain->GetParameters();
    // Null if the chain's raw data process is of another type or missing; correction, spectra and
    // raw data recalculation are then left out.
    auto* raw = dynamic_cast<TRawDataProcess*>(chain->GetRawDataProcess());
    bool correctionChanged = false;
    if (raw) {
        double storedVolume = 0;
        parameters->GetDoubleValue(SP_ABSPLCVol, 0, storedVolume);
        // The volume counts only while the correction is on. With it on in both, 200 stored and
        // 250 in the layout is a change; with it off in both, the same difference is ignored.
        if (raw->PLCApplied() != layout.PLCUsed || (layout.PLCUsed && storedVolume != layout.PLCVolume)) {
            raw->SetPathLengthCorrection(layout.PLCUsed, false, layout.PLCFactor);
            parameters->SetPathLengthCorrection(layout.PLCUsed, layout.PLCVolume, layout.PLCFactor);
            correctionChanged = true;
        }
    }
    parameters->SetConcUnit(layout.ConcUnit);

    bool spectraChanged = false;
    if (raw) {
        // The spectrum selection lists offer the blank-corrected spectra only while the plate has a blank.
        const bool blanks = plate->HasContentType(CONTID_BLANK);
        BlankCorrectedSpectraAvailable = blanks && raw->Spectra();
        SetViewStateFromProcess(raw->GetSpectrumKineticCalcCount());
        // Both calls report whether the set of spectra changed, which alone is enough to
        // recalculate the raw data below.
        spectraChanged = blanks ? raw->UpdateBlankCorrectedSpectra() : raw->DropBlankCorrectedSpectra();
    }

    if (spectraChanged || force || correctionChanged) {
        TProgressBoxPtr wait = ShowWaitMessage(QStringLiteral("Changing Layout"), QStringLiteral("Recalculating..."));
        std::vector<TEvaluationProcess*> standards;
        // The first matching case decides, and raw data comes first because the other calculations
        // rest on it. Passing nullptr only asks whether such processes exist, while passing the
        // list collects them. Force by itself recalculates nothing when none of the change flags
        // is set.
        if (raw && (spectraChanged || layout.ContentChanged || correctionChanged))
            raw->Recalculate();
        else if ((chain->FindStandardsProcesses(false, false, nullptr) || hasEnzymeKinetics(*chain))
            && layout.ConcentrationsChanged) {
            chain->FindStandardsProcesses(false, false, &standards);
        } else if ((chain->FindStandardsProcesses(true, true, nullptr) || hasEnzymeKinetics(*chain))
            && layout.DilutionsChanged) {
            chain->FindStandardsProcesses(true, true, &standards);
        }
        // The processes are collected first and recalculated afterwards, so the search is over
        // before any of them changes.
        for (TEvaluationProcess* process : standards)
            process->Recalculate();
    }
    // Runs after the recalculation, which can leave processes without data, for example a blank
    // correction whose blanks were removed.
    CloseFinishedProcesses(*chain);
    if (m_onAfterApply)
        m_onAfterApply();
}

// Tells the user which results the edit would recalculate or delete. True means go on, either
// because nothing is affected or because the user agreed. It changes nothing itself.
bool TLayoutManager::ConfirmLayoutChange(TProcessChain* chain)
{
    ForgetClosedChain();
    if (!chain)
        chain = m_chain;
    if (!m_current || !chain)
        return true;
    const TLayoutContainer& layout = *m_current;
    const bool standards = chain->FindStandardsProcesses(false, false, nullptr);
    const bool enzyme = hasEnzymeKinetics(*chain);
    QStringList lines;
    if (layout.ContentChanged) {
        // A content change asks even if the run has no calculations yet. The lines after it are
        // added only when a content type is gone and a calculation that needs it exists.
        lines << QStringLiteral("Changing contents of wells leads to recalculation of the already performed "
                                "calculations!");
        if (!layout.HasContent(CONTID_BLANK) && chain->HasCorrectionOfTypes({CORRID_BLANK, CORRID_AVGALLBLANKS}))
            lines << QStringLiteral("Removing blanks deletes the performed blank correction and all calculations "
                                    "based on this calculation!");
        if (!layout.HasContent(CONTID_NEGCONTROL)
            && chain->HasCorrectionOfTypes({CORRID_NEGCONTRL, CORRID_AVGALLNEGCONTRL}))
            lines << QStringLiteral("Removing negative controls deletes the performed negative control correction "
                                    "and all calculations based on this calculation!");
        if (!layout.HasContent(CONTID_STANDARD) && standards)
            lines << QStringLiteral("Removing standards deletes the performed standard calculation(s)!");
        if (!layout.HasContent(CONTID_STANDARD) && enzyme)
            lines << QStringLiteral("Removing standards deletes the performed enzym kinetic calculation(s)!");
    }
    // Asked only while standards remain in the layout; when they were removed, there are no
    // concentration values left to recalculate with.
    if ((standards || enzyme) && layout.ConcentrationsChanged && layout.HasContent(CONTID_STANDARD))
        lines << QStringLiteral("Changing the standard concentration values leads to recalculation")
              << QStringLiteral("of the performed standard calculation(s) and enzym kinetic calculations!");
    if ((chain->FindStandardsProcesses(true, true, nullptr) || enzyme) && layout.DilutionsChanged
        && layout.HasContent(CONTID_STANDARD))
        lines << QStringLiteral("Changing the dilution factor of samples leads to recalculation")
              << QStringLiteral("of the performed standard calculation(s) with used dilution factor and enzym "
                                "kinetic calculations!");
    if (lines.isEmpty())
        return true;
    const QString text = QStringLiteral("Attention: Changing the layout can change your calculations!\r\r")
        + lines.join(QLatin1Char('\r')) + QStringLiteral("\r") + QStringLiteral("Do you want to proceed?");
    return AskYesNo(text, QStringLiteral("Changing Layout"));
}

// False means the user declined: the editor stays open and the plate is as before.
bool TLayoutManager::ApplyEditedLayout(TProcessChain* chain)
{
    ForgetClosedChain();
    if (!chain)
        chain = m_chain;
    if (!ConfirmLayoutChange(chain))
        return false;
    // The editor is released before the recalculation starts. Dropping the set-aside copy makes
    // the edit final, since CancelEdit then has nothing to put back.
    ReleaseEditor();
    m_unedited.reset();
    ApplyLayoutToChain(true, chain);
    return true;
}

// Serves two situations: with a bound run the layout goes onto that run, otherwise onto the runs
// in m_assignRuns. Open runs of the list are changed at once, closed ones get a stored assignment.
// A sender stands for a user's action and brings the comparison and the refusals for the bound
// run.
void TLayoutManager::AssignLayoutToTestRuns(QObject* sender)
{
    ForgetClosedChain();
    // Nothing to apply counts as done, so the editor closes without a question.
    if (!m_current || (sender && LayoutsEqual(m_unedited.get(), m_current.get()))) {
        ReleaseEditor();
        return;
    }
    if (m_chain) {
        // A stored assignment taken over when the run opens is applied whoever opens it.
        if (sender
            && (RefusedForUser(QStringLiteral("applying a layout"))
                || RefusedForSignedRun(m_chain, QStringLiteral("applying a layout"))))
            return;
        // When the user declines, neither the settings are saved nor the editor is closed. The
        // list of runs is not looked at while a run is bound.
        if (ApplyEditedLayout(m_chain)) {
            if (m_hooks.SaveTestRunSettings)
                m_hooks.SaveTestRunSettings();
            ReleaseEditor();
        }
        return;
    }
    if (RefusedForUser(QStringLiteral("assigning a layout")))
        return;
    ReleaseEditor();
    // Read once for the whole list: each run is tested against the same used wells.
    const QString used = UsedWellsText(*m_current);
    QStringList refused;
    ITestRunManager* runs = GetTestRunManager();
    IEngineProcessManager* engine = GetEngineProcessManager();
    for (const TAssignRun& run : m_assignRuns) {
        int32_t chainId = -1;
        TProcessChain* open
            = engine && engine->FindChainOfTestRun(run.TestRunNo, chainId) ? engine->GetChain(chainId) : nullptr;
        if (open) {
            // The refusal has shown its own message, so the run is not named again in the list at
            // the end.
            if (RefusedForSignedRun(open, QStringLiteral("assigning a layout")))
                continue;
            // Each open run asks its own question. A "no" leaves that run unchanged, and the loop
            // goes on with the next.
            if (open->IsReady() && LayoutFitsPlate(*open->PlateManager()->GetPlate(0), used))
                ApplyEditedLayout(open);
            else
                refused << (m_hooks.ChainCaption ? m_hooks.ChainCaption(open) : QString::number(run.TestRunNo));
            continue;
        }
        int32_t wellCount = 0;
        // The data of a closed run are not loaded; only its measured well names are read to see
        // whether the layout fits.
        const std::optional<QStringList> measured = runs ? runs->GetWellNames(run.TestRunNo, wellCount) : std::nullopt;
        if (AllUsedWellsMeasured(measured, used)) {
            // Only the assignment is stored now. The layout reaches the plate when the run is
            // opened and ApplyUserLayout takes it over.
            if (IKivoFormSettings* settings = GetKivoFormSettings())
                settings->SaveLayoutAssignment(run.TestRunNo);
            if (IBusinessLayer* business = GetBusinessLayer())
                business->WriteModifiedFlag(m_current->PlateIDsChanged, run.TestRunNo);
        } else
            refused << run.Name + QStringLiteral(" (") + QString::number(run.TestRunNo) + QLatin1Char(')');
    }
    if (!refused.isEmpty())
        Warn(QStringLiteral("The Layout of the following test runs \rdoes not contain the selected layout.\rThe layout "
                            "was not assigned for these test runs: ")
                + QStringLiteral("\r") + refused.join(QLatin1Char('\r')),
            QStringLiteral("Assign Layout"));
}

// ---------------------------------------------------------------------------------------------------------------
// Dialogs

void TLayoutManager::ShowCreateLayoutDialog()
{
    if (RefusedForUser(QStringLiteral("saving a layout")) || !m_current || !Gui().LayoutWindows.AskNewLayoutName)
        return;
    // The first callback decides whether the dialog accepts the name, the second saves under it.
    // Both hold this manager, so it must outlive the dialog.
    Gui().LayoutWindows.AskNewLayoutName([this](const QString& entered) { return CheckNewLayoutName(entered); },
        [this](const QString& name) { SaveLayoutAs(name); });
}

// Starts an edit of the current layout. In saved layout mode the signature of a run plays no part,
// because the result goes into the store and not onto a plate.
void TLayoutManager::ShowChangeLayoutDialog(bool savedLayoutMode)
{
    ForgetClosedChain();
    if (!m_current)
        return;
    if (RefusedForUser(QStringLiteral("editing a layout"))
        || (!savedLayoutMode && RefusedForSignedRun(m_chain, QStringLiteral("editing a layout"))))
        return;
    if (m_editorOpen)
        ReleaseEditor();
    // The copy is what CancelEdit restores and what later comparisons call unedited, so it must be
    // taken before the editor can make its first change.
    m_unedited = m_current->Clone();
    m_undo.clear();
    // Set before the window is shown, so that a release during ShowEditor is not overwritten
    // afterwards.
    m_editorOpen = true;
    if (Gui().LayoutWindows.ShowEditor)
        Gui().LayoutWindows.ShowEditor(*this, savedLayoutMode);
}

void TLayoutManager::CancelEdit()
{
    // Moving leaves the copy empty, so a second cancel keeps the layout as it is. After an apply,
    // which drops the copy, cancelling does not undo it.
    if (m_unedited)
        m_current = std::move(m_unedited);
    m_undo.clear();
    ReleaseEditor();
    m_editedLayoutName.clear();
    m_assignAfterSelect = false;
}

void TLayoutManager::ConfirmEdit(bool savedLayoutMode, QObject* sender)
{
    // An edit from the editor always has a sender, so the user and signed-run checks apply.
    static QObject editor;
    if (savedLayoutMode)
        SaveEditedLayout();
    else
        AssignLayoutToTestRuns(sender ? sender : &editor);
}

// True tells the window that it may close. An unchanged layout closes without a question.
bool TLayoutManager::CloseEditDialog(bool savedLayoutMode)
{
    if (LayoutsEqual(m_unedited.get(), m_current.get())) {
        CancelEdit();
        return true;
    }
    const int answer = AskChoice(
        QStringLiteral("You have changed the layout of the test run!\rDo you want to apply or discard the changes?"),
        QStringLiteral("Closing Change Layout Window"),
        {QStringLiteral("Apply"), QStringLiteral("Discard"), QStringLiteral("Cancel")});
    // The answers count from 1 in the order of the buttons: 1 applies, 2 discards, and anything
    // else keeps the editor open.
    if (answer == 1) {
        // A refused apply or save keeps the editor open.
        ConfirmEdit(savedLayoutMode, nullptr);
        return !m_editorOpen;
    }
    if (answer == 2) {
        CancelEdit();
        return true;
    }
    return false;
}

void TLayoutManager::ShowAssignLayoutDialog(bool assignAfterSelect)
{
    // A plate size of -1 means: take it from the bound run or, without one, from the current
    // layout.
    ShowAssignLayoutDialogForRuns(-1, assignAfterSelect, {}, nullptr);
}

// Notes for which runs a layout is to be picked and opens the list of saved layouts. The measured
// wells passed along come from the bound run's plate, the current layout's size or the given size;
// with none of them no dialog opens.
void TLayoutManager::ShowAssignLayoutDialogForRuns(
    int32_t plateSize, bool assignAfterSelect, const TIArray& testRuns, QObject* callerForm)
{
    ForgetClosedChain();
    m_assignAfterSelect = assignAfterSelect;
    // Names given for these runs beforehand (SetAssignRuns) stay.
    const std::vector<TAssignRun> named = std::move(m_assignRuns);
    // A moved-from vector may hold anything, so it is cleared before it is filled again. Names are
    // matched by run number, and a run without one gets an empty name.
    m_assignRuns.clear();
    for (int32_t run : testRuns) {
        const auto given
            = std::find_if(named.begin(), named.end(), [run](const TAssignRun& r) { return r.TestRunNo == run; });
        m_assignRuns.push_back({run, given != named.end() ? given->Name : QString()});
    }
    m_callerForm = callerForm;
    std::optional<QStringList> measured;
    // A given size wins over an open run: with 384 passed, the full 384-well geometry is used even
    // if a 96-well run is bound.
    if (m_chain && m_chain->IsReady() && plateSize == -1)
        measured = PlateWellNames(*m_chain->PlateManager()->GetPlate(0));
    else if (plateSize == -1 && m_current)
        measured = PlateGeometryWellNames(m_current->PlateSize);
    else if (plateSize != -1)
        measured = PlateGeometryWellNames(plateSize);
    else
        return;
    int32_t shownSize = plateSize;
    if (m_chain && m_chain->IsReady() && plateSize == -1)
        shownSize = m_chain->PlateManager()->GetPlate(0)->NumberOfWells();
    else if (plateSize == -1 && m_current)
        shownSize = m_current->PlateSize;
    if (Gui().LayoutWindows.ShowManageLayouts)
        Gui().LayoutWindows.ShowManageLayouts(*this, true, shownSize, measured);
}

void TLayoutManager::ShowManageLayoutsDialog()
{
    ForgetClosedChain();
    std::optional<QStringList> measured;
    // Without a ready run the size stays -1 and the measured wells stay empty, so the window gets
    // no plate to compare with.
    int32_t plateSize = -1;
    if (m_chain && m_chain->IsReady()) {
        measured = PlateWellNames(*m_chain->PlateManager()->GetPlate(0));
        plateSize = m_chain->PlateManager()->GetPlate(0)->NumberOfWells();
    }
    m_assignAfterSelect = false;
    if (Gui().LayoutWindows.ShowManageLayouts)
        Gui().LayoutWindows.ShowManageLayouts(*this, false, plateSize, measured);
}

// ---------------------------------------------------------------------------------------------------------------
// Saved layouts

QString TLayoutManager::SavedLayoutPath(const QString& name) const
{
    IDALInterface* dal = GetDALInterface();
    const QString folder = dal ? dal->GetDirPath(LayoutStoreName) : QString();
    if (folder.isEmpty())
        return {};
    const QString native = NativePath(folder);
    const QDir dir(native);
    // Either extension case counts as the layout's file.
    for (const QString& extension : {QStringLiteral(".xml"), QStringLiteral(".XML")})
        if (QFileInfo::exists(dir.filePath(name + extension)))
            return dir.filePath(name + extension);
    return dir.filePath(name + QStringLiteral(".xml"));
}

TSavedLayouts TLayoutManager::ReadSavedLayouts()
{
    TSavedLayouts list;
    // The namespace is spelled out to reach the free function; without it the member would call
    // itself.
    for (const TSavedLayout& layout : kivo::ReadSavedLayouts())
        list.emplace_back(layout.Name, layout.PlateSize);
    return list;
}

// Writes the current layout as a document of its own and replaces one of the same name without
// asking; CheckNewLayoutName asks beforehand. False leaves the current layout untouched.
bool TLayoutManager::SaveLayoutAs(const QString& name)
{
    IDALInterface* dal = GetDALInterface();
    if (!m_current || !dal || RefusedForUser(QStringLiteral("saving a layout")))
        return false;
    const QString caption = QStringLiteral("Save Layout");
    if (const QString why = FileNameRefusal(name, QStringLiteral("xml")); !why.isEmpty()) {
        Stop(QStringLiteral("The layout %1 was not saved!\r").arg(ReportedName(name)) + why, caption);
        return false;
    }
    std::unique_ptr<TXMLDocument> document = dal->CreateXMLDocument(name, LayoutStoreName, DefaultSessionName, false);
    if (!document) {
        Stop(QStringLiteral("The layout %1 was not saved!\rThe layout store is not available.").arg(name), caption);
        return false;
    }
    // LoadSavedLayout reads this structure back: the plate size from the attribute of
    // "LayoutContent" and the wells from the "Layout" element beside it.
    pugi::xml_node root = document->Document().append_child("LayoutTemplate");
    pugi::xml_node content = root.append_child("LayoutContent");
    content.append_attribute("PlateSize").set_value(m_current->PlateSize);
    content.text().set(ToXml(UsedWellsText(*m_current)).constData());
    // Force is needed because there may be no run with a user layout, and history is off because
    // storing a layout is no change of a run.
    SaveLayoutToNode(root, false, false, true);
    if (dal->SaveXMLDocument(document.get(), LayoutStoreName))
        return true;
    Stop(QStringLiteral("The layout %1 was not saved!\r").arg(name) + document->LastSaveError(), caption);
    return false;
}

bool TLayoutManager::CheckNewLayoutName(const QString& name)
{
    if (!validName(name)) {
        Inform(QStringLiteral("Please enter a valid name for the layout!\rInvalid signs:") + invalidSigns(name),
            QStringLiteral("Wrong layout name"));
        return false;
    }
    // For an existing layout the user's answer decides. Whether the store can be written at all is
    // left to SaveLayoutAs.
    if (QFileInfo::exists(SavedLayoutPath(name)))
        return AskYesNo(QStringLiteral("A layout with this name already exists! Overwrite?"),
            QStringLiteral("Layout file exists"), ICON_WARNING);
    return true;
}

// Reads a saved layout and makes it the current one. The old layout is replaced only after the
// document has been checked, so a failed load changes nothing.
bool TLayoutManager::LoadSavedLayout(const QString& name)
{
    IDALInterface* dal = GetDALInterface();
    std::unique_ptr<TXMLDocument> document
        = dal ? dal->GetXMLDocument(name, LayoutStoreName, DefaultSessionName, false) : nullptr;
    // Without a document these are empty nodes, and asking an empty node for a child gives another
    // empty node, so the single test below covers a missing file too.
    const pugi::xml_node root = document ? document->DocumentElement() : pugi::xml_node();
    const pugi::xml_node node = root.child("Layout");
    const QString names = TLayoutContainer::NameRefusal(node);
    if (!node || !names.isEmpty()) {
        Stop(QStringLiteral("Selected layout file corrupt!")
                + (document ? QStringLiteral("\r") + (node ? names : QStringLiteral("It holds no layout."))
                            : QString()),
            QStringLiteral("Layout File Error"));
        return false;
    }
    // A document without a plate size counts as 96 wells.
    const int32_t plateSize = root.child("LayoutContent").attribute("PlateSize").as_int(96);
    std::unique_ptr<TLayoutContainer> loaded = TLayoutContainer::CreateFromXML(node, wsRound, -1.0, plateSize);
    loaded->PlateSize = plateSize;
    if (m_current) {
        // The undo step must be taken before the current layout is replaced. Plate IDs, well
        // geometry and path length correction belong to the plate in use, so they are carried over
        // instead of read from the file.
        PushUndo();
        loaded->PlateIDs = m_current->PlateIDs;
        loaded->SquareWells = m_current->SquareWells;
        loaded->WellWidth = m_current->WellWidth;
        loaded->PLCFactor = m_current->PLCFactor;
        loaded->PathLength = m_current->PathLength;
        loaded->PLCVolume = m_current->PLCVolume;
        loaded->PLCUsed = m_current->PLCUsed;
        // Wells that only the old layout has are added empty. If it holds row 7, column 11 and the
        // file does not, the new layout gets an empty entry there and the well stays editable.
        for (auto& entry : m_current->Wells) {
            if (loaded->FindWell(entry->Row, entry->Column))
                continue;
            auto empty = std::make_unique<TWellContent>();
            empty->Row = entry->Row;
            empty->Column = entry->Column;
            loaded->Wells.push_back(std::move(empty));
        }
    } else {
        // With no layout to compare with, the whole plate is filled up: 96 wells give 8 rows by 12
        // columns, and each place missing in the file gets an empty entry.
        const TPlateDimensions size = PlateGeometry(plateSize);
        for (int32_t row = 0; row < size.Rows; ++row)
            for (int32_t column = 0; column < size.Columns; ++column)
                if (!loaded->FindWell(row, column)) {
                    auto empty = std::make_unique<TWellContent>();
                    empty->Row = row;
                    empty->Column = column;
                    loaded->Wells.push_back(std::move(empty));
                }
    }
    // The flags describe the change against the layout before. Plate IDs and path length
    // correction were carried over or not loaded, so their flags stay clear.
    loaded->ClearChangeFlags();
    loaded->ContentChanged = loaded->ConcentrationsChanged = loaded->ConcUnitChanged = true;
    loaded->DilutionsChanged = loaded->SampleIDsChanged = true;
    m_current = std::move(loaded);
    if (Gui().LayoutWindows.RefreshEditor)
        Gui().LayoutWindows.RefreshEditor();
    return true;
}

// Takes no undo step, unlike LoadSavedLayout, and marks the content as changed from the start.
void TLayoutManager::NewLayout(int32_t plateSize)
{
    m_current = TLayoutContainer::CreateForPlateSize(plateSize);
    m_current->ContentChanged = true;
    if (Gui().LayoutWindows.RefreshEditor)
        Gui().LayoutWindows.RefreshEditor();
}

bool TLayoutManager::RenameSavedLayout(const QString& oldName, const QString& newName)
{
    // An unchanged name or a missing file ends quietly; the other failures below show a message.
    if (newName == oldName || !QFileInfo::exists(SavedLayoutPath(oldName)))
        return false;
    if (RefusedForUser(QStringLiteral("renaming a layout")))
        return false;
    if (!validName(newName)) {
        Inform(QStringLiteral("The name is not a valid name for the layout!\rInvalid signs:") + invalidSigns(newName),
            QStringLiteral("Wrong layout name"));
        return false;
    }
    const QString target = SavedLayoutPath(newName);
    // A name differing only in case is the same file on the reader's system.
    if (QFileInfo::exists(target) && oldName.compare(newName, Qt::CaseInsensitive) != 0) {
        Inform(QStringLiteral("A layout with named ") + newName + QStringLiteral(" already exists!"),
            QStringLiteral("Dublicate layout name"));
        return false;
    }
    const QString source = SavedLayoutPath(oldName);
    // Built from the source's folder and the lower-case extension instead of using the target
    // path, so the renamed file ends in ".xml" even if the old one ended in ".XML".
    const QString destination = QFileInfo(source).dir().filePath(newName + QStringLiteral(".xml"));
    QFile file(source);
    if (!file.rename(destination)) {
        Inform(QStringLiteral("An error accured while renaming the layout!\r") + file.errorString(),
            QStringLiteral("Change layout name"));
        return false;
    }
    if (Gui().LayoutWindows.ReloadManageLayouts)
        Gui().LayoutWindows.ReloadManageLayouts();
    return true;
}

void TLayoutManager::DeleteSavedLayouts(const QStringList& names)
{
    const QString caption = QStringLiteral("Delete Layouts...");
    if (names.isEmpty()) {
        Inform(QStringLiteral("Please select a layout first!"), caption);
        return;
    }
    if (RefusedForUser(QStringLiteral("deleting layouts")))
        return;
    const QString question = names.size() == 1
        ? QStringLiteral("Do you really want to delete layout ") + names.first() + QLatin1Char('?')
        : QStringLiteral("Do you really want to delete selected layouts?");
    // One question covers the whole selection; after it, names whose file has gone meanwhile are
    // passed over.
    if (!AskYesNo(question, caption))
        return;
    for (const QString& name : names) {
        const QString path = SavedLayoutPath(name);
        if (QFileInfo::exists(path))
            QFile::remove(path);
    }
    if (Gui().LayoutWindows.ReloadManageLayouts)
        Gui().LayoutWindows.ReloadManageLayouts();
}

bool TLayoutManager::ExportSavedLayouts(const QStringList& names, QObject* owner)
{
    QStringList files;
    for (const QString& name : names) {
        const QString path = SavedLayoutPath(name);
        if (QFileInfo::exists(path))
            files << path;
    }
    // Nothing to export counts as success. Past this point at least one name led to a file, so
    // names.first() below is valid.
    if (files.isEmpty())
        return true;
    return ExportFilesToZip(
        files, kExchangeFolder, kLayoutFilter, kLayoutExtension, kLayoutFileType, owner, names.first());
}

bool TLayoutManager::ImportSavedLayouts(QObject* owner, const QString& arcName)
{
    if (RefusedForUser(QStringLiteral("importing layouts")))
        return false;
    // Bundles what the shared exchange code needs to judge a layout: root element, size limit,
    // texts, the name check and the target path of a name.
    const TExchangeDocumentKind kind {kLayoutRoot, MaxLayoutDocumentSize, QStringLiteral("layouts"),
        QStringLiteral("A layout with this name already exists! Overwrite?"), QStringLiteral("Layout file exists"),
        QStringLiteral("Import Layouts!"),
        [](pugi::xml_node root) { return TLayoutContainer::NameRefusal(root.child("Layout")); },
        [this](const QString& name) { return SavedLayoutPath(name); }};
    // The store folder is taken from the path of an arbitrary name, so that import and saving use
    // the same place. An empty path means the store is not available.
    const QString anyStored = SavedLayoutPath(QStringLiteral("x"));
    const QString store = anyStored.isEmpty() ? QString() : QFileInfo(anyStored).absolutePath();
    // Entries land in a folder of their own first; only layout documents with valid names move on.
    QTemporaryDir temporary;
    if (!ExchangeImportReady(store, temporary, kind))
        return false;
    if (!ImportFilesFromZip(
            temporary.path(), kExchangeFolder, kLayoutFilter, kLayoutExtension, kLayoutFileType, false, owner, arcName))
        return false;
    // Until here the store is untouched. On each way out the temporary folder is removed with its
    // object, including entries that were not accepted.
    const bool moved = StoreExtractedDocuments(temporary.path(), store, kind);
    if (moved && Gui().LayoutWindows.ReloadManageLayouts)
        Gui().LayoutWindows.ReloadManageLayouts();
    return moved;
}

void TLayoutManager::ImportDroppedLayouts(const QStringList& files)
{
    QStringList others;
    bool imported = false;
    // The reload is taken out while the files are imported, as ImportSavedLayouts would reload
    // after each one; three dropped files thus reload the list once.
    const std::function<void()> reload = Gui().LayoutWindows.ReloadManageLayouts;
    Gui().LayoutWindows.ReloadManageLayouts = nullptr;
    for (const QString& file : files) {
        // The import stands on the left of the "or" so that it runs for each file; the other way
        // round, files after the first success would be skipped. Comparing in upper case also
        // accepts ".klf".
        if (QFileInfo(file).suffix().toUpper() == kLayoutExtension)
            imported = ImportSavedLayouts(nullptr, file) || imported;
        else
            others << QFileInfo(file).fileName();
    }
    // Put back before the warning and the final reload, which needs it.
    Gui().LayoutWindows.ReloadManageLayouts = reload;
    if (!others.isEmpty())
        Warn(QStringLiteral("Only .KLF files can be imported! These files are not imported: \r")
                + others.join(QLatin1Char('\r')),
            QStringLiteral("Import Layouts!"));
    if (imported && Gui().LayoutWindows.ReloadManageLayouts)
        Gui().LayoutWindows.ReloadManageLayouts();
}

// Carries out the button pressed in the list of saved layouts. Tag 1 assigns, 2 edits the selected
// layout and 3 edits a new one; a list opened for assigning also assigns after loading.
void TLayoutManager::ManageLayoutsConfirm(int tag, const QString& selectedName)
{
    ForgetClosedChain();
    const bool assign = m_assignAfterSelect || tag == 1;
    const bool edit = tag > 1;
    const bool isNew = tag == 3;
    // Only a new layout needs no selection. The file is looked up again because it may have gone
    // since the list was filled.
    if (!isNew) {
        if (selectedName.isEmpty()) {
            Inform(QStringLiteral("Please select one layout!"), QStringLiteral("No layout selected"));
            return;
        }
        if (!QFileInfo::exists(SavedLayoutPath(selectedName))) {
            Stop(QStringLiteral("A layout with this name does not exists! Please select a valid layout!"),
                QStringLiteral("Layout file not exists"));
            return;
        }
    }
    if ((edit || assign) && RefusedForUser(edit ? QStringLiteral("editing a layout") : QStringLiteral("assigning")))
        return;
    // For an edit the list stays open until the layout is loaded, so a cancelled size choice or a
    // corrupt file returns the user to it.
    if (!edit && Gui().LayoutWindows.CloseManageLayouts)
        Gui().LayoutWindows.CloseManageLayouts();
    // Without a current layout LoadSavedLayout fills up the whole plate and takes over no plate
    // IDs or well geometry from the run shown before.
    if (edit)
        m_current.reset();
    bool loaded = false;
    if (isNew) {
        const std::optional<int> choice = m_hooks.SelectPlateSize ? m_hooks.SelectPlateSize() : std::nullopt;
        // A cancelled choice or an index outside the list leaves loaded false, and neither the
        // editor nor an assignment follows.
        if (choice && *choice >= 0 && *choice < int(std::size(PlateSizeChoices))) {
            if (Gui().LayoutWindows.CloseManageLayouts)
                Gui().LayoutWindows.CloseManageLayouts();
            NewLayout(PlateSizeChoices[*choice]);
            loaded = true;
        }
    } else
        loaded = LoadSavedLayout(selectedName);
    if (edit && loaded) {
        // The edit is cut loose from the run, so it ends in the store and not on a plate. The
        // empty name of a new layout makes SaveEditedLayout ask for one.
        m_chain = nullptr;
        m_editedLayoutName = isNew ? QString() : selectedName;
        if (Gui().LayoutWindows.CloseManageLayouts)
            Gui().LayoutWindows.CloseManageLayouts();
        ShowChangeLayoutDialog(true);
    }
    // The null sender skips the comparison with an unedited copy, since a freshly picked layout is
    // to be applied as it is.
    if (assign && loaded)
        AssignLayoutToTestRuns(nullptr);
    m_assignAfterSelect = false;
    // The calling form is told even when the load failed; it is forgotten afterwards so that it is
    // not told twice.
    if (m_callerForm && m_hooks.CallerFormDone)
        m_hooks.CallerFormDone(m_callerForm);
    m_callerForm = nullptr;
}

void TLayoutManager::SaveEditedLayout()
{
    if (!m_editedLayoutName.isEmpty()) {
        SaveEditedLayoutAs(m_editedLayoutName);
        return;
    }
    // The editor stays open until the Create Layout dialog's OK saves under the name.
    if (Gui().LayoutWindows.AskNewLayoutName)
        Gui().LayoutWindows.AskNewLayoutName([this](const QString& text) { return CheckNewLayoutName(text); },
            [this](const QString& name) {
                // The name is kept so that a further OK saves under it directly.
                m_editedLayoutName = name;
                SaveEditedLayoutAs(name);
            });
}

void TLayoutManager::SaveEditedLayoutAs(const QString& name)
{
    // After a failed save the editor stays open with the edit.
    if (!SaveLayoutAs(name))
        return;
    ReleaseEditor();
    if (Gui().LayoutWindows.ReloadManageLayouts)
        Gui().LayoutWindows.ReloadManageLayouts();
}

// ---------------------------------------------------------------------------------------------------------------
// Undo

void TLayoutManager::PushUndo()
{
    if (!m_current)
        return;
    // Call this before the change, since the copy is the state to return to. The newest step is at
    // the front, and beyond UndoDepth the oldest ones fall off the back.
    m_undo.push_front(m_current->Clone());
    while (int(m_undo.size()) > UndoDepth)
        m_undo.pop_back();
}

bool TLayoutManager::Undo()
{
    if (m_undo.empty())
        return false;
    // The state left behind is not kept, so there is no redo. The step is moved out before its
    // empty place is removed from the list.
    m_current = std::move(m_undo.front());
    m_undo.pop_front();
    if (Gui().LayoutWindows.RefreshEditor)
        Gui().LayoutWindows.RefreshEditor();
    return true;
}

} // namespace kivo
