#pragma once
// The template manager: lists the templates of the method, common and user stores and the protocols of the reader
// database, decides which templates fit a run or a protocol, applies one to a run that has no settings yet, writes a
// template's settings into a run, makes a template from a run's settings and keeps protocol assignments consistent.
// Result codes (CheckTemplate, AssignProtocolToTemplate, SaveSettingsFromTemplate, ApplyTemplateOnOpen): 0 run
// document not saved, 1 no template or an error, 2 measurement type not allowed, 3 template with cycles for a run
// without, 4 the reverse, 5 fits, 6 protocol template applied or assigned, 7 method template, 8 none applies or
// already assigned to this template, 9 the run has settings already, 10 the reader software's evaluation.

#include "settings/SettingsContracts.h"
#include "settings/templates/TemplateFiles.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

// One test protocol of the reader database.
struct TProtocol {
    QString Name;
    TMessTypID MessTyp = MESSID_FLUO1;
    QString MethodText;
    bool HasCycles = false;
    TTemplateXMLFile* AssignedTemplate = nullptr; // a listed template of the manager, not owned
};

struct TMessMapping {
    int32_t Conf = 0;
    QString Method;
};
// The measurement-type mapping of the reader database, process-wide.
std::vector<TMessMapping>& MessTypeMapping();

namespace Templates {
// Fills the mapping from "MessTypDefinition"; a missing or empty table is reported once per call. A Conf that is
// no integer or a Method that is no measurement type skips its record, logged.
void ReadMessTypes();
} // namespace Templates

// The last mapping entry of that Conf; MESSID_FLUO1 with more than one chromatic is MESSID_FLUOM.
TMessTypID MessTypIdFromConf(int32_t conf, int32_t chromaticCount);

class TTemplateManager : public ITemplateManager {
public:
    TTemplateManager() = default;
    ~TTemplateManager() override = default;

    void Reset();
    void LoadTemplates(TMessTypID messTyp, bool hasCycles, bool withMethodTemplates) override;
    int TemplateCount() const { return int(m_templates.size()); }
    TTemplateXMLFile* GetTemplate(int index) const;
    QStringList GetTemplateNames() const override;
    // Reads the protocols first when they were not read.
    int ProtocolCount();
    TProtocol* GetProtocol(int index);
    bool ProtocolsRead() const { return m_protocolsRead; }
    void ReadProtocols();
    static QString GetCommonTemplateDir();
    static QString GetMethodTemplateDir();
    static QString GetUserTemplateDir();

    static int32_t CheckTemplate(const TTemplateXMLFile* templateFile, TMessTypID messTyp, bool hasCycles);
    TTemplateXMLFile* FindProtocolTemplate(const QString& protocolName) const;
    TTemplateXMLFile* FindMethodTemplate(TMessTypID messTyp) const;
    bool TemplateExists(const QString& name, bool isMethod) override;
    // The template as loaded from the store it is found in.
    std::unique_ptr<TTemplateXMLFile> LoadTemplateFile(const QString& name, bool fullLoad, bool isMethod) override;
    // The template as loaded from that store only; it keeps reading from there.
    static std::unique_ptr<TTemplateXMLFile> LoadTemplateFile(
        const QString& name, bool fullLoad, bool isMethod, const QString& store);

    int32_t ApplyTemplateOnOpen(const QString& protocolName, TSettingsType scope, const TIDString& testRunId,
        TMessTypID messTyp, bool hasCycles, bool withLayout) override;
    int32_t SaveSettingsFromTemplate(TTemplateXMLFile* templateFile, TSettingsType scope, const TIDString& testRunId,
        TMessTypID messTyp, bool hasCycles, const TCellArray& inactiveWells, bool withLayout,
        pugi::xml_node layoutNode) override;
    std::unique_ptr<TTemplateXMLFile> CreateTemplateFromTestRun(TSettingsType scope, const TIDString& testRunId,
        TTemplateType type, bool hasCycles, TMessTypID messTyp) override;
    static TAMessTypID DefaultAllowedMethods(TMessTypID messTyp);
    bool SaveTemplateAs(TTemplateXMLFile* templateFile, const QString& name, const QString& description,
        bool keepOwnProtocols) override;

    int32_t AssignProtocolToTemplate(TTemplateXMLFile* templateFile, TProtocol* protocol);
    void UnassignProtocol(TProtocol* protocol);
    // Removes assignments to protocols that no longer fit; changes nothing when the protocols or the
    // measurement types cannot be read.
    void CleanUpAssignedProtocols();

    // While a run's settings are reset (and, clearing, removed) and loaded again.
    void SetSettingsReset(bool resetting, bool clearing) override;

private:
    // Writes the template's objects as the run's settings; 0, 1 or the given success code.
    int32_t WriteToTestRun(TTemplateXMLFile& templateFile, const TIDString& testRunId, const TCellArray& inactiveWells,
        bool withLayout, pugi::xml_node layoutNode, int32_t success);

    std::vector<std::unique_ptr<TTemplateXMLFile>> m_templates;
    std::vector<TProtocol> m_protocols;
    bool m_protocolsRead = false;
    bool m_resetting = false;
    bool m_clearing = false;
};

} // namespace kivo
