/*
 * Holds a plate layout as a flat list of well entries, builds it from a live process chain, a
 * plate size or stored XML, and writes, compares and queries it. Entries count rows and columns
 * from 0, while live wells, well names and the GetWellLayout calls count from 1, so the
 * conversions happen where these meet. The path-length correction is stored as its volume alone;
 * factor and path length are worked out again on reading, for which the well width and shape must
 * already be set. The free functions at the end match used wells against plates and read layouts
 * and plate IDs through the data access layer.
 */
#include "settings/layouts/LayoutContainer.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/NameRules.h"
#include "core/PlateGeometry.h"
#include "core/XMLDocument.h"
#include "core/XmlValues.h"
#include "core/errors/AuditTrail.h"
#include "engine/ProcessChain.h"

#include <QDir>
#include <QSet>

#include <cmath>
#include <numbers>

namespace kivo {

namespace {

// The program keeps three plate IDs; a document holding more is not the program's.
constexpr int MaxPlateIDs = 3;

// A missing child reads like an empty one, because pugixml's null handles give an empty string;
// callers therefore need no test for presence.
QString childText(pugi::xml_node node, const char* name)
{
    return FromXml(node.child(name).text().get());
}

// "NAN" is the written form of no concentration; any other text that is no number reads as 0.
double readNumber(pugi::xml_node node, const char* name)
{
    const QString text = childText(node, name).trimmed();
    if (text.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0)
        return std::nan("");
    return XMLStrToFloatOrZero(text);
}

void appendText(pugi::xml_node parent, const char* name, const QString& text)
{
    parent.append_child(name).text().set(ToXml(text).constData());
}

// The group as it counts for volumes: a blank name is the default group "A". Case is kept, so "a"
// and "A" stay two groups.
QString groupKey(const QString& group)
{
    const QString trimmed = group.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("A") : trimmed;
}

// NaN never equals itself, so a plain comparison would make two wells without a concentration
// differ.
bool sameValueOrBothNaN(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b;
}

// Compares what a well holds, not where it is; the caller has to pair the entries by position
// first. Names are compared without outer blanks, but a blank group and "A" count as different
// here, unlike in groupKey.
bool sameEntry(const TWellContent& a, const TWellContent& b)
{
    return a.ContentName.trimmed() == b.ContentName.trimmed() && a.ContentID == b.ContentID
        && a.Group.trimmed() == b.Group.trimmed() && sameValueOrBothNaN(a.DilutionFactor, b.DilutionFactor)
        && sameValueOrBothNaN(a.Concentration, b.Concentration) && a.SampleID.trimmed() == b.SampleID.trimmed();
}

} // namespace

// A null well gives an entry with its default values, not a null pointer. Fields that do not apply
// to the well's content keep their defaults too.
std::unique_ptr<TWellContent> TWellContent::CreateFromWell(const TWell* well)
{
    auto entry = std::make_unique<TWellContent>();
    if (!well)
        return entry;
    // The live well counts from 1, the entry from 0: row 1, column 1 becomes 0/0.
    entry->Row = well->Row() - 1;
    entry->Column = well->Column() - 1;
    if (const TContent* content = well->Content()) {
        entry->ContentName = content->Name();
        entry->ContentID = content->ContentId();
        // A sample carries a dilution, where NaN means undiluted and becomes 1.0. The contents
        // from standard to positive control carry a concentration, which may stay NaN. The range
        // test depends on the order of the content ids, so a new id placed between these two would
        // get a concentration as well.
        if (entry->ContentID == CONTID_SAMPLE)
            entry->DilutionFactor = std::isnan(content->Dilution) ? 1.0 : content->Dilution;
        else if (entry->ContentID >= CONTID_STANDARD && entry->ContentID <= CONTID_POSCONTROL)
            entry->Concentration = content->Concentration;
    }
    if (const TGroup* group = well->Group())
        entry->Group = group->Name();
    entry->SampleID = well->SampleId();
    return entry;
}

// Gives a default entry, never null, when the node is no "Well" element or has no children. Row
// and column are taken as written, without a range check; TLayoutContainer::CreateFromXML does
// that, since it knows the plate's bounds.
std::unique_ptr<TWellContent> TWellContent::CreateFromXML(pugi::xml_node node)
{
    auto entry = std::make_unique<TWellContent>();
    if (!node || !node.first_child() || std::strcmp(node.name(), "Well") != 0)
        return entry;
    entry->ContentName = FromXml(node.attribute("ContentName").value());
    entry->Row = childText(node, "Row").trimmed().toInt();
    entry->Column = childText(node, "Column").trimmed().toInt();
    entry->ContentID = ReadXMLNodeEnum(node, QStringLiteral("ContentID"), TContentIDNames, CONTID_UNDEF, false);
    entry->Group = childText(node, "Group");
    entry->DilutionFactor = readNumber(node, "DilutionFactor");
    entry->Concentration = readNumber(node, "Concentration");
    entry->SampleID = childText(node, "SampleID");
    return entry;
}

// The content id is written as its name from TContentIDNames, the same table the reading side
// looks it up in. The id is used as the index, so it must lie within that table.
void TWellContent::WriteToXML(pugi::xml_node parent) const
{
    pugi::xml_node well = parent.append_child("Well");
    well.append_attribute("ContentName").set_value(ToXml(ContentName).constData());
    appendText(well, "Row", QString::number(Row));
    appendText(well, "Column", QString::number(Column));
    appendText(well, "ContentID", QString::fromLatin1(TContentIDNames[ContentID]));
    appendText(well, "Group", Group);
    appendText(well, "DilutionFactor", FloatToXMLString(DilutionFactor));
    appendText(well, "Concentration", FloatToXMLString(Concentration));
    appendText(well, "SampleID", SampleID);
}

// Leaves the wells out, because they are owned by unique pointers and Clone has to copy them one
// by one. The fields are listed by hand: a new one must be added here or it is lost in every
// clone.
void TLayoutContainer::CopyFieldsTo(TLayoutContainer& o) const
{
    o.PlateIDs = PlateIDs;
    o.PlateSize = PlateSize;
    o.ConcUnit = ConcUnit;
    o.PLCUsed = PLCUsed;
    o.PLCVolume = PLCVolume;
    o.PLCFactor = PLCFactor;
    o.PathLength = PathLength;
    o.SquareWells = SquareWells;
    o.WellWidth = WellWidth;
    o.PlateIDsChanged = PlateIDsChanged;
    o.ContentChanged = ContentChanged;
    o.ConcentrationsChanged = ConcentrationsChanged;
    o.ConcUnitChanged = ConcUnitChanged;
    o.DilutionsChanged = DilutionsChanged;
    o.SampleIDsChanged = SampleIDsChanged;
    o.PLCChanged = PLCChanged;
    o.ActivePage = ActivePage;
    o.ContentButton = ContentButton;
    o.GroupIndex = GroupIndex;
    o.GroupsOn = GroupsOn;
    o.IndexStart = IndexStart;
    o.IndexIncrease = IndexIncrease;
    o.ReplicateCount = ReplicateCount;
    o.ReplicatesHorizontal = ReplicatesHorizontal;
    o.ConcStart = ConcStart;
    o.ConcStep = ConcStep;
    o.DilStart = DilStart;
    o.DilStep = DilStep;
    o.ConcFillMode = ConcFillMode;
    o.DilFillMode = DilFillMode;
}

// A deep copy: the clone owns its own well entries in the same order, so changing one layout
// leaves the other as it was.
std::unique_ptr<TLayoutContainer> TLayoutContainer::Clone() const
{
    auto copy = std::make_unique<TLayoutContainer>();
    CopyFieldsTo(*copy);
    copy->Wells.reserve(Wells.size());
    for (const auto& entry : Wells)
        copy->Wells.push_back(entry->Clone());
    return copy;
}

// Makes one default entry for every position, row by row. With 8 rows and 12 columns, entry 12 is
// row 1, column 0. A geometry without rows gives a layout without wells.
std::unique_ptr<TLayoutContainer> TLayoutContainer::CreateForPlateSize(int32_t plateSize)
{
    auto layout = std::make_unique<TLayoutContainer>();
    layout->PlateSize = plateSize;
    layout->PlateIDs = TSArray(MaxPlateIDs);
    const TPlateDimensions size = PlateGeometry(plateSize);
    layout->Wells.reserve(size_t(size.Rows) * size.Columns);
    for (int32_t row = 0; row < size.Rows; ++row)
        for (int32_t column = 0; column < size.Columns; ++column) {
            auto entry = std::make_unique<TWellContent>();
            entry->Row = row;
            entry->Column = column;
            layout->Wells.push_back(std::move(entry));
        }
    return layout;
}

// Returns null when there is no chain or it is not ready, so callers must test the result, unlike
// that of CreateFromXML. Only the first plate and the parameter values at index 0 are used.
std::unique_ptr<TLayoutContainer> TLayoutContainer::CreateFromChain(const TProcessChain* chain, const TSArray& plateIDs)
{
    if (!chain || !chain->IsReady())
        return nullptr;
    const TPlate* plate = chain->PlateManager()->GetPlate(0);
    const TParameterList* parameters = chain->GetParameters();
    auto layout = std::make_unique<TLayoutContainer>();
    layout->Wells.reserve(plate->WellCount());
    for (const TWell* well : plate->Wells())
        layout->Wells.push_back(TWellContent::CreateFromWell(well));
    parameters->GetStringValue(SP_ConcUnit, 0, layout->ConcUnit);
    layout->PlateIDs = plateIDs;
    layout->PlateSize = plate->NumberOfWells();
    // The width is taken only when the shape can be read as well, since an area needs both. If
    // reading the width fails, the shape is not asked for and the well counts as round.
    double width = -1.0;
    TWellShapes shape = wsRound;
    if (parameters->GetDoubleValue(SP_WellWidth, 0, width) && parameters->GetWellShapeValue(SP_WellShape, 0, shape))
        layout->WellWidth = width;
    layout->SquareWells = shape == wsSquare;
    // Here the factor is the given value and the path length follows from it, the reverse of
    // UpdatePathLength: a factor of 2 gives a path of 5. A factor of 0 gives a path of 0 rather
    // than a division by zero.
    bool used = false;
    if (parameters->GetBoolValue(SP_ABSPLCUsed, 0, used) && used) {
        layout->PLCUsed = true;
        parameters->GetDoubleValue(SP_ABSPLCFact, 0, layout->PLCFactor);
        parameters->GetDoubleValue(SP_ABSPLCVol, 0, layout->PLCVolume);
        layout->PathLength = layout->PLCFactor != 0 ? 10.0 / layout->PLCFactor : 0;
    }
    return layout;
}

// Never returns null. Width and shape come from the caller, as the stored layout does not hold
// them, and are set before the node is checked, so they are kept even when the node is no usable
// "Layout".
std::unique_ptr<TLayoutContainer> TLayoutContainer::CreateFromXML(
    pugi::xml_node node, int32_t wellShape, double wellWidth, int32_t plateSize)
{
    auto layout = std::make_unique<TLayoutContainer>();
    layout->WellWidth = wellWidth;
    layout->SquareWells = wellShape == wsSquare;
    if (!node || !node.first_child() || std::strcmp(node.name(), "Layout") != 0)
        return layout;
    layout->ConcUnit = childText(node, "ConcUnit");

    // The first pass only counts the IDs, up to the limit, and the second puts each in the place
    // its "Nr" names, whatever the order of the elements. With four elements numbered 0 to 3 there
    // are three places and number 3 is dropped. An element without "Nr" reads as -1 and is
    // skipped; of two with the same number the later one stays.
    if (pugi::xml_node ids = node.child("PlateIDs")) {
        int count = 0;
        for (pugi::xml_node id = ids.first_child(); id && count < MaxPlateIDs; id = id.next_sibling())
            ++count;
        layout->PlateIDs = TSArray(count);
        for (pugi::xml_node id = ids.first_child(); id; id = id.next_sibling()) {
            const int nr = id.attribute("Nr").as_int(-1);
            if (nr >= 0 && nr < count)
                layout->PlateIDs[nr] = FromXml(id.text().get());
        }
    }

    // A plate size without a known geometry falls back to the bounds of a 1536-well plate, so that
    // positions are limited in any case.
    TPlateDimensions bounds = PlateGeometry(plateSize);
    if (bounds.Rows == 0)
        bounds = PlateGeometry(1536);
    QSet<qint64> seen;
    for (pugi::xml_node well = node.child("Wells").first_child(); well; well = well.next_sibling()) {
        std::unique_ptr<TWellContent> entry = TWellContent::CreateFromXML(well);
        // This must come before the key is made: only with the column inside the bounds does each
        // position have a key of its own.
        if (entry->Row < 0 || entry->Row >= bounds.Rows || entry->Column < 0 || entry->Column >= bounds.Columns)
            continue;
        // With 12 columns, row 2 and column 3 give 2 * 12 + 3 = 27. The first entry of a position
        // is kept and later ones for the same position are dropped.
        const qint64 key = qint64(entry->Row) * bounds.Columns + entry->Column;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // One kept well in a group other than blank or "A", in either case, turns groups on; after
        // that the test is skipped. Wells dropped above have no say.
        if (!layout->GroupsOn) {
            const QString group = entry->Group.trimmed().toUpper();
            layout->GroupsOn = !group.isEmpty() && group != QLatin1String("A");
        }
        layout->Wells.push_back(std::move(entry));
    }

    if (node.child("PLCUsed")) {
        layout->PLCUsed = ReadXMLNodeBool(node, QStringLiteral("PLCUsed"), false, false);
        if (layout->PLCUsed) {
            layout->PLCVolume = XMLStrToFloatOrZero(childText(node, "PLCVolume"));
            // Written as a negation so that NaN, which fails every comparison, also turns the
            // correction off, just as a volume below 1 does.
            if (!(layout->PLCVolume >= 1.0))
                layout->PLCUsed = false;
        }
        // Without a known width no area can be worked out; the correction then stays on with its
        // volume, and the factor is left as it was.
        if (layout->PLCUsed && layout->WellWidth > 0)
            layout->UpdatePathLength();
    }
    return layout;
}

// Returns the reason for the first name that may not be used, or an empty text when all pass.
// Empty names pass. It works on the XML itself, so wells that CreateFromXML would drop are checked
// too.
QString TLayoutContainer::NameRefusal(pugi::xml_node node)
{
    for (pugi::xml_node well = node.child("Wells").first_child(); well; well = well.next_sibling()) {
        const QString content = FromXml(well.attribute("ContentName").value());
        const QString group = childText(well, "Group");
        // The content name is checked before the group, so if both hold the same text the message
        // speaks of the content. The texts are filled in by one arg call with several values;
        // chained calls would replace a "%2" that is part of a name.
        for (const QString& name : {content, group})
            if (!IsShownName(name) && !name.isEmpty())
                return QStringLiteral("The %1 name \"%2\" of well %3/%4 holds a control, text direction or invisible "
                                      "character.")
                    .arg(name == content ? QStringLiteral("content") : QStringLiteral("group"), ReportedName(name),
                        childText(well, "Row").trimmed(), childText(well, "Column").trimmed());
    }
    return {};
}

// Replaces the "Layout" child of the node, so that writing again does not add a second one. Unless
// allWells is set, wells without content are left out, and the layout read back then has no
// entries for them.
void TLayoutContainer::WriteToXML(pugi::xml_node node, bool allWells) const
{
    node.remove_child("Layout");
    pugi::xml_node layout = node.append_child("Layout");
    appendText(layout, "ConcUnit", ConcUnit);
    pugi::xml_node ids = layout.append_child("PlateIDs");
    for (size_t i = 0; i < PlateIDs.size(); ++i) {
        pugi::xml_node id = ids.append_child("PlateID");
        // The number is what CreateFromXML places the ID by.
        id.append_attribute("Nr").set_value(int(i));
        id.text().set(ToXml(PlateIDs[i]).constData());
    }
    pugi::xml_node wells = layout.append_child("Wells");
    for (const auto& entry : Wells)
        if (allWells || entry->ContentID != CONTID_UNDEF)
            entry->WriteToXML(wells);
    // Written whenever the correction is on, so that a layout of unknown well width keeps it.
    if (WellWidth > 0 || PLCUsed) {
        appendText(layout, "PLCUsed", PLCUsed ? QStringLiteral("True") : QStringLiteral("False"));
        if (PLCUsed)
            appendText(layout, "PLCVolume", FloatToXMLString(PLCVolume));
    }
}

// Row and column count from 0. Searches the list from the start and gives the first match, or
// null; the entry still belongs to the layout, so the pointer must not be kept beyond it.
TWellContent* TLayoutContainer::FindWell(int32_t row, int32_t column) const
{
    for (const auto& entry : Wells)
        if (entry->Row == row && entry->Column == column)
            return entry.get();
    return nullptr;
}

bool TLayoutContainer::HasContent(TContentID contentId) const
{
    for (const auto& entry : Wells)
        if (entry->ContentID == contentId)
            return true;
    return false;
}

// Changes the entries only; GroupsOn keeps its value.
void TLayoutContainer::ResetGroups()
{
    for (auto& entry : Wells)
        entry->Group = QStringLiteral("A");
}

// Works out path length and factor from volume and well area. A round well of width 6 has an area
// of about 28.27, so a volume of 200 gives a path of about 7.07 and a factor of 10 / 7.07, about
// 1.41. Width, shape and volume must be set before the call.
void TLayoutContainer::UpdatePathLength()
{
    PathLength = 0;
    // NaN needs its own tests, because NaN < 1 is false. The factor 1.0 leaves readings multiplied
    // by it unchanged.
    if (std::isnan(WellWidth) || std::isnan(PLCVolume) || WellWidth < 1) {
        PLCFactor = 1.0;
        return;
    }
    const double area = SquareWells ? WellWidth * WellWidth : std::numbers::pi * (WellWidth / 2) * (WellWidth / 2);
    PathLength = PLCVolume / area;
    // A volume of 0 gives a path of 0, which must not be divided by.
    PLCFactor = PathLength != 0 ? 10.0 / PathLength : 1.0;
}

// A new change flag has to be added here as well as in CopyFieldsTo.
void TLayoutContainer::ClearChangeFlags()
{
    PlateIDsChanged = ContentChanged = ConcentrationsChanged = ConcUnitChanged = false;
    DilutionsChanged = SampleIDsChanged = PLCChanged = false;
}

// Returns 0 instead of 1 when all wells share one group, so the result is either 0 or at least 2.
// Wells in "", "A" and "B" give 2, since blank counts as "A".
int TLayoutContainer::GetVolumeGroupCount() const
{
    QSet<QString> groups;
    for (const auto& entry : Wells)
        groups.insert(groupKey(entry->Group));
    return groups.size() > 1 ? int(groups.size()) : 0;
}

// Row and column count from 1 here. If the layout has no such well, none of the outputs is
// touched, so the caller must set notInLayout to true beforehand, as GetWellLayoutInfo does.
void TLayoutContainer::GetWellLayout(
    int32_t row, int32_t column, QString& contentName, TContentID& contentId, QString& group, bool& notInLayout) const
{
    const TWellContent* entry = FindWell(row - 1, column - 1);
    if (!entry)
        return;
    contentName = entry->ContentName;
    contentId = entry->ContentID;
    group = entry->Group;
    notInLayout = false;
}

// On false, state and the other outputs keep the values the caller gave them.
bool TLayoutContainer::GetWellLayoutInfo(
    int32_t row, int32_t column, QString& contentName, TContentID& contentId, QString& groupName, uint8_t& state) const
{
    bool notInLayout = true;
    GetWellLayout(row, column, contentName, contentId, groupName, notInLayout);
    if (notInLayout)
        return false;
    state = 0;
    return true;
}

// Two missing layouts are equal, one missing is not. The order of the wells does not matter. Plate
// size, well width, change flags and fill settings are not compared, and the correction factor
// counts only while the correction is on.
bool LayoutsEqual(const TLayoutContainer* a, const TLayoutContainer* b)
{
    if (!a || !b)
        return !a && !b;
    if (a == b)
        return true;
    if (a->ConcUnit != b->ConcUnit || a->PLCUsed != b->PLCUsed || (a->PLCUsed && a->PLCFactor != b->PLCFactor))
        return false;
    if (a->PlateIDs != b->PlateIDs)
        return false;
    if (a->Wells.size() != b->Wells.size())
        return false;
    // The wells of b by position, so that each well of a is found without a search. The row fills
    // the upper 32 bits and the column the lower ones; the cast to unsigned keeps a negative
    // column from reaching into the row's bits.
    QHash<qint64, const TWellContent*> positions;
    positions.reserve(qsizetype(b->Wells.size()));
    for (const auto& entry : b->Wells) {
        const qint64 key = (qint64(entry->Row) << 32) | quint32(entry->Column);
        if (!positions.contains(key))
            positions.insert(key, entry.get());
    }
    for (const auto& entry : a->Wells) {
        // A position that b does not have gives a null pointer, which counts as a difference.
        const TWellContent* other = positions.value((qint64(entry->Row) << 32) | quint32(entry->Column));
        if (!other || !sameEntry(*entry, *other))
            return false;
    }
    return true;
}

// Every name is followed by ";", the last one too, which is why AllUsedWellsMeasured drops an
// empty last part.
QString UsedWellsText(const TLayoutContainer& layout)
{
    QString text;
    for (const auto& entry : layout.Wells)
        if (entry->ContentID != CONTID_UNDEF)
            text += MakeWellName(entry->Row + 1, entry->Column + 1) + QLatin1Char(';');
    return text;
}

// No used wells are always covered, even when nothing is known about the measured ones. With used
// wells and no measured list the answer is false. Names must match exactly.
bool AllUsedWellsMeasured(const std::optional<QStringList>& measuredWells, const QString& usedWells)
{
    if (usedWells.trimmed().isEmpty())
        return true;
    QStringList used = SplitText(usedWells, QLatin1Char(';'));
    if (!used.isEmpty() && used.last().isEmpty())
        used.removeLast();
    if (used.isEmpty())
        return true;
    // A quick refusal before the set is built; it counts on each used well being named once.
    if (!measuredWells || measuredWells->size() < used.size())
        return false;
    const QSet<QString> measured(measuredWells->begin(), measuredWells->end());
    for (const QString& name : used)
        if (!measured.contains(name))
            return false;
    return true;
}

QStringList PlateWellNames(const TPlate& plate)
{
    QStringList names;
    names.reserve(plate.WellCount());
    for (const TWell* well : plate.Wells())
        names.append(well->Name());
    return names;
}

// Row by row with numbering from 1, the order in which CreateForPlateSize makes its entries.
QStringList PlateGeometryWellNames(int32_t plateSize)
{
    const TPlateDimensions size = PlateGeometry(plateSize);
    QStringList names;
    names.reserve(size.Rows * size.Columns);
    for (int32_t row = 1; row <= size.Rows; ++row)
        for (int32_t column = 1; column <= size.Columns; ++column)
            names.append(MakeWellName(row, column));
    return names;
}

// Takes all wells of the plate as measured, so the layout fits when the plate has every well it
// uses; additional wells on the plate do no harm.
bool LayoutFitsPlate(const TPlate& plate, const QString& usedWells)
{
    return AllUsedWellsMeasured(PlateWellNames(plate), usedWells);
}

QString TestRunSettingsDocumentName(int32_t testRunNo)
{
    return QStringLiteral("TestrunProp") + QString::number(testRunNo);
}

// Documents that cannot be read or are no layout template are passed over, so one bad document
// does not hide the rest. Without data access or a folder the list is empty.
TSavedLayoutList ReadSavedLayouts()
{
    TSavedLayoutList layouts;
    IDALInterface* dal = GetDALInterface();
    if (!dal)
        return layouts;
    const QString folder = dal->GetDirPath(LayoutStoreName);
    if (folder.isEmpty())
        return layouts;
    const QDir dir(NativePath(folder));
    // QDir matches name filters without regard to case, so "x.xml" is found too, and cutting four
    // characters fits both spellings. Unsorted, the order is whatever the file system gives.
    const QStringList files = dir.entryList({QStringLiteral("*.XML")}, QDir::Files, QDir::NoSort);
    for (const QString& file : files) {
        const QString name = file.left(file.size() - 4);
        std::unique_ptr<TXMLDocument> document = dal->GetXMLDocument(name, LayoutStoreName, DefaultSessionName, false);
        if (!document)
            continue;
        const pugi::xml_node root = document->DocumentElement();
        const pugi::xml_node content = root.child("LayoutContent");
        if (std::strcmp(root.name(), "LayoutTemplate") != 0 || !content)
            continue;
        // The layout itself stays as text and is not parsed here. A missing plate size reads as 0.
        layouts.push_back({name, content.attribute("PlateSize").as_int(), FromXml(content.text().get())});
    }
    return layouts;
}

// Fills the caller's array only as far as both it and the stored IDs reach, and never resizes it:
// with three places and two stored IDs the third keeps its value. Returns true if at least one
// place was written, even with an empty ID.
bool ReadStoredPlateIDs(int32_t testRunNo, TSArray& plateIDs)
{
    IDALInterface* dal = GetDALInterface();
    if (!dal)
        return false;
    std::unique_ptr<TXMLDocument> document = dal->GetXMLDocument(
        TestRunSettingsDocumentName(testRunNo), TestRunSettingsStoreName, DefaultSessionName, false);
    if (!document)
        return false;
    const pugi::xml_node node = document->DocumentElement().child("Layout");
    if (!node)
        return false;
    // Only the plate IDs are wanted, so the shape is arbitrary and the negative width keeps the
    // path length from being worked out.
    const std::unique_ptr<TLayoutContainer> stored = TLayoutContainer::CreateFromXML(node, wsRound, -1.0);
    bool taken = false;
    for (size_t i = 0; i < plateIDs.size() && i < stored->PlateIDs.size(); ++i) {
        plateIDs[i] = stored->PlateIDs[i];
        taken = true;
    }
    return taken;
}

} // namespace kivo
