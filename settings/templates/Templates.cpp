/*
 * Keeps the lists of templates and protocols, decides which template fits a protocol, and writes
 * the chosen one into a test run's settings. A fit depends on the measurement type and on whether
 * the run has cycles; CheckTemplate turns this into a number that callers pass on. Protocols hold
 * plain pointers into the template list, so LoadTemplates has to run before ReadProtocols, and the
 * pointers are void once the templates are loaded anew. Listed templates carry only their header;
 * their objects are loaded when they are first written or changed. The mapping from Conf numbers
 * to measurement types is shared by the whole program and filled on demand.
 */
#include "settings/templates/Templates.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/ReaderRegistry.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "core/settings/SettingsManager.h"
#include "data/DataAccessLayer.h"
#include "data/DataSet.h"
#include "engine/EngineState.h"
#include "settings/templates/ProtocolEvaluation.h"

#include <QDir>

#include <exception>

namespace kivo {

namespace {

// Upper-cased so that callers can compare with fixed codes such as "QU". An id that cannot be
// split gives an empty code, which matches none of them.
QString readerTypeCode()
{
    QString letters;
    int number = 0;
    return SplitReaderShortId(ReaderShortId, letters, number) ? letters.toUpper() : QString();
}

// The store's template names in file-name order.
QStringList templateNamesIn(const QString& store)
{
    IDALInterface* dal = GetDALInterface();
    const QString folder = dal ? dal->GetDirPath(store) : QString();
    const QString native = folder.isEmpty() ? QString() : NativePath(folder);
    // An empty path must stop here: QDir would take it as the current directory and list unrelated
    // files.
    if (native.isEmpty())
        return {};
    QStringList names;
    // The filter guarantees the four characters of ".xml" at the end, so "Assay.xml" gives
    // "Assay".
    for (const QString& file : QDir(native).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        names << file.left(file.size() - 4);
    return names;
}

// The ids of a run's objects carry its number.
void appendRunSuffix(TSettingObjectsXMLFile& file, const TIDString& testRunId)
{
    // For run 12 the id "TProcessChain" becomes "TProcessChain_12". CreateTemplateFromTestRun cuts
    // the suffix off again at the last underscore.
    for (const auto& object : file.Objects)
        object->ID += QLatin1Char('_') + testRunId.ID1;
}

// Each cell becomes a closed pair, so row 1, column 2 and row 3, column 4 give "(1;2)(3;4)". With
// no separator between pairs, the text can be appended directly to an existing list.
QString inactiveWellsText(const TCellArray& wells)
{
    QString text;
    for (const TCell& cell : wells)
        text += QStringLiteral("(%1;%2)").arg(cell.Row).arg(cell.Col);
    return text;
}

// A column the table does not have gives an empty text instead of a lookup on a missing field.
QString recordText(const TDataSet& data, const QString& name)
{
    return data.FieldIndex(name) >= 0 ? data.FieldByName(name).AsString() : QString();
}

// A missing column counts as 0 with ok false. Callers that pass no ok cannot tell it from a stored
// 0, which suits ReadProtocols: 0 is never more than one cycle.
int32_t recordInt(const TDataSet& data, const QString& name, bool* ok = nullptr)
{
    if (data.FieldIndex(name) < 0) {
        if (ok)
            *ok = false;
        return 0;
    }
    return data.FieldByName(name).AsInteger(ok);
}

} // namespace

std::vector<TMessMapping>& MessTypeMapping()
{
    // Created on the first call and shared afterwards. Callers get a reference, so ReadMessTypes
    // fills the same list that MessTypIdFromConf searches.
    static std::vector<TMessMapping> mapping;
    return mapping;
}

// Entries are appended without clearing the mapping, so this belongs in a state where it is still
// empty, as ReadProtocols checks before calling.
void Templates::ReadMessTypes()
{
    IDALInterface* dal = GetDALInterface();
    std::unique_ptr<TDataSet> data = dal ? dal->CreateDataSet(QStringLiteral("MessTypDefinition"),
                                         QStringLiteral("MessTypDB"), omOpen, DefaultSessionName, true)
                                         : nullptr;
    // A missing, closed or empty table is reported alike, because the mapping stays empty in each
    // case.
    if (!data || !data->Active() || data->IsEmpty()) {
        ReportHandledError(QStringLiteral("Application"), QStringLiteral("Error reading measurement types!"),
            HandledKind(), QStringLiteral("Error reading the file with the measurement types. Please contact support!"),
            QStringLiteral("ReadMessTypes"), true);
        // A data set that exists can only have come from dal, so dal is not null here.
        if (data)
            dal->CloseDataSet(data);
        return;
    }
    std::vector<TMessMapping>& mapping = MessTypeMapping();
    for (data->First(); !data->Eof(); data->Next()) {
        bool ok = false;
        const int32_t conf = recordInt(*data, QStringLiteral("Conf"), &ok);
        const QString method = recordText(*data, QStringLiteral("Method"));
        TMessTypID messTyp = MESSID_UNDEF;
        // A row needs both a readable number and a known type name. The log shows Conf as text,
        // since the number may be the part that could not be read.
        if (!ok || !MessTypIdFromName(method, messTyp)) {
            LogTemplateInformation(QStringLiteral("Measurement types: the entry \"%1\" / \"%2\" is skipped.")
                                       .arg(recordText(*data, QStringLiteral("Conf")), method));
            continue;
        }
        mapping.push_back({conf, method});
    }
    dal->CloseDataSet(data);
}

TMessTypID MessTypIdFromConf(int32_t conf, int32_t chromaticCount)
{
    TMessTypID result = MESSID_UNDEF;
    // The loop does not stop at the first hit, so of several entries with the same Conf the last
    // one with a known method name decides. Without a hit the result stays MESSID_UNDEF.
    for (const TMessMapping& entry : MessTypeMapping())
        if (entry.Conf == conf)
            MessTypIdFromName(entry.Method, result);
    // The table does not separate single from multiple fluorescence here; the count does. Conf
    // mapped to MESSID_FLUO1 stays so with a count of 1 and becomes MESSID_FLUOM with 2.
    if (result == MESSID_FLUO1 && chromaticCount > 1)
        result = MESSID_FLUOM;
    return result;
}

// The protocols go first because they point into the template list. With the flag cleared, the
// next ProtocolCount reads them again.
void TTemplateManager::Reset()
{
    m_protocols.clear();
    m_protocolsRead = false;
    m_templates.clear();
}

TTemplateXMLFile* TTemplateManager::GetTemplate(int index) const
{
    return index >= 0 && index < TemplateCount() ? m_templates[size_t(index)].get() : nullptr;
}

// The order is that of GetTemplate's indexes. A name can appear twice when both the user and the
// common store hold it.
QStringList TTemplateManager::GetTemplateNames() const
{
    QStringList names;
    for (const auto& entry : m_templates)
        names << entry->Name;
    return names;
}

int TTemplateManager::ProtocolCount()
{
    // A failed read leaves the flag false, so the next call tries again.
    if (!m_protocolsRead)
        ReadProtocols();
    return int(m_protocols.size());
}

TProtocol* TTemplateManager::GetProtocol(int index)
{
    // ProtocolCount may trigger the first read, so the bound is checked against the fresh list.
    // The pointer leads into the vector and is void after ReadProtocols or Reset.
    return index >= 0 && index < ProtocolCount() ? &m_protocols[size_t(index)] : nullptr;
}

void TTemplateManager::ReadProtocols()
{
    m_protocols.clear();
    m_protocolsRead = false;
    // The Conf numbers below cannot be translated without the mapping, so it is filled first.
    if (MessTypeMapping().empty())
        Templates::ReadMessTypes();
    IDALInterface* dal = GetDALInterface();
    IStructuredQueries* queries = dal ? StructuredQueriesOf(dal) : nullptr;
    if (!queries)
        return;
    using dbase::col;
    const QString database = QStringLiteral("Definit");
    const QString table = QStringLiteral("TestDef");
    const bool quReader = readerTypeCode() == QLatin1String("QU");
    QList<dbase::SelectColumn> columns {col(QStringLiteral("tstname")), col(QStringLiteral("Conf")),
        col(QStringLiteral("AnzKineticWindows")), col(QStringLiteral("Kinetics"))};
    // This column is requested only for the "QU" reader, the only one whose cycle rule below uses
    // it.
    if (quReader)
        columns << col(QStringLiteral("Kinetics4"));
    // Mode must stay the last column, because the second attempt drops it with removeLast.
    columns << col(QStringLiteral("AnzChroma")) << col(QStringLiteral("Mode"));
    DBErrorResult error;
    std::unique_ptr<TDataSet> data = queries->SetUpSelect(database, dbase::Select::columns(table, columns), error);
    bool kineticsOnly = false;
    bool hasMode = true;
    // With this pair of codes the message is compared with column names. A hit on
    // AnzKineticWindows leads to a second select with three columns, a hit on Mode to one without
    // Mode. Other errors get no second attempt.
    if (error.ErrorCategory == 39 && error.ErrorSubCode == 54) {
        if (error.ErrorMsg.compare(QLatin1String("AnzKineticWindows"), Qt::CaseInsensitive) == 0) {
            kineticsOnly = true;
            columns = {col(QStringLiteral("tstname")), col(QStringLiteral("Conf")), col(QStringLiteral("Kinetics"))};
        } else if (error.ErrorMsg.compare(QLatin1String("Mode"), Qt::CaseInsensitive) == 0) {
            hasMode = false;
            columns.removeLast();
        }
        if (kineticsOnly || !hasMode) {
            // The first attempt's error is cleared so that it cannot be mistaken for the result of
            // the second.
            error = {};
            data = queries->SetUpSelect(database, dbase::Select::columns(table, columns), error);
        }
    }
    if (!data || !data->Active()) {
        if (data)
            dal->CloseDataSet(data);
        // m_protocolsRead is still false, which CleanUpAssignedProtocols uses to tell a failed
        // read from an empty table.
        return;
    }
    for (data->First(); !data->Eof(); data->Next()) {
        TProtocol protocol;
        protocol.Name = recordText(*data, QStringLiteral("tstname"));
        const int32_t conf = recordInt(*data, QStringLiteral("Conf"));
        const int32_t kinetics = recordInt(*data, QStringLiteral("Kinetics"));
        if (kineticsOnly) {
            protocol.HasCycles = kinetics > 1;
            // The short select has no AnzChroma, so one chromatic is assumed and MESSID_FLUO1 is
            // never turned into MESSID_FLUOM.
            protocol.MessTyp = MessTypIdFromConf(conf, 1);
        } else {
            const int32_t windows = recordInt(*data, QStringLiteral("AnzKineticWindows"));
            protocol.HasCycles = windows > 1 || kinetics > 1;
            protocol.MessTyp = MessTypIdFromConf(conf, recordInt(*data, QStringLiteral("AnzChroma")));
            if (hasMode) {
                const int32_t mode = recordInt(*data, QStringLiteral("Mode"));
                // Cycles count only in mode 12 and modes 20 to 49. A protocol with 3 windows in
                // mode 10 is therefore listed without cycles by the general rule below.
                const bool modeOk = mode == 12 || (mode >= 20 && mode <= 49);
                // For these two types on this reader more than one window is enough in any mode.
                // Otherwise the mode picks the column: mode 25 with Kinetics4 of 5 has cycles,
                // while mode 12 looks at Kinetics.
                if (quReader && (protocol.MessTyp == MESSID_TRF2 || protocol.MessTyp == MESSID_TRF))
                    protocol.HasCycles = windows > 1
                        || (mode != 12 && recordInt(*data, QStringLiteral("Kinetics4")) > 1 && modeOk)
                        || (mode == 12 && kinetics > 1);
                else
                    protocol.HasCycles = protocol.HasCycles && modeOk;
            }
        }
        protocol.MethodText = QString::fromLatin1(MessTypeNames[protocol.MessTyp]);
        // Points into m_templates, or is null when no loaded template names the protocol. The
        // templates must be loaded before this runs, or no assignment is found.
        protocol.AssignedTemplate = FindProtocolTemplate(protocol.Name);
        m_protocols.push_back(protocol);
    }
    // Set only after the whole table was read.
    m_protocolsRead = true;
    dal->CloseDataSet(data);
}

// Like the two methods below, this gives an empty path when there is no data access layer.
QString TTemplateManager::GetCommonTemplateDir()
{
    IDALInterface* dal = GetDALInterface();
    return dal ? dal->GetDirPath(CommonTemplateDBName) : QString();
}

QString TTemplateManager::GetMethodTemplateDir()
{
    IDALInterface* dal = GetDALInterface();
    return dal ? dal->GetDirPath(MethodTemplateDBName) : QString();
}

QString TTemplateManager::GetUserTemplateDir()
{
    IDALInterface* dal = GetDALInterface();
    return dal ? dal->GetDirPath(UserTemplateDBName) : QString();
}

// Replacing the list destroys the old templates, so pointers taken from it earlier, including
// AssignedTemplate in the protocols, must not be used afterwards.
void TTemplateManager::LoadTemplates(TMessTypID messTyp, bool hasCycles, bool withMethodTemplates)
{
    // MESSID_UNDEF switches the filter off, and hasCycles is then ignored.
    const bool filtered = messTyp != MESSID_UNDEF;
    m_templates.clear();
    QStringList stores;
    if (withMethodTemplates)
        stores << MethodTemplateDBName;
    // The order of the stores is the order of the list, and the Find methods return the first
    // match, so it also decides between templates that both fit.
    stores << CommonTemplateDBName << UserTemplateDBName;
    for (const QString& store : stores) {
        const bool isMethod = store == MethodTemplateDBName;
        for (const QString& name : templateNamesIn(store)) {
            // Only the header is read, which is enough for the filter. The store is fixed, so a
            // name found in two stores gives two separate entries.
            std::unique_ptr<TTemplateXMLFile> found = LoadTemplateFile(name, false, isMethod, store);
            if (found && (!filtered || CheckTemplate(found.get(), messTyp, hasCycles) == 5))
                m_templates.push_back(std::move(found));
        }
    }
}

// 1 means no template, 2 a measurement type it does not allow, 3 that only the template has
// cycles, 4 that only the other side has them, and 5 that it fits. The type is tested first, so 3
// and 4 imply an allowed type.
int32_t TTemplateManager::CheckTemplate(const TTemplateXMLFile* templateFile, TMessTypID messTyp, bool hasCycles)
{
    if (!templateFile)
        return 1;
    if (!templateFile->AllowsMethod(messTyp))
        return 2;
    if (templateFile->HasCycles == hasCycles)
        return 5;
    return templateFile->HasCycles ? 3 : 4;
}

TTemplateXMLFile* TTemplateManager::FindProtocolTemplate(const QString& protocolName) const
{
    // Searches only the loaded list, which LoadTemplates may have filtered. The protocol name must
    // match exactly, including case.
    for (const auto& entry : m_templates)
        if (entry->TempType == ttProtocol && entry->AssignedProtocols.contains(protocolName))
            return entry.get();
    return nullptr;
}

TTemplateXMLFile* TTemplateManager::FindMethodTemplate(TMessTypID messTyp) const
{
    // Cycles are not tested here. ApplyTemplateOnOpen has already narrowed the list to templates
    // that fit them.
    for (const auto& entry : m_templates)
        if (entry->TempType == ttMethod && entry->AllowsMethod(messTyp))
            return entry.get();
    return nullptr;
}

// Tells only that a document of that name exists, not that it can be read as a template. A refused
// name counts as not existing.
bool TTemplateManager::TemplateExists(const QString& name, bool isMethod)
{
    IDALInterface* dal = GetDALInterface();
    if (!dal || !SafeTemplateName(name))
        return false;
    if (isMethod)
        return dal->ExistsTable(name, MethodTemplateDBName, DefaultSessionName);
    return dal->ExistsTable(name, UserTemplateDBName, DefaultSessionName)
        || dal->ExistsTable(name, CommonTemplateDBName, DefaultSessionName);
}

std::unique_ptr<TTemplateXMLFile> TTemplateManager::LoadTemplateFile(const QString& name, bool fullLoad, bool isMethod)
{
    // The empty store leaves the choice to GetTemplateRoot, which goes by the template type.
    return LoadTemplateFile(name, fullLoad, isMethod, QString());
}

std::unique_ptr<TTemplateXMLFile> TTemplateManager::LoadTemplateFile(
    const QString& name, bool fullLoad, bool isMethod, const QString& store)
{
    auto result = std::make_unique<TTemplateXMLFile>(name, isMethod ? ttMethod : ttProtocol);
    result->Store = store;
    if (fullLoad) {
        // A full load returns an object even when no document was found, so the caller has to look
        // at Loaded or Objects. The header-only path returns null instead.
        result->Load();
        return result;
    }
    if (!result->ReadHeaderOnly())
        return nullptr;
    return result;
}

// Works on copies of the template's objects, so the marks and suffixes of one run do not get into
// the template. Returns the caller's success code, 0 when the settings were not saved, or 1 after
// an exception.
int32_t TTemplateManager::WriteToTestRun(TTemplateXMLFile& templateFile, const TIDString& testRunId,
    const TCellArray& inactiveWells, bool withLayout, pugi::xml_node layoutNode, int32_t success)
{
    try {
        // Templates from the list carry only their header, so their objects are read now.
        if (!templateFile.Loaded)
            templateFile.Load();
        TSettingIDXMLFile settings(testRunId);
        settings.CopyObjectsFrom(templateFile);
        const QString wells = inactiveWellsText(inactiveWells);
        for (const auto& object : settings.Objects) {
            if (object->ObjectClass != QLatin1String("TProcessChain"))
                continue;
            // Several objects may have this class, but only the one whose id is exactly the class
            // name records the template's name. The test works only before the run suffix is
            // added.
            if (object->ID == QLatin1String("TProcessChain"))
                object->Attributes.push_back(
                    {QStringLiteral("BasedOnTemplate"), templateFile.Name, QStringLiteral("256")});
            // With no inactive wells an existing value stays as it is.
            if (wells.isEmpty())
                continue;
            auto attribute = std::find_if(object->Attributes.begin(), object->Attributes.end(),
                [](const TAttribute& a) { return a.Name == QLatin1String("InaktiveWells"); });
            // A chain object without the attribute would lose the run's inactive wells.
            if (attribute == object->Attributes.end())
                object->Attributes.push_back({QStringLiteral("InaktiveWells"), wells, QStringLiteral("256")});
            else
                attribute->Value += wells;
        }
        // This comes after the loop, which compares ids without the suffix: "TProcessChain_12"
        // would no longer match.
        appendRunSuffix(settings, testRunId);
        return settings.Save(withLayout, layoutNode) ? success : 0;
    } catch (const std::exception& e) {
        LogTemplateInformation(QStringLiteral("Template %1 not written into test run %2: %3")
                                   .arg(templateFile.Name, testRunId.ID1, QString::fromUtf8(e.what())));
        return 1;
    }
}

// Returns 9 when the run already has valid settings, 6 after writing a protocol template, 7 after
// a method template and 8 when none was found. A write that failed gives 0 or 1, and 10 replaces
// any of these when the reader supplied evaluation settings.
int32_t TTemplateManager::ApplyTemplateOnOpen(const QString& protocolName, TSettingsType scope,
    const TIDString& testRunId, TMessTypID messTyp, bool hasCycles, bool withLayout)
{
    ISettingsManager* settings = GetSettingsManager();
    // Existing valid settings win, so opening a run again does not overwrite them.
    if (settings && settings->HasValidSettingsDocument(scope, testRunId))
        return 9;
    const bool reopening = IsReloadingTestRun() || m_resetting;
    // The reader's settings are not looked up on reopening, so 10 cannot be returned then.
    const bool readerSettings = !reopening && HasReaderEvaluationSettings(testRunId.ID1);
    LoadTemplates(messTyp, hasCycles, true);
    TTemplateXMLFile* chosen = FindProtocolTemplate(protocolName);
    int32_t code = 6;
    // The protocol's template is used on a first opening without reader settings; otherwise the
    // method template takes its place. While m_clearing is set this switch is skipped: a protocol
    // template found above is kept even on a reset, and if there is none the result is 8.
    if (!(chosen && !reopening && !readerSettings) && !m_clearing) {
        chosen = FindMethodTemplate(messTyp);
        code = 7;
    }
    if (!chosen)
        code = 8;
    else
        code = WriteToTestRun(*chosen, testRunId, {}, withLayout, {}, code);
    // The template has still been written at this point; only the returned code changes.
    return readerSettings ? 10 : code;
}

int32_t TTemplateManager::SaveSettingsFromTemplate(TTemplateXMLFile* templateFile, TSettingsType,
    const TIDString& testRunId, TMessTypID messTyp, bool hasCycles, const TCellArray& inactiveWells, bool withLayout,
    pugi::xml_node layoutNode)
{
    // Codes 1 to 4 go back before anything is written. A null template is caught here as well, so
    // the dereference below is sound.
    const int32_t code = CheckTemplate(templateFile, messTyp, hasCycles);
    if (code != 5)
        return code;
    return WriteToTestRun(
        *templateFile, testRunId, inactiveWells, withLayout, layoutNode, templateFile->TempType == ttMethod ? 7 : 6);
}

// Reverses WriteToTestRun: the run's objects are copied and freed of what belongs to that run. The
// result has no name yet; SaveTemplateAs sets it.
std::unique_ptr<TTemplateXMLFile> TTemplateManager::CreateTemplateFromTestRun(
    TSettingsType scope, const TIDString& testRunId, TTemplateType type, bool hasCycles, TMessTypID messTyp)
{
    if (scope != stTestrun)
        return nullptr;
    TSettingIDXMLFile settings(testRunId);
    // If the run has no readable document the result holds no objects, and SaveTemplate will
    // refuse it.
    settings.Load();
    auto result = std::make_unique<TTemplateXMLFile>(QString(), type);
    result->HasCycles = hasCycles;
    result->AllowedMethods = DefaultAllowedMethods(messTyp);
    result->CopyObjectsFrom(settings);
    for (const auto& object : result->Objects) {
        if (object->ObjectClass == QLatin1String("TProcessChain"))
            for (TAttribute& attribute : object->Attributes)
                if (attribute.Name == QLatin1String("InaktiveWells")) {
                    // The inactive wells belong to the run, not to the template. WriteToTestRun
                    // appends to this value, so wells left here would turn up in each run the
                    // template is applied to.
                    attribute.Value.clear();
                    break;
                }
        // Only the last underscore counts: "A_B_12" becomes "A_B". An id without an underscore
        // stays whole.
        const qsizetype cut = object->ID.lastIndexOf(QLatin1Char('_'));
        if (cut >= 0)
            object->ID.truncate(cut);
    }
    return result;
}

// Groups measurement types that can share a template, so one made from MESSID_ABSORP also fits
// MESSID_SPECTRO.
TAMessTypID TTemplateManager::DefaultAllowedMethods(TMessTypID messTyp)
{
    switch (messTyp) {
    case MESSID_FLUO1:
    case MESSID_FLUOM:
    case MESSID_TRF2:
    case MESSID_DUALFLUO:
    case MESSID_ALPHA:
    case MESSID_TRF: {
        TAMessTypID methods {MESSID_FLUO1, MESSID_FLUOM, MESSID_DUALFLUO, MESSID_TRF, MESSID_TRF2};
        // The connected reader's code decides about MESSID_ALPHA, not the type that was passed in.
        if (IsReaderCodeQUOrHA(readerTypeCode()))
            methods.push_back(MESSID_ALPHA);
        return methods;
    }
    case MESSID_POLAR1:
        return {MESSID_POLAR1};
    case MESSID_ABSORP:
    case MESSID_SPECTRO:
        return {MESSID_ABSORP, MESSID_SPECTRO};
    case MESSID_LUMI:
    case MESSID_DUALLUMI:
        return {MESSID_LUMI, MESSID_DUALLUMI};
    case MESSID_NEPHEL:
        return {MESSID_NEPHEL};
    case MESSID_UNDEF:
        break;
    }
    // With an empty list CheckTemplate answers 2 for every measurement type.
    return {};
}

// Name and description are changed in the object before the save and stay changed if it fails. The
// objects must be loaded, since SaveTemplate refuses a template without any.
bool TTemplateManager::SaveTemplateAs(
    TTemplateXMLFile* templateFile, const QString& name, const QString& description, bool keepOwnProtocols)
{
    if (!templateFile)
        return false;
    templateFile->Description = description;
    templateFile->Name = name;
    // The stored header has to be read before the save below can replace it.
    const std::unique_ptr<TTemplateXMLFile> existing
        = LoadTemplateFile(name, false, templateFile->TempType == ttMethod);
    // Saving over an existing template keeps the protocols assigned to that one. Callers that have
    // just edited the list pass keepOwnProtocols as true, or their change would be lost here.
    if (!keepOwnProtocols && existing)
        templateFile->AssignedProtocols = existing->AssignedProtocols;
    return templateFile->SaveTemplate(false);
}

int32_t TTemplateManager::AssignProtocolToTemplate(TTemplateXMLFile* templateFile, TProtocol* protocol)
{
    if (!protocol)
        return 1;
    // This also catches a null template, so templateFile can be used freely below.
    const int32_t code = CheckTemplate(templateFile, protocol->MessTyp, protocol->HasCycles);
    if (code != 5)
        return code;
    if (protocol->AssignedTemplate) {
        // The same template is recognised by name, not by pointer. Here 8 means already assigned,
        // unlike the 8 of ApplyTemplateOnOpen.
        if (protocol->AssignedTemplate->Name == templateFile->Name)
            return 8;
        // A protocol belongs to one template at a time.
        UnassignProtocol(protocol);
    }
    // Only the list in memory changes. This method does not save the template or set the
    // protocol's AssignedTemplate.
    templateFile->AssignedProtocols.append(protocol->Name);
    return templateFile->TempType == ttMethod ? 7 : 6;
}

void TTemplateManager::UnassignProtocol(TProtocol* protocol)
{
    if (!protocol || !protocol->AssignedTemplate)
        return;
    TTemplateXMLFile* owner = protocol->AssignedTemplate;
    // Must come before the removal: Load reads the header again and would bring the removed name
    // back. It is needed at all because a template without objects cannot be saved.
    if (!owner->Loaded)
        owner->Load();
    owner->RemoveProtocol(protocol->Name);
    // The last argument keeps the shortened list. With false, the stored list, which still names
    // the protocol, would be taken over.
    SaveTemplateAs(owner, owner->Name, owner->Description, true);
    protocol->AssignedTemplate = nullptr;
}

void TTemplateManager::CleanUpAssignedProtocols()
{
    // The templates come first because ReadProtocols links each protocol to them. There is no
    // filter, and method templates are left out.
    LoadTemplates(MESSID_UNDEF, false, false);
    ReadProtocols();
    // Without the protocols or their measurement types every assignment would look stale.
    if (!m_protocolsRead || MessTypeMapping().empty()) {
        LogTemplateInformation(
            QStringLiteral("Template assignments not checked: the protocols or the measurement types could not "
                           "be read."));
        return;
    }
    for (const auto& entry : m_templates) {
        if (!entry->Loaded)
            entry->Load();
        // Collected separately, because removing entries while the loop walks AssignedProtocols
        // would break the iteration.
        QStringList stale;
        for (const QString& name : entry->AssignedProtocols) {
            // An assignment stays when some protocol has that exact name and still fits by type
            // and cycles. It goes when the protocol was deleted, or when it now has cycles and the
            // template does not.
            const bool fits = std::any_of(m_protocols.begin(), m_protocols.end(), [&](const TProtocol& protocol) {
                return protocol.Name == name && CheckTemplate(entry.get(), protocol.MessTyp, protocol.HasCycles) == 5;
            });
            if (!fits)
                stale << name;
        }
        // A stale name listed twice is also in this list twice, so each call removes one of its
        // entries.
        for (const QString& name : stale)
            entry->RemoveProtocol(name);
        // Templates without stale entries are not written.
        if (!stale.isEmpty())
            SaveTemplateAs(entry.get(), entry->Name, entry->Description, true);
    }
}

// Both flags hold until the next call and act only in ApplyTemplateOnOpen. Resetting alone leads
// to the method template, while resetting with clearing keeps the protocol's own template.
void TTemplateManager::SetSettingsReset(bool resetting, bool clearing)
{
    m_resetting = resetting;
    m_clearing = clearing;
}

} // namespace kivo
