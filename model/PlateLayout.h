#pragma once
// The layout of one test run's microplate: the plate with its wells, the groups the layout divides them into, the
// contents of each group and the injections of each well. It holds no measured values.
//
// Ownership: the plate manager owns its plates; a plate owns its wells and its groups; a group owns its contents.
// Groups and contents list wells without owning them, and a well refers to its group and content without owning
// them. Wells, groups and contents go into their lists only through the Add operations below, so that the name
// and position indexes stay exact; a second entry of a name already present is refused.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/formats/NumberFormats.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class TContent;
class TGroup;
class TPlate;
class TWell;

using TWellList = TStrIndexedList<TWell>;
using TContentList = TStrIndexedList<TContent>;
using TGroupList = TStrIndexedList<TGroup>;
using TPlateList = TStrIndexedList<TPlate>;

// One injection of one pump into one well; -1 marks what the reader did not give. Units are the reader's.
class TInjection {
public:
    TInjection(
        int32_t pumpIndex, double volume, int32_t startCycle, double startTime, int32_t pumpForVolume, int32_t speed);

    // volume / speed when both are positive, else 0.
    double GetDuration() const;

    double Volume = 0;
    int32_t StartCycle = -1; // 1-based cycle number
    double StartTime = -1.0;
    int32_t PumpForVolume = -1;
    int32_t Speed = -1;
    int32_t PumpIndex = 0; // 0..3
};
using TInjectionList = std::vector<std::unique_ptr<TInjection>>;

// What a group's wells hold, such as S1, B or X12; the kind comes from the first letter of the name.
class TContent : public TNamedObject {
public:
    TContent(const QString& name, double concentration, const QString& concentrationUnit, double dilution);

    TContentID ContentId() const { return m_contentId; }
    double Concentration = 0; // NaN: none
    QString ConcentrationUnit;
    double Dilution = 0; // NaN: none

    // Makes this the well's content and lists the well here (once).
    void AddWell(TWell* well);
    // Clears the well's content and takes the well off this content's list.
    void RemoveWell(TWell* well);
    int WellCount() const { return m_wells.Count(); }
    TWell* GetWell(int index) const { return m_wells.GetItem(index); }
    const TWellList& Wells() const { return m_wells; }

private:
    TContentID m_contentId;
    TWellList m_wells; // not owning
};

// One well, named by row letter and column number (A1, H12, a3). Rows beyond Z are written in lower case:
// row 27 is a, row 32 (the last of a 1536-well plate) is f.
class TWell : public TNamedObject {
public:
    // Stores the references only: the creator lists the well with its content and group. A name without a first
    // character, or whose rest is no decimal integer, throws EHandledException (kind "EConvertError").
    TWell(const QString& name, TContent* content = nullptr, TGroup* group = nullptr, TInjectionList injections = {},
        const QString& sampleId = QString());

    // 'A'..'Z' give 1..26; any other character its code minus 70 ('a' = 27); 0 for an empty name.
    static int32_t ParseRow(const QString& name);
    // The name from its second character on as a decimal integer; false when it is none.
    static bool ParseColumn(const QString& name, int32_t& column);

    int32_t Row() const { return m_row; }
    int32_t Column() const { return m_column; }
    TContent* Content() const { return m_content; }
    TGroup* Group() const { return m_group; }
    const QString& SampleId() const { return m_sampleId; }
    void SetSampleId(const QString& id) { m_sampleId = id; }
    uint8_t State() const { return m_state; }
    void SetState(uint8_t state) { m_state = state; }

    // Moves the well to the content (off its former one); none takes it off its content.
    void SetContent(TContent* content);
    // Moves the well to the group's list and off its former group's list; none takes it off its group.
    void SetGroup(TGroup* group);

    int InjectionCount() const { return int(m_injections.size()); }
    TInjection* GetInjection(int index) const;
    void AddInjection(std::unique_ptr<TInjection> injection);

private:
    friend class TContent;
    friend class TPlate;
    TContent* m_content = nullptr;
    uint8_t m_state = 0;
    TInjectionList m_injections;
    QString m_sampleId;
    TGroup* m_group = nullptr;
    int32_t m_row = 0;
    int32_t m_column = 0;
};

// A mark per well and value that the replicate statistics keep; 2 means not marked.
struct TWellMarker {
    TWell* Object = nullptr; // not owned
    uint8_t Mark = 2;
};

// A named collection of wells, the base of plate and group. Look-ups by name and by row and column go through
// hash indexes.
class TWellGroup : public TNamedObject {
public:
    int WellCount() const { return m_wells.Count(); }
    TWell* GetWell(int index) const { return m_wells.GetItem(index); }
    TWell* FindWell(const QString& name) const { return m_wells.GetByName(name); }
    // The first well with that row and column, or nil.
    TWell* GetWellAt(int32_t row, int32_t column) const;
    const TWellList& Wells() const { return m_wells; }

    int CountWellsOfContentType(TContentID id) const;
    bool HasContentType(TContentID id) const;
    bool ContainsContentName(const QString& name) const;
    // Whether a well's content of that kind lies in more than one well; with CONTID_UNDEF, whether any sample,
    // standard or control does (blanks and the two controls of a range do not count).
    bool HasReplicates(TContentID id) const;
    // Whether a well's content has a dilution that is a number, above 0 and not 1.
    bool HasDilutedContent() const;

protected:
    TWellGroup(const QString& name, bool ownsWells);
    // The appended index, or -1 for nil or a name already listed.
    int InsertWell(TWell* well);
    // The former index, or -1 when the well is not listed.
    int RemoveWellEntry(TWell* well);

private:
    static qint64 PositionKey(int32_t row, int32_t column) { return (qint64(row) << 32) | quint32(column); }
    void RebuildPositions() const;

    TWellList m_wells;
    mutable QHash<qint64, TWell*> m_positions;
    mutable bool m_positionsValid = true;
};

// A group of wells of the layout; owns its contents, lists its wells without owning them.
class TGroup : public TWellGroup {
public:
    explicit TGroup(const QString& name, TPlate* plate = nullptr);

    TPlate* Plate() const { return m_plate; }
    void SetPlate(TPlate* plate) { m_plate = plate; }

    // Lists the well without touching its group reference (TWell::SetGroup does both); -1 when refused.
    int AddWell(TWell* well) { return InsertWell(well); }
    int RemoveWell(TWell* well) { return RemoveWellEntry(well); }

    // Takes the content; nil (and the content freed) when its name is already present.
    TContent* AddContent(std::unique_ptr<TContent> content);
    int ContentCount() const { return m_contents.Count(); }
    TContent* GetContent(int index) const { return m_contents.GetItem(index); }
    TContent* FindContent(const QString& name) const { return m_contents.GetByName(name); }
    const TContentList& Contents() const { return m_contents; }

private:
    TPlate* m_plate = nullptr; // not owned
    TContentList m_contents;
};

// The layout as the views read it: per well its content, group and state.
class IPlateLayoutInfo {
public:
    virtual ~IPlateLayoutInfo() = default;
    virtual int GroupCount() const = 0;
    // Without a well at the position nothing is written and the answer is false; otherwise the content name and
    // id are written when the well has a content, the group name when it has a group, the state always.
    virtual bool GetWellLayoutInfo(int32_t row, int32_t column, QString& contentName, TContentID& contentId,
        QString& groupName, uint8_t& state) const = 0;
};

// One microplate: owns its wells and its groups. Rows and columns follow from the number of wells.
class TPlate : public TWellGroup, public IPlateLayoutInfo {
public:
    TPlate(const QString& name, int32_t numberOfWells, double wellWidth = 0, TWellShapes wellShape = wsRound);

    int32_t NumberOfWells() const { return m_numberOfWells; }
    double WellWidth() const { return m_wellWidth; }
    TWellShapes WellShape() const { return m_wellShape; }
    int32_t RowCount() const { return m_rows; }
    int32_t ColumnCount() const { return m_columns; }

    // Takes the well; nil (and the well freed) when its name is already present.
    TWell* AddWell(std::unique_ptr<TWell> well);

    // Takes the group; nil (and the group freed) when its name is already present.
    TGroup* AddGroup(std::unique_ptr<TGroup> group);
    // Frees every group with its contents; wells that referred to them lose their group and content.
    void ClearGroups();
    int GroupCount() const override { return m_groups.Count(); }
    TGroup* GetGroup(int index) const { return m_groups.GetItem(index); }
    TGroup* FindGroup(const QString& name) const { return m_groups.GetByName(name); }
    // Mutable for ordering (SetSorted); add through AddGroup.
    TGroupList& Groups() { return m_groups; }
    const TGroupList& Groups() const { return m_groups; }

    bool GetWellLayoutInfo(int32_t row, int32_t column, QString& contentName, TContentID& contentId, QString& groupName,
        uint8_t& state) const override;

    // How dilutions, concentrations and volumes of this plate are shown; kept with the test run's settings.
    TNumberFormatRec DilutionFormat;
    TNumberFormatRec ConcentrationFormat;
    TNumberFormatRec VolumeFormat;

private:
    int32_t m_numberOfWells;
    double m_wellWidth;
    TWellShapes m_wellShape;
    TGroupList m_groups;
    int32_t m_rows = 0;
    int32_t m_columns = 0;
};

// The plates of one test run (in practice one); owns them.
class TPlateManager {
public:
    TPlateManager() = default;
    TPlateManager(const TPlateManager&) = delete;
    TPlateManager& operator=(const TPlateManager&) = delete;

    // Takes the plate; nil (and the plate freed) when its name is already present.
    TPlate* AddPlate(std::unique_ptr<TPlate> plate);
    int PlateCount() const { return m_plates.Count(); }
    TPlate* GetPlate(int index) const { return m_plates.GetItem(index); }
    const TPlateList& Plates() const { return m_plates; }

private:
    TPlateList m_plates;
};

// The order of the first count groups of the plate by the letter value of their names (LettersToNumber; a position
// beyond the plate's groups counts as "A", a value outside 1..125 as 1). One group per value: a later group of the
// same value replaces an earlier one, so fewer entries than count may be filled; the rest stays 0.
TIArray SortIndexByContent(int count, const TPlate* plate);

} // namespace kivo
