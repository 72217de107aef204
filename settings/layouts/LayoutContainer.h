#pragma once
// A plate layout held apart from a test run: per well the content kind and name, group, dilution, concentration
// and sample ID, for the plate its IDs, concentration unit and path length correction. The layout manager moves
// layouts between this model, an open run's plate and the "Layout" element of settings and saved-layout documents.
// Readers are bounded: an entry outside the plate's geometry, or at a position read before, is dropped.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/StringUtils.h"
#include "model/PlateLayout.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class TProcessChain;

// One well of a layout; CONTID_UNDEF marks a well that is not in the layout.
class TWellContent {
public:
    TWellContent() = default;
    void Reset() { *this = TWellContent(); }
    std::unique_ptr<TWellContent> Clone() const { return std::make_unique<TWellContent>(*this); }
    // A nil well gives the defaults.
    static std::unique_ptr<TWellContent> CreateFromWell(const TWell* well);
    // Only a "Well" element with children is read; anything else gives the defaults.
    static std::unique_ptr<TWellContent> CreateFromXML(pugi::xml_node node);
    // Appends one "Well" element to parent.
    void WriteToXML(pugi::xml_node parent) const;

    int32_t Row = -1; // 0-based
    int32_t Column = -1; // 0-based
    QString ContentName;
    TContentID ContentID = CONTID_UNDEF;
    QString Group = QStringLiteral("A");
    double DilutionFactor = 1.0;
    double Concentration = 1.0; // NaN: no concentration
    QString SampleID;
};

using TWellGroupLayout = std::vector<std::unique_ptr<TWellContent>>;

// What the views read of a layout (the table view also takes a plate through IPlateLayoutInfo).
class ILayoutContainer {
public:
    virtual ~ILayoutContainer() = default;
    // Distinct trimmed group names, an empty one counted as "A"; a single group gives 0.
    virtual int GetVolumeGroupCount() const = 0;
    // 1-based position; without an entry there the outputs are left as they are.
    virtual void GetWellLayout(int32_t row, int32_t column, QString& contentName, TContentID& contentId, QString& group,
        bool& notInLayout) const = 0;
};

class TLayoutContainer : public TNoRefCountInterfacedObject, public ILayoutContainer, public IPlateLayoutInfo {
public:
    TLayoutContainer() = default;
    TLayoutContainer(const TLayoutContainer&) = delete;
    TLayoutContainer& operator=(const TLayoutContainer&) = delete;

    // Every field of the three groups, every entry cloned.
    std::unique_ptr<TLayoutContainer> Clone() const;
    // One default entry per well in row-major order, three empty plate IDs; no entries for a size without geometry.
    static std::unique_ptr<TLayoutContainer> CreateForPlateSize(int32_t plateSize);
    // Nil unless the chain is ready.
    static std::unique_ptr<TLayoutContainer> CreateFromChain(const TProcessChain* chain, const TSArray& plateIDs);
    // The "Layout" element; another node (or one without children) gives an empty layout. Entries are bounded by
    // the geometry of plateSize (1536 wells for a size without geometry).
    static std::unique_ptr<TLayoutContainer> CreateFromXML(
        pugi::xml_node node, int32_t wellShape, double wellWidth, int32_t plateSize = 1536);
    // Why the content and group names of a "Layout" element cannot be shown as names (a control, text direction or
    // invisible character, perhaps through a character reference); empty when they can.
    static QString NameRefusal(pugi::xml_node node);
    // Replaces the "Layout" child of node; allWells keeps empty wells too.
    void WriteToXML(pugi::xml_node node, bool allWells) const;

    // 0-based; nil when none.
    TWellContent* FindWell(int32_t row, int32_t column) const;
    bool HasContent(TContentID contentId) const;
    bool HasGroups() const { return GetVolumeGroupCount() > 1; }
    void ResetGroups();
    // PathLength and PLCFactor from PLCVolume, WellWidth and the well shape.
    void UpdatePathLength();
    // Clears the seven change flags.
    void ClearChangeFlags();

    int GetVolumeGroupCount() const override;
    void GetWellLayout(int32_t row, int32_t column, QString& contentName, TContentID& contentId, QString& group,
        bool& notInLayout) const override;
    int GroupCount() const override { return GetVolumeGroupCount(); }
    bool GetWellLayoutInfo(int32_t row, int32_t column, QString& contentName, TContentID& contentId, QString& groupName,
        uint8_t& state) const override;

    // Layout data.
    TWellGroupLayout Wells;
    TSArray PlateIDs;
    int32_t PlateSize = 96;
    QString ConcUnit;
    bool PLCUsed = false;
    double PLCVolume = 0; // µL
    double PLCFactor = 1.0; // 10 / PathLength
    double PathLength = 10.0; // mm
    bool SquareWells = false;
    double WellWidth = -1.0; // mm; -1 unknown

    // Change flags, set by the editor and the load of a saved layout.
    bool PlateIDsChanged = false;
    bool ContentChanged = false;
    bool ConcentrationsChanged = false;
    bool ConcUnitChanged = false;
    bool DilutionsChanged = false;
    bool SampleIDsChanged = false;
    bool PLCChanged = false;

    // Editor state, kept with the layout so that undo restores it too.
    int32_t ActivePage = 0;
    int32_t ContentButton = 0; // 0..6
    int32_t GroupIndex = 0;
    bool GroupsOn = false;
    int32_t IndexStart = 1;
    bool IndexIncrease = true;
    int32_t ReplicateCount = 1;
    bool ReplicatesHorizontal = true;
    double ConcStart = 1.0;
    double ConcStep = 1.0;
    double DilStart = 1.0;
    double DilStep = 1.0;
    int32_t ConcFillMode = 0; // 0 factor, 1 increment, 2 decrement
    int32_t DilFillMode = 0;

private:
    void CopyFieldsTo(TLayoutContainer& other) const;
};

// Nil and nil are equal; plate size, change flags and editor state are not compared.
bool LayoutsEqual(const TLayoutContainer* a, const TLayoutContainer* b);
// "A01;B12;" for the used wells in entry order.
QString UsedWellsText(const TLayoutContainer& layout);
// No list of measured wells (nullopt) fails unless nothing is used; names compare exactly.
bool AllUsedWellsMeasured(const std::optional<QStringList>& measuredWells, const QString& usedWells);
QStringList PlateWellNames(const TPlate& plate);
// Empty for a size without geometry.
QStringList PlateGeometryWellNames(int32_t plateSize);
bool LayoutFitsPlate(const TPlate& plate, const QString& usedWells);

// One saved layout document of the store "LayoutTemplateDB".
struct TSavedLayout {
    QString Name;
    int32_t PlateSize = 0;
    QString UsedWells;
};
using TSavedLayoutList = std::vector<TSavedLayout>;

inline const QString LayoutStoreName = QStringLiteral("LayoutTemplateDB");
inline const QString TestRunSettingsStoreName = QStringLiteral("TestrunSettings");
QString TestRunSettingsDocumentName(int32_t testRunNo);

// The documents of the layout store whose root is "LayoutTemplate" with a "LayoutContent" child.
TSavedLayoutList ReadSavedLayouts();
// Replaces the caller's IDs by the IDs stored with the run's layout, index by index; true when one was taken.
bool ReadStoredPlateIDs(int32_t testRunNo, TSArray& plateIDs);

} // namespace kivo
