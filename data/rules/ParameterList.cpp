/*
 * Collects the protocol parameters of a run, one per sema id, and hands out their values by id and
 * kind. Create fills the list from the semantic map and CreateFromXML from a saved element; both
 * go through AddParameter, which keeps the owning list and the presence bits of m_present in step.
 * Reads go the other way: a typed getter asks Typed, which asks GetParameter, which tests the bit
 * before it searches by name. Code that adds or removes a parameter must update both members.
 */
#include "data/rules/ParameterList.h"

#include "core/FloatText.h"
#include "core/formats/FormatSettings.h"
#include "data/rules/SemaMap.h"

#include <algorithm>
#include <vector>

namespace kivo {

namespace {

bool validParameterId(TSemaId id)
{
    // Guards the bit set: an id below 0 or from SemaIdCount on has no bit to test or set.
    return id >= 0 && id < SemaIdCount;
}

} // namespace

std::unique_ptr<TParameterList> TParameterList::Create(TEvalSMMap& map)
{
    // The cursor must stand on the first record and the caches must be empty before any parameter
    // is created, or values read earlier from another record could end up in the list.
    map.First();
    map.ClearValueCaches();
    auto list = std::make_unique<TParameterList>();
    for (int i = 0; i < SemaIdCount; ++i) {
        const TSemaId id = TSemaId(i);
        // Values that change from well to well are left out, except the pump volume and the
        // wavelength, which are kept as parameters too.
        if (ContainsSemaId(PerWellSemaIds, id) && id != SM_VolOfPump && id != SP_WaveLength)
            continue;
        if (id == SN_ScanParameter) {
            list->CreateScanParameter(map);
            break; // SP_ScanLayout .. SP_ScanMatrixResolution belong to the scan parameter
        }
        // AddParameter refuses nil, so an id for which the map creates nothing simply stays
        // absent.
        list->AddParameter(map.CreateParameter(id));
    }
    return list;
}

void TParameterList::AddParameterSet(TEvalSMMap& map, std::initializer_list<TSemaId> ids)
{
    // Adds in ascending id order, whatever order the caller lists the ids in.
    std::vector<TSemaId> sorted(ids);
    std::sort(sorted.begin(), sorted.end());
    for (TSemaId id : sorted)
        AddParameter(map.CreateParameter(id));
}

// First adds the single parameters that the scan mode needs, then reads them back from this list
// through the typed getters and adds the scan parameter built from them. The single ones stay in
// the list beside it.
bool TParameterList::CreateScanParameter(TEvalSMMap& map)
{
    std::unique_ptr<TParameter> scan;
    // A value a getter cannot give stays 0.
    int32_t dimension = 0;
    TDirections direction = TDirections(0);
    double resolution = 0;
    switch (map.GetGridTypeValue(SP_ScanMode, 0)) {
    case gtOrbital: {
        AddParameterSet(map, {SP_ScanDiameter});
        double diameter = 0;
        GetDoubleValue(SP_ScanDiameter, 0, diameter);
        scan = std::make_unique<TOrbitalScanParameter>(diameter);
        break;
    }
    case gtMatrix: {
        AddParameterSet(
            map, {SP_ScanLayout, SP_ScanWidth, SP_ScanMatrixDim, SP_ScanDirection, SP_ScanMatrixResolution});
        double width = 0;
        QString layout;
        GetIntValue(SP_ScanMatrixDim, 0, dimension);
        GetDirectionsValue(SP_ScanDirection, 0, direction);
        GetDoubleValue(SP_ScanMatrixResolution, 0, resolution);
        GetDoubleValue(SP_ScanWidth, 0, width);
        GetStringValue(SP_ScanLayout, 0, layout);
        scan = std::make_unique<TMatrixScanParameter>(dimension, direction, resolution, width, layout);
        break;
    }
    case gtUserDefined:
        AddParameterSet(map, {SP_ScanMatrixDim, SP_ScanDirection, SP_ScanResolution});
        GetIntValue(SP_ScanMatrixDim, 0, dimension);
        GetDirectionsValue(SP_ScanDirection, 0, direction);
        GetDoubleValue(SP_ScanResolution, 0, resolution);
        scan = std::make_unique<TUserDefScanParameter>(dimension, direction, resolution);
        break;
    // Any other scan mode adds nothing at all; Create ignores the false and returns the list
    // without a scan parameter.
    default:
        return false;
    }
    return AddParameter(std::move(scan));
}

std::unique_ptr<TParameterList> TParameterList::CreateFromXML(pugi::xml_node element)
{
    auto list = std::make_unique<TParameterList>();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // The try block sits inside the loop, so an exception costs one child and not the rest of
        // the element.
        try {
            list->AddParameter(TParameter::CreateFromXML(child));
        } catch (...) {
            // An unreadable child is skipped; the others still count.
        }
    }
    return list;
}

// Writes in id order, not in the order of adding. "ID" counts only the parameters written: if
// three ids are asked for and the second is absent, the others get 0 and 1.
void TParameterList::SaveToXML(pugi::xml_node element, const TSemaIdSet& ids) const
{
    if (!element)
        return;
    int counter = 0;
    for (int id = 0; id < SemaIdCount; ++id) {
        if (!ids.test(size_t(id)))
            continue;
        const TParameter* parameter = GetParameter(TSemaId(id));
        if (!parameter)
            continue;
        pugi::xml_node node = element.append_child("Parameter");
        node.append_attribute("ID").set_value(counter++);
        parameter->SaveToXML(node);
    }
}

bool TParameterList::AddParameter(std::unique_ptr<TParameter> parameter)
{
    if (!parameter)
        return false;
    // The id is taken before the pointer is given away, as it is needed afterwards for the
    // presence bit.
    const TSemaId id = parameter->Id();
    // A negative position means the list did not take the parameter; the unique_ptr then frees it
    // and the bits stay as they were.
    if (m_parameters.Add(parameter.get()) < 0)
        return false;
    parameter.release();
    // A parameter with an id outside the range is still owned by the list, but has no bit and
    // cannot be found through GetParameter.
    if (validParameterId(id))
        m_present.set(size_t(id));
    return true;
}

int TParameterList::RemoveParameter(TSemaId id)
{
    TParameter* parameter = GetParameter(id);
    if (!parameter)
        return -1;
    // The bit goes together with the entry; left set, it would announce a parameter that the name
    // search no longer finds.
    m_present.reset(size_t(id));
    return m_parameters.Remove(parameter);
}

// The bit test answers for absent ids without a name search. For present ones the lookup relies on
// the parameter being listed under the text that SemaIdToStr gives.
TParameter* TParameterList::GetParameter(TSemaId id) const
{
    if (!validParameterId(id) || !m_present.test(size_t(id)))
        return nullptr;
    return m_parameters.GetByName(SemaIdToStr(id));
}

TSemaTypes TParameterList::GetSemaType(TSemaId id) const
{
    const TParameter* parameter = GetParameter(id);
    return parameter ? parameter->GetSemaType() : tpUndef;
}

bool TParameterList::HasSemaType(const TParameter* parameter, TSemaTypes kind)
{
    return parameter && parameter->GetSemaType() == kind;
}

// The gate of all typed getters: nil when the parameter is absent or of another kind. Nothing is
// converted, so an integer parameter asked for as a double counts as not there.
const TParameter* TParameterList::Typed(TSemaId id, TSemaTypes kind) const
{
    const TParameter* parameter = GetParameter(id);
    return HasSemaType(parameter, kind) ? parameter : nullptr;
}

// Changes index 0 only and does nothing when the list lacks the parameter; it never creates one.
void TParameterList::SetFirstValueText(TSemaId id, const QString& text)
{
    if (TParameter* parameter = GetParameter(id))
        parameter->SetValueText(text, 0);
}

void TParameterList::SetComment(const QString& text)
{
    SetFirstValueText(SP_Comment, text);
}

void TParameterList::SetConcUnit(const QString& text)
{
    SetFirstValueText(SP_ConcUnit, text);
}

void TParameterList::SetPathLengthCorrection(bool used, double volume, double factor)
{
    // The parameters read numbers in the program's format settings.
    const QChar separator = CurrentDecimalSeparator();
    // The flag is stored as text as well: "-1" for true and "0" for false.
    SetFirstValueText(SP_ABSPLCUsed, used ? QStringLiteral("-1") : QStringLiteral("0"));
    SetFirstValueText(SP_ABSPLCVol, GeneralFloatText(volume, 0, 15, separator));
    SetFirstValueText(SP_ABSPLCFact, GeneralFloatText(factor, 0, 15, separator));
}

// Like the getters after it, returns false without touching value when the parameter is absent or
// of another kind, so a default that the caller set beforehand survives.
bool TParameterList::GetBoolValue(TSemaId id, int index, bool& value) const
{
    const TParameter* p = Typed(id, tpBoolean);
    return p && p->GetBoolValue(value, index);
}

bool TParameterList::GetIntValue(TSemaId id, int index, int32_t& value) const
{
    const TParameter* p = Typed(id, tpInteger);
    return p && p->GetIntValue(value, index);
}

bool TParameterList::GetDoubleValue(TSemaId id, int index, double& value) const
{
    const TParameter* p = Typed(id, tpDouble);
    return p && p->GetDoubleValue(value, index);
}

bool TParameterList::GetStringValue(TSemaId id, int index, QString& value) const
{
    const TParameter* p = Typed(id, tpString);
    return p && p->GetStringValue(value, index);
}

bool TParameterList::GetMessTypIdValue(TSemaId id, int index, TMessTypID& value) const
{
    const TParameter* p = Typed(id, tpMessTypID);
    return p && p->GetMessTypIdValue(value, index);
}

bool TParameterList::GetMessPosValue(TSemaId id, int index, TMessPos& value) const
{
    const TParameter* p = Typed(id, tpMessPos);
    return p && p->GetMessPosValue(value, index);
}

bool TParameterList::GetMessModeValue(TSemaId id, int index, TMessMode& value) const
{
    const TParameter* p = Typed(id, tpMessMode);
    return p && p->GetMessModeValue(value, index);
}

bool TParameterList::GetWellShapeValue(TSemaId id, int index, TWellShapes& value) const
{
    const TParameter* p = Typed(id, tpWellShapes);
    return p && p->GetWellShapeValue(value, index);
}

bool TParameterList::GetGridTypeValue(TSemaId id, int index, TGridTypes& value) const
{
    const TParameter* p = Typed(id, tpGridTypes);
    return p && p->GetGridTypeValue(value, index);
}

bool TParameterList::GetDirectionsValue(TSemaId id, int index, TDirections& value) const
{
    const TParameter* p = Typed(id, tpDirections);
    return p && p->GetDirectionsValue(value, index);
}

bool TParameterList::GetShakeModeValue(TSemaId id, int index, TShakeMode& value) const
{
    const TParameter* p = Typed(id, tpShakeMode);
    return p && p->GetShakeModeValue(value, index);
}

// Takes no index, unlike the other getters: the object stands for the parameter as a whole.
bool TParameterList::GetObjectValue(TSemaId id, const TParameter*& value) const
{
    const TParameter* p = Typed(id, tpObject);
    return p && p->GetObjectValue(value);
}

} // namespace kivo
