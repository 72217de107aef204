/*
 * Builds the layout of a microplate: wells placed by name, the contents and groups they are
 * assigned to, and the injections they receive. A plate owns its wells, while groups and contents
 * only refer to them, so each assignment is kept twice, as a pointer in the well and as an entry
 * in a list. SetContent and SetGroup on the well keep both sides in step. Lookup by row and column
 * runs through a position index that is built on first use and dropped when a well is removed. The
 * last function orders group indexes by their letter names.
 */
#include "model/PlateLayout.h"

#include "core/PlateGeometry.h"
#include "core/StringUtils.h"
#include "core/errors/HandledException.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace kivo {

TInjection::TInjection(
    int32_t pumpIndex, double volume, int32_t startCycle, double startTime, int32_t pumpForVolume, int32_t speed)
    : Volume(volume)
    , StartCycle(startCycle)
    , StartTime(startTime)
    , PumpForVolume(pumpForVolume)
    , Speed(speed)
    , PumpIndex(pumpIndex)
{ }

double TInjection::GetDuration() const
{
    // A speed or volume that is not positive gives 0, which also keeps the division away from a
    // zero speed. Volume 50 at speed 100 gives 0.5.
    return Speed > 0 && Volume > 0 ? Volume / Speed : 0;
}

// ---- TContent

TContent::TContent(const QString& name, double concentration, const QString& concentrationUnit, double dilution)
    : TNamedObject(name)
    , Concentration(concentration)
    , ConcentrationUnit(concentrationUnit)
    , Dilution(dilution)
    , m_contentId(ContentIdFromText(name))
{
    // Contents only refer to wells; removing one from this list must not free it, because the
    // plate owns it.
    m_wells.SetOwnsObjects(false);
}

void TContent::AddWell(TWell* well)
{
    if (!well)
        return;
    // Only the new link is set here. A well that already has another content must go through
    // SetContent, which takes it out of the former content's list first.
    well->m_content = this;
    m_wells.Add(well);
}

void TContent::RemoveWell(TWell* well)
{
    if (!well)
        return;
    well->m_content = nullptr;
    m_wells.Remove(well);
}

// ---- TWell

TWell::TWell(const QString& name, TContent* content, TGroup* group, TInjectionList injections, const QString& sampleId)
    : TNamedObject(name)
    , m_content(content)
    , m_injections(std::move(injections))
    , m_sampleId(sampleId)
    , m_group(group)
{
    // Checked ahead of parsing because ParseRow answers 0 for an empty name instead of failing.
    // The constructor stores the content and group pointers but does not enter the well in their
    // lists.
    if (name.isEmpty())
        throw EHandledException(QStringLiteral("A well name must not be empty"), QStringLiteral("EConvertError"),
            QStringLiteral("Invalid well name"), QStringLiteral("TWell.Create"), false);
    m_row = ParseRow(name);
    if (!ParseColumn(name, m_column))
        throw EHandledException(
            QStringLiteral("'%1' is not a valid well name: '%2' is not a valid integer value").arg(name, name.mid(1)),
            QStringLiteral("EConvertError"), QStringLiteral("Invalid well name"), QStringLiteral("TWell.Create"),
            false);
}

int32_t TWell::ParseRow(const QString& name)
{
    if (name.isEmpty())
        return 0;
    const int code = name[0].unicode();
    // Upper-case letters give rows 1 to 26 and lower-case ones continue from there: 'B' is 66 - 65
    // + 1 = 2, 'a' is 97 - 70 = 27.
    return code >= 'A' && code <= 'Z' ? code - 'A' + 1 : code - 70;
}

bool TWell::ParseColumn(const QString& name, int32_t& column)
{
    int value = 0;
    // Everything after the first character must be a number, so "B12" gives 12. On failure the
    // caller's column stays unchanged.
    if (name.size() < 2 || !TryStrToInt(name.mid(1), value))
        return false;
    column = value;
    return true;
}

void TWell::SetContent(TContent* content)
{
    // The former content has to let go first: RemoveWell clears m_content, so running it after
    // AddWell would wipe out the new link.
    if (m_content && m_content != content)
        m_content->RemoveWell(this);
    if (content)
        content->AddWell(this);
    else
        m_content = nullptr;
}

void TWell::SetGroup(TGroup* group)
{
    // The former group lets the well go, so that a well never lies in two groups' lists.
    if (m_group && m_group != group)
        m_group->RemoveWell(this);
    if (group)
        group->AddWell(this);
    m_group = group;
}

TInjection* TWell::GetInjection(int index) const
{
    // The well keeps ownership of the injection; an index out of range gives null.
    return index >= 0 && index < InjectionCount() ? m_injections[size_t(index)].get() : nullptr;
}

void TWell::AddInjection(std::unique_ptr<TInjection> injection)
{
    if (injection)
        m_injections.push_back(std::move(injection));
}

// ---- TWellGroup

TWellGroup::TWellGroup(const QString& name, bool ownsWells)
    : TNamedObject(name)
{
    // The plate passes true and groups pass false, so a well listed in both is freed by the plate
    // alone.
    m_wells.SetOwnsObjects(ownsWells);
}

int TWellGroup::InsertWell(TWell* well)
{
    const int at = m_wells.Add(well);
    if (at >= 0 && m_positionsValid) {
        // A valid index is extended in place, and a position already taken keeps its first well,
        // matching what RebuildPositions yields. An invalid index is left for GetWellAt to
        // rebuild.
        const qint64 key = PositionKey(well->Row(), well->Column());
        if (!m_positions.contains(key))
            m_positions.insert(key, well);
    }
    return at;
}

int TWellGroup::RemoveWellEntry(TWell* well)
{
    // The list frees an owned well, so the index is dropped before.
    m_positionsValid = false;
    m_positions.clear();
    return m_wells.Remove(well);
}

void TWellGroup::RebuildPositions() const
{
    m_positions.clear();
    m_positions.reserve(m_wells.Count());
    // Backwards, so that the first of equal positions wins.
    for (int i = m_wells.Count() - 1; i >= 0; --i) {
        TWell* well = m_wells.GetItem(i);
        m_positions.insert(PositionKey(well->Row(), well->Column()), well);
    }
    m_positionsValid = true;
}

TWell* TWellGroup::GetWellAt(int32_t row, int32_t column) const
{
    // A const lookup may therefore write the index, which matters if plates are read from several
    // threads.
    if (!m_positionsValid)
        RebuildPositions();
    return m_positions.value(PositionKey(row, column), nullptr);
}

int TWellGroup::CountWellsOfContentType(TContentID id) const
{
    int count = 0;
    // Wells without content are not counted, even when the id asked for is CONTID_UNDEF.
    for (const TWell* well : m_wells)
        if (well->Content() && well->Content()->ContentId() == id)
            ++count;
    return count;
}

bool TWellGroup::HasContentType(TContentID id) const
{
    for (const TWell* well : m_wells)
        if (well->Content() && well->Content()->ContentId() == id)
            return true;
    return false;
}

bool TWellGroup::ContainsContentName(const QString& name) const
{
    for (const TWell* well : m_wells)
        if (well->Content() && well->Content()->Name() == name)
            return true;
    return false;
}

bool TWellGroup::HasReplicates(TContentID id) const
{
    for (const TWell* well : m_wells) {
        const TContent* content = well->Content();
        if (!content)
            continue;
        const TContentID kind = content->ContentId();
        if (kind == CONTID_UNDEF)
            continue;
        // CONTID_UNDEF acts as a wildcard for every defined kind except blanks and the negative
        // and positive controls. The count below covers all wells of the content, not just those
        // in this group.
        const bool qualifies = id == kind
            || (id == CONTID_UNDEF && kind != CONTID_BLANK && kind != CONTID_NEGCONTROL && kind != CONTID_POSCONTROL);
        if (qualifies && content->WellCount() > 1)
            return true;
    }
    return false;
}

bool TWellGroup::HasDilutedContent() const
{
    for (const TWell* well : m_wells) {
        const TContent* content = well->Content();
        // A factor of 1 means undiluted; NaN, zero and negative values do not count as a dilution
        // either.
        if (content && !std::isnan(content->Dilution) && content->Dilution > 0 && content->Dilution != 1)
            return true;
    }
    return false;
}

// ---- TGroup

TGroup::TGroup(const QString& name, TPlate* plate)
    : TWellGroup(name, false)
    , m_plate(plate)
{ }

TContent* TGroup::AddContent(std::unique_ptr<TContent> content)
{
    // Ownership is released only once the list has accepted the content; after a refusal the
    // unique_ptr still frees it and the caller gets null.
    if (!content || m_contents.Add(content.get()) < 0)
        return nullptr;
    return content.release();
}

// ---- TPlate

TPlate::TPlate(const QString& name, int32_t numberOfWells, double wellWidth, TWellShapes wellShape)
    : TWellGroup(name, true)
    , m_numberOfWells(numberOfWells)
    , m_wellWidth(wellWidth)
    , m_wellShape(wellShape)
{
    PlateGeometry(numberOfWells, m_rows, m_columns);
    for (auto [format, valueClass] : {std::pair {&DilutionFormat, vDilution},
             std::pair {&ConcentrationFormat, vConcentration}, std::pair {&VolumeFormat, vVolumes}}) {
        *format = InitNumberFormat(valueClass, tpQuality);
        format->Explicit = false;
    }
}

TWell* TPlate::AddWell(std::unique_ptr<TWell> well)
{
    if (!well || InsertWell(well.get()) < 0)
        return nullptr;
    return well.release();
}

TGroup* TPlate::AddGroup(std::unique_ptr<TGroup> group)
{
    if (!group || m_groups.Add(group.get()) < 0)
        return nullptr;
    return group.release();
}

void TPlate::ClearGroups()
{
    // Wells must not keep references into the groups and contents about to be freed.
    QSet<const TGroup*> groups;
    QSet<const TContent*> contents;
    for (const TGroup* group : m_groups) {
        groups.insert(group);
        for (const TContent* content : group->Contents())
            contents.insert(content);
    }
    for (TWell* well : Wells()) {
        // The fields are cleared directly, as the lists that SetGroup and SetContent would update
        // are about to go anyway. Links to groups or contents outside this plate's groups stay.
        if (groups.contains(well->Group()))
            well->m_group = nullptr;
        if (contents.contains(well->Content()))
            well->m_content = nullptr;
    }
    m_groups.Clear();
}

bool TPlate::GetWellLayoutInfo(
    int32_t row, int32_t column, QString& contentName, TContentID& contentId, QString& groupName, uint8_t& state) const
{
    const TWell* well = GetWellAt(row, column);
    if (!well)
        return false;
    // Without a content or group the matching outputs keep the caller's values, so the caller
    // should preset them.
    if (const TContent* content = well->Content()) {
        contentName = content->Name();
        contentId = content->ContentId();
    }
    if (const TGroup* group = well->Group())
        groupName = group->Name();
    state = well->State();
    return true;
}

// ---- TPlateManager

TPlate* TPlateManager::AddPlate(std::unique_ptr<TPlate> plate)
{
    if (!plate || m_plates.Add(plate.get()) < 0)
        return nullptr;
    return plate.release();
}

// ---- sort order of groups

TIArray SortIndexByContent(int count, const TPlate* plate)
{
    constexpr int maxValue = 125;
    std::vector<int> byValue(maxValue + 1, -1);
    for (int i = 0; i < count; ++i) {
        const TGroup* group = plate ? plate->GetGroup(i) : nullptr;
        int value = LettersToNumber(group ? group->Name() : QStringLiteral("A"));
        if (value < 1 || value > maxValue)
            value = 1;
        // A slot per name value replaces a comparison sort: if groups 0, 1 and 2 have the values
        // 3, 1 and 2, reading the slots upwards gives the order 1, 2, 0.
        byValue[size_t(value)] = i;
    }
    TIArray order(size_t(std::max(count, 0)), 0);
    size_t next = 0;
    for (int value = 1; value <= maxValue; ++value)
        if (byValue[size_t(value)] >= 0)
            order[next++] = byValue[size_t(value)];
    return order;
}

} // namespace kivo
