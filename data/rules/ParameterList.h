#pragma once
// The protocol parameters of one test run, one TParameter per semantic id, read through typed getters by id. It
// travels with the run's process chain; the engine also keeps small lists of its own in XML.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "model/Parameter.h"

#include <QString>

#include <pugixml.hpp>

#include <bitset>
#include <memory>

namespace kivo {

class TEvalSMMap;

using TSemaIdSet = std::bitset<SemaIdCount>;

class TParameterList {
public:
    TParameterList() = default;
    TParameterList(const TParameterList&) = delete;
    TParameterList& operator=(const TParameterList&) = delete;
    virtual ~TParameterList() = default;

    // The parameters of a test run: every id the map supplies, ids ascending, except those read per measurement
    // record (SM_VolOfPump and SP_WaveLength are kept), with the well-scan parameter of the scan mode in place of
    // the ids SP_ScanLayout to SP_ScanMatrixResolution.
    static std::unique_ptr<TParameterList> Create(TEvalSMMap& map);
    // The parameters stored in the element's children, read as plain TParameter; unreadable children are skipped.
    static std::unique_ptr<TParameterList> CreateFromXML(pugi::xml_node element);
    // One "Parameter" child (attribute "ID" counting from 0) per id of the set that has a parameter, ids ascending.
    void SaveToXML(pugi::xml_node element, const TSemaIdSet& ids) const;

    // Takes the parameter and marks its id present; false (and the parameter freed) for nil or a name listed
    // already.
    bool AddParameter(std::unique_ptr<TParameter> parameter);
    // The former list position, -1 when the id had no parameter.
    int RemoveParameter(TSemaId id);

    // Nil when the id is not present, whatever the list holds.
    TParameter* GetParameter(TSemaId id) const;
    bool HasParameter(TSemaId id) const { return GetParameter(id) != nullptr; }
    int Count() const { return m_parameters.Count(); }
    TParameter* GetParameterByIndex(int index) const { return m_parameters.GetItem(index); }
    const TSemaIdSet& PresentIds() const { return m_present; }

    // tpUndef when absent.
    virtual TSemaTypes GetSemaType(TSemaId id) const;
    static bool HasSemaType(const TParameter* parameter, TSemaTypes kind);

    // Values of existing parameters only; nothing when the run lacks the id.
    void SetComment(const QString& text);
    void SetConcUnit(const QString& text);
    void SetPathLengthCorrection(bool used, double volume, double factor);

    // True, with the output written, only when the id is present, its parameter is of the getter's kind and the
    // parameter's own getter succeeds; otherwise the output keeps what the caller preset.
    bool GetBoolValue(TSemaId id, int index, bool& value) const;
    bool GetIntValue(TSemaId id, int index, int32_t& value) const;
    bool GetDoubleValue(TSemaId id, int index, double& value) const;
    bool GetStringValue(TSemaId id, int index, QString& value) const;
    bool GetMessTypIdValue(TSemaId id, int index, TMessTypID& value) const;
    bool GetMessPosValue(TSemaId id, int index, TMessPos& value) const;
    bool GetMessModeValue(TSemaId id, int index, TMessMode& value) const;
    bool GetWellShapeValue(TSemaId id, int index, TWellShapes& value) const;
    bool GetGridTypeValue(TSemaId id, int index, TGridTypes& value) const;
    bool GetDirectionsValue(TSemaId id, int index, TDirections& value) const;
    bool GetShakeModeValue(TSemaId id, int index, TShakeMode& value) const;
    bool GetObjectValue(TSemaId id, const TParameter*& value) const;

private:
    // Builds and adds the well-scan parameter of the map's scan mode; false when the mode has none.
    bool CreateScanParameter(TEvalSMMap& map);
    // The map's parameter of every id of the set, ascending; each accepted one marks its id present.
    void AddParameterSet(TEvalSMMap& map, std::initializer_list<TSemaId> ids);
    // The parameter of the id when it is of that kind.
    const TParameter* Typed(TSemaId id, TSemaTypes kind) const;
    void SetFirstValueText(TSemaId id, const QString& text);

    TStrIndexedList<TParameter> m_parameters;
    TSemaIdSet m_present;
};

} // namespace kivo
