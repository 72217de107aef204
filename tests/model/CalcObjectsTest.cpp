/*
 * Checks the calculation objects in two ways. Field tables describe how each field of a type is
 * written to XML, read back and poisoned; the default objects are written through them, compared
 * as text with a fixture, and then read from that fixture into poisoned objects that must write
 * the same elements again. The remaining tests copy filled objects with Assign, the copy
 * constructor or Clone, and then change one field at a time to see whether IsEqual notices. Which
 * fields count often depends on the calculation id, so the expected result is stored with each
 * change.
 */
#include "model/CalcObjects.h"
#include "core/XmlValues.h"
#include "tests/support/NumericExpect.h"
#include "tools/harness/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <sstream>
#include <type_traits>

using namespace kivo;

namespace {

// Ranges are compared by identity only, so any distinct addresses serve.
TRange* rangeA = reinterpret_cast<TRange*>(0x1000);
TRange* rangeB = reinterpret_cast<TRange*>(0x2000);

// One named mutation of a T together with the comparison result expected after it. The tests hand
// lists of these to checkChanges.
template <class T> struct Change {
    const char* field;
    std::function<void(T&)> apply;
    bool stillEqual; // the field does not take part in the comparison
};

// Each change is applied to a copy of the base; the copy is compared with the base both ways round.
template <class T, class Equal> void checkChanges(const T& base, const std::vector<Change<T>>& changes, Equal equal)
{
    // Each round starts from a fresh copy of the base, so changes do not add up and a wrong result
    // belongs to exactly one field.
    for (const Change<T>& c : changes) {
        // Adds the change's name to failure messages; without it every failure would point at the
        // same two lines below.
        SCOPED_TRACE(c.field);
        T changed = base;
        c.apply(changed);
        // Both directions are needed to catch a one-sided comparison, for example one that walks
        // only its own list and misses an extra entry in the other.
        EXPECT_EQ(equal(changed, base), c.stillEqual);
        EXPECT_EQ(equal(base, changed), c.stillEqual);
    }
}

} // namespace

namespace {

// Every field of a calculation object as an XML attribute (lists as child elements), written and read with the
// program's XML value routines. Reading starts from a poisoned object, so a field the reader misses shows up.
template <class T> struct Field {
    // The three operations are type-erased, so fields of different member types of the same T fit
    // into one table. The tables are run in order: poison all, read all, write all.
    std::function<void(const T&, pugi::xml_node)> write;
    std::function<void(T&, pugi::xml_node)> read;
    std::function<void(T&)> poison;
};
template <class T> using Fields = std::vector<Field<T>>;

// Picks the XML form from the member's type at compile time. The reader passes the member's
// current value as the default, so an attribute that is missing leaves the poison standing, and
// the rewritten element then differs from the fixture.
template <class T, class M> Field<T> field(const char* name, M T::*member)
{
    // The name is converted once and the closures hold their own copy of the string.
    const QString n = QLatin1String(name);
    if constexpr (std::is_same_v<M, double>)
        return {[=](const T& o, pugi::xml_node x) { WriteXMLNodeFloat(x, n, true, o.*member, true); },
            [=](T& o, pugi::xml_node x) { o.*member = ReadXMLNodeFloat(x, n, true, o.*member, true); },
            [=](T& o) { o.*member = 12345.5; }};
    else if constexpr (std::is_same_v<M, int32_t>)
        return {[=](const T& o, pugi::xml_node x) { WriteXMLNodeInt(x, n, o.*member, true); },
            [=](T& o, pugi::xml_node x) { o.*member = ReadXMLNodeInt(x, n, o.*member, true); },
            [=](T& o) { o.*member = 777; }};
    else if constexpr (std::is_same_v<M, bool>)
        return {[=](const T& o, pugi::xml_node x) { WriteXMLNodeBool(x, n, o.*member, true); },
            [=](T& o, pugi::xml_node x) { o.*member = ReadXMLNodeBool(x, n, o.*member, true); },
            [=](T& o) { o.*member = !(o.*member); }};
    else if constexpr (std::is_same_v<M, QString>)
        return {[=](const T& o, pugi::xml_node x) { WriteXMLNodeString(x, n, o.*member, true); },
            [=](T& o, pugi::xml_node x) { o.*member = ReadXMLNodeString(x, n, o.*member, true); },
            [=](T& o) { o.*member = QStringLiteral("poison"); }};
    else if constexpr (std::is_same_v<M, TRange*>)
        // Ranges belong to the process chain: a default object has none.
        return {[=](const T& o, pugi::xml_node x) { WriteXMLNodeBool(x, n, o.*member != nullptr, true); },
            [=](T& o, pugi::xml_node x) {
                // Only presence is stored, so reading can clear the pointer but cannot restore an
                // address. A missing attribute counts as true and leaves the poison rangeA, which
                // is then written as true where a default object has false.
                if (!ReadXMLNodeBool(x, n, true, true))
                    o.*member = nullptr;
            },
            [=](T& o) { o.*member = rangeA; }};
    else
        static_assert(sizeof(M) == 0, "no XML form for this field type");
}

// Overload for enums, chosen by the extra table of names. N is deduced from that table, and the
// poison E(N) lies one past its last index: with 4 names the indices are 0 to 3 and the poison is
// 4.
template <class T, class E, size_t N> Field<T> field(const char* name, E T::*member, const char* const (&names)[N])
{
    const QString n = QLatin1String(name);
    return {[=](const T& o, pugi::xml_node x) { WriteXMLNodeEnum(x, n, names, o.*member, true); },
        [=](T& o, pugi::xml_node x) { o.*member = ReadXMLNodeEnum(x, n, names, o.*member, true); },
        [=](T& o) { o.*member = E(N); }};
}

// A list as child elements <name><Item .../></name>; each item is written by its own fields.
template <class T, class V>
Field<T> listField(const char* name, std::vector<V> T::*member, Fields<V> itemFields, V poisonItem)
{
    // The list element is appended even when the list is empty, so an empty list shows in the text
    // as an element without items. The closures keep the bare name pointer, so the name must
    // outlive them; the tables pass string literals.
    return {[=](const T& o, pugi::xml_node x) {
                pugi::xml_node list = x.append_child(name);
                for (const V& v : o.*member) {
                    pugi::xml_node item = list.append_child("Item");
                    for (const Field<V>& f : itemFields)
                        f.write(v, item);
                }
            },
        [=](T& o, pugi::xml_node x) {
            (o.*member).clear();
            // A missing list element gives a null node in pugixml, whose range of children is
            // empty; the list then ends up empty instead of failing.
            for (pugi::xml_node item : x.child(name).children("Item")) {
                // Items start poisoned as well, so a field missed inside an item is as visible as
                // one missed on the object itself.
                V v = poisonItem;
                for (const Field<V>& f : itemFields)
                    f.read(v, item);
                (o.*member).push_back(v);
            }
        },
        [=](T& o) {
            // Two poisoned items stand in the list before reading; they survive only if the reader
            // does not replace the list.
            o.*member = {poisonItem, poisonItem};
        }};
}

// Plain values in a list: the value is its item's one attribute.
template <class V> struct Boxed {
    V Value;
};
// Handles lists whose items are plain values and so have no members for a field table to point at.
// V is deduced from both the member and the poison item, so the two types must match exactly: for
// a list of double, 3.0 compiles and 3 does not.
template <class T, class V> Field<T> valueListField(const char* name, std::vector<V> T::*member, V poisonItem)
{
    // Wrapping the value in a struct with one member lets field() choose the XML form for V, so
    // the type cases are not repeated here.
    const Field<Boxed<V>> value = field<Boxed<V>>("Value", &Boxed<V>::Value);
    return {[=](const T& o, pugi::xml_node x) {
                pugi::xml_node list = x.append_child(name);
                for (const V& v : o.*member)
                    value.write(Boxed<V> {v}, list.append_child("Item"));
            },
        [=](T& o, pugi::xml_node x) {
            (o.*member).clear();
            for (pugi::xml_node item : x.child(name).children("Item")) {
                // Starts from the poison item, so an item without a Value attribute keeps it and
                // differs when written again.
                Boxed<V> v {poisonItem};
                value.read(v, item);
                (o.*member).push_back(v.Value);
            }
        },
        [=](T& o) { o.*member = {poisonItem}; }};
}

// A value computed from the fields ("divided by"): written for the record, not read.
template <class T> Field<T> derived(const char* name, std::function<QString(const T&)> get)
{
    // The text is computed on each write. After a read it therefore follows from the restored
    // fields, and a wrongly read id can show here as well as in its own attribute.
    const QString n = QLatin1String(name);
    return {[=](const T& o, pugi::xml_node x) { WriteXMLNodeString(x, n, get(o), true); }, [](T&, pugi::xml_node) {},
        [](T&) {}};
}

// Item table for the well list. It stands above wellStatFields, which takes a copy of it when it
// is initialised.
const Fields<TCell> cellFields {field("Row", &TCell::Row), field("Col", &TCell::Col)};
// Item table for both threshold lists of TGoodBadCalcObj. A field added to TThreshold has to be
// added here too, or the fixture will not record it.
const Fields<TThreshold> thresholdFields {field("Value", &TThreshold::Value), field("Percent", &TThreshold::Percent),
    field("BaseContent", &TThreshold::BaseContent)};

// Entries are written in table order and the result is compared as text, so moving an entry can
// change the text compared with the fixture. Caption and id are handled as separate members here,
// without SetCalcType, so a caption that does not fit its id would be recorded as it is.
const Fields<TKinCalcObj> kinFields {field("Caption", &TKinCalcObj::Caption),
    field("KineticCalcTypeID", &TKinCalcObj::KineticCalcTypeID, TKineticCalcNames),
    field("ThresholdValue", &TKinCalcObj::ThresholdValue), field("SlopeWidthValue", &TKinCalcObj::SlopeWidthValue),
    field("RisingValue", &TKinCalcObj::RisingValue), field("SlopeType", &TKinCalcObj::SlopeType, TSlopeTypeNames),
    field("QuantilePercent", &TKinCalcObj::QuantilePercent), field("Range", &TKinCalcObj::Range)};
// The table covers the members directly, including PercentOfMedian, which IsEqual ignores for some
// ids: the record shows values that a comparison would pass over.
const Fields<TReplStatObj> replFields {field("CalcTypeID", &TReplStatObj::CalcTypeID, TStatCalcNames),
    field("PercentOfMedian", &TReplStatObj::PercentOfMedian),
    field("GroupsAreRelevant", &TReplStatObj::GroupsAreRelevant)};
const Fields<TCorrectionObj> correctionFields {field("CorrTypeID", &TCorrectionObj::CorrTypeID, TCorrectionCalcNames),
    field("UseMedian", &TCorrectionObj::UseMedian)};
// The poison cell {9, 9} only matters while an item is being read; Row and Col must both replace
// their 9.
const Fields<TWellStatObj> wellStatFields {listField("WellList", &TWellStatObj::WellList, cellFields, TCell {9, 9}),
    field("CalcTypeID", &TWellStatObj::CalcTypeID, TStatCalcNames)};
const Fields<TSmoothObj> smoothFields {field("SmoothType", &TSmoothObj::SmoothType, TSmoothTypesNames),
    field("AvgWidth", &TSmoothObj::AvgWidth), field("Range", &TSmoothObj::Range)};
const Fields<TDiffCurveObj> diffFields {field("Order", &TDiffCurveObj::Order), field("Range", &TDiffCurveObj::Range)};
// CalcCaption comes from a method and has no member behind it, so it is written as a derived value
// and skipped on reading.
const Fields<TTableCalcObj> tableFields {field("TableCalcTypeID", &TTableCalcObj::TableCalcTypeID, TRangeCalcNames),
    derived<TTableCalcObj>("CalcCaption", [](const TTableCalcObj& o) { return o.GetCalcCaption(); }),
    field("Channel1Filter", &TTableCalcObj::Channel1Filter), field("Channel2Filter", &TTableCalcObj::Channel2Filter),
    field("Chrom1Filter", &TTableCalcObj::Chrom1Filter), field("Chrom2Filter", &TTableCalcObj::Chrom2Filter),
    field("RatioFactor", &TTableCalcObj::RatioFactor)};
// As in tableFields, the caption is derived from the id. The negative control fields are recorded
// for the default id as well, although the comparison does not use them there.
const Fields<TChannelCalcObj> channelFields {
    field("ChannelCalcTypeID", &TChannelCalcObj::ChannelCalcTypeID, TChannelCalcNames),
    derived<TChannelCalcObj>("CalcCaption", [](const TChannelCalcObj& o) { return o.GetCalcCaption(); }),
    field("RatioFactor", &TChannelCalcObj::RatioFactor), field("IgnoreGroups", &TChannelCalcObj::IgnoreGroups),
    field("EachGroup", &TChannelCalcObj::EachGroup), field("ChromNr", &TChannelCalcObj::ChromNr),
    field("NegControlContent", &TChannelCalcObj::NegControlContent),
    field("NegControlGroup", &TChannelCalcObj::NegControlGroup)};
const Fields<TConcentrCalcObj> concentrationFields {
    field("ConcentrCalcTypeID", &TConcentrCalcObj::ConcentrCalcTypeID, TConcentrCalcNames),
    derived<TConcentrCalcObj>("CalcCaption", [](const TConcentrCalcObj& o) { return o.GetCalcCaption(); }),
    field("RatioFactor", &TConcentrCalcObj::RatioFactor)};
// Caption is an ordinary member in this type, so it is read back like the rest, unlike the derived
// CalcCaption of the three tables above.
const Fields<TQualityCalcObj> qualityFields {field("Caption", &TQualityCalcObj::Caption),
    field("QCalcTypeID", &TQualityCalcObj::QCalcTypeID, TQualityCalcNames), field("Base1", &TQualityCalcObj::Base1),
    field("Base2", &TQualityCalcObj::Base2), field("Fix100Val", &TQualityCalcObj::Fix100Val),
    field("Fix0Val", &TQualityCalcObj::Fix0Val), field("IgnoreGroups", &TQualityCalcObj::IgnoreGroups),
    field("EachGroup", &TQualityCalcObj::EachGroup), field("P100Val", &TQualityCalcObj::P100Val),
    field("P0Val", &TQualityCalcObj::P0Val)};
// Both lists share one item table, and each item read starts as {5, 5, "poison"}. The colours are
// covered here although IsEqual ignores them, so this record is what guards their defaults.
const Fields<TGoodBadCalcObj> goodBadFields {
    listField("Thresholds1", &TGoodBadCalcObj::Thresholds1, thresholdFields, TThreshold {5, 5, "poison"}),
    listField("Thresholds2", &TGoodBadCalcObj::Thresholds2, thresholdFields, TThreshold {5, 5, "poison"}),
    field("GoodBadTypeID", &TGoodBadCalcObj::GoodBadTypeID, TGoodBadNames),
    field("LowerText", &TGoodBadCalcObj::LowerText), field("UpperText", &TGoodBadCalcObj::UpperText),
    field("UnknownText", &TGoodBadCalcObj::UnknownText), field("LowerColor", &TGoodBadCalcObj::LowerColor),
    field("UpperColor", &TGoodBadCalcObj::UpperColor), field("UnknownColor", &TGoodBadCalcObj::UnknownColor)};
// The coefficient factors are private: through their accessors.
const Field<TEnzymKinObj> coefficientField {[](const TEnzymKinObj& o, pugi::xml_node x) {
                                                // Writes the entered switch as an attribute and the
                                                // raw factor list as items. CoeffFactors() is used
                                                // because GetCoeffFactor would show a missing factor
                                                // as 1.
                                                WriteXMLNodeBool(x, "CoeffEntered", o.GetCoeffEntered(), true);
                                                pugi::xml_node list = x.append_child("CoeffFactors");
                                                for (double f : o.CoeffFactors())
                                                    WriteXMLNodeFloat(
                                                        list.append_child("Item"), "Value", true, f, true);
                                            },
    [](TEnzymKinObj& o, pugi::xml_node x) {
        // Clearing also turns the entered switch off, so the slots added next start as missing and
        // are not filled from the first factor.
        o.ClearCoeffFactors();
        const auto items = x.child("CoeffFactors").children("Item");
        // The list must have its size before the factors are set, because SetCoeffFactor ignores
        // an index beyond the count. With 3 items the count becomes 3 and the indices 0 to 2 are
        // accepted.
        o.SetCoeffCount(int(std::distance(items.begin(), items.end())));
        int i = 0;
        for (pugi::xml_node item : items)
            o.SetCoeffFactor(i++, ReadXMLNodeFloat(item, "Value", true, 0, true));
        // The switch comes last because turning it on replaces factors that are still missing by
        // 1. Its default is true, the poisoned state, so a missing attribute shows for an object
        // that was not entered.
        o.SetCoeffEntered(ReadXMLNodeBool(x, "CoeffEntered", true, true));
    },
    [](TEnzymKinObj& o) {
        // The poisoned state has the switch on and seven slots. The switch goes first, so the
        // added slots are filled with the first factor instead of staying missing.
        o.SetCoeffEntered(true);
        o.SetCoeffCount(7);
    }};
// The private factors go in through coefficientField at the end; the other entries point at public
// members. Both value lists give a poison item of the exact element type, as the deduction in
// valueListField requires.
const Fields<TEnzymKinObj> enzymeFields {field("EnzymEquation", &TEnzymKinObj::EnzymEquation, TEnzymEquationsNames),
    field("SlopeType", &TEnzymKinObj::SlopeType, TSlopeTypeNames), field("UnitString", &TEnzymKinObj::UnitString),
    field("ChannelFilter", &TEnzymKinObj::ChannelFilter), field("ChromFilter", &TEnzymKinObj::ChromFilter),
    field("Range", &TEnzymKinObj::Range), valueListField("EnzymeDilutions", &TEnzymKinObj::EnzymeDilutions, 3.0),
    valueListField("DilutionGroups", &TEnzymKinObj::DilutionGroups, QStringLiteral("poison")), coefficientField};

// One element per default object: how it is made, how it is written, and a read into a poisoned copy.
struct DefaultObject {
    // Element name, also compared with the fixture's element when reading back. Several entries
    // may share a name and are then told apart by made.
    const char* element;
    const char* made; // how the object was constructed
    std::function<void(pugi::xml_node)> write;
    // Reads a poisoned object from the first node and writes the result into the second; the
    // caller compares the two.
    std::function<void(pugi::xml_node from, pugi::xml_node to)> readAndWrite;
};

// Hides T behind two closures, so that objects of all types fit into one vector. T has to be given
// explicitly at the call, because a lambda does not let the compiler deduce it through
// std::function.
template <class T>
DefaultObject object(const char* element, const char* made, std::function<T()> make, Fields<T> fields)
{
    // One writer serves both closures, so the first record and the rewritten element cannot differ
    // in field order.
    auto writeObject = [fields](const T& o, pugi::xml_node x) {
        for (const Field<T>& f : fields)
            f.write(o, x);
    };
    return {element, made, [=](pugi::xml_node x) { writeObject(make(), x); },
        [=](pugi::xml_node from, pugi::xml_node to) {
            // The object is made the same way as the one on record, then all of it is poisoned
            // before anything is read. Two separate loops keep a later poison from overwriting a
            // value already read, in case two fields touch the same state.
            T o = make();
            for (const Field<T>& f : fields)
                f.poison(o);
            for (const Field<T>& f : fields)
                f.read(o, from);
            writeObject(o, to);
        }};
}

std::vector<DefaultObject> defaultObjects()
{
    // These two return factories, not objects: goodBad(tpGoodBad) gives a callable without
    // arguments that constructs the object each time it is run, as the make parameter of object()
    // expects.
    auto goodBad = [](TProcessType type) { return [type] { return TGoodBadCalcObj(type); }; };
    auto enzyme = [](int count) { return [count] { return TEnzymKinObj(count); }; };
    // The order must be that of the fixture's elements, since the read-back steps through both in
    // parallel. A new entry belongs at the same position in both places.
    return {
        object<TKinCalcObj>(
            "TKinCalcObj", "", [] { return TKinCalcObj(); }, kinFields),
        object<TReplStatObj>(
            "TReplStatObj", "", [] { return TReplStatObj(); }, replFields),
        object<TCorrectionObj>(
            "TCorrectionObj", "", [] { return TCorrectionObj(); }, correctionFields),
        object<TWellStatObj>(
            "TWellStatObj", "", [] { return TWellStatObj(); }, wellStatFields),
        object<TSmoothObj>(
            "TSmoothObj", "", [] { return TSmoothObj(); }, smoothFields),
        object<TDiffCurveObj>(
            "TDiffCurveObj", "", [] { return TDiffCurveObj(); }, diffFields),
        object<TTableCalcObj>(
            "TTableCalcObj", "", [] { return TTableCalcObj(); }, tableFields),
        object<TChannelCalcObj>(
            "TChannelCalcObj", "", [] { return TChannelCalcObj(); }, channelFields),
        object<TConcentrCalcObj>(
            "TConcentrCalcObj", "", [] { return TConcentrCalcObj(); }, concentrationFields),
        object<TQualityCalcObj>(
            "TQualityCalcObj", "", [] { return TQualityCalcObj(); }, qualityFields),
        object<TGoodBadCalcObj>("TGoodBadCalcObj", "tpTableCalculation", goodBad(tpTableCalculation), goodBadFields),
        object<TGoodBadCalcObj>("TGoodBadCalcObj", "tpGoodBad", goodBad(tpGoodBad), goodBadFields),
        object<TGoodBadCalcObj>("TGoodBadCalcObj", "tpUnknown", goodBad(tpUnknown), goodBadFields),
        object<TEnzymKinObj>(
            "TEnzymKinObj", "", [] { return TEnzymKinObj(); }, enzymeFields),
        object<TEnzymKinObj>("TEnzymKinObj", "3 coefficients", enzyme(3), enzymeFields),
        object<TEnzymKinObj>("TEnzymKinObj", "0 coefficients", enzyme(0), enzymeFields),
    };
}

QString documentText(const pugi::xml_document& doc)
{
    // Indentation and encoding are fixed here, so two documents with the same content give the
    // same text and can be compared as strings.
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

} // namespace

// The defaults live in the member initialisers and constructors; the fixture is their reviewed record.
TEST(CalcObjects, DefaultsMatchTheFixtureAndReadBack)
{
    // The list is built once and used for both halves of the test, so writing and reading back run
    // over the same objects in the same order.
    const std::vector<DefaultObject> objects = defaultObjects();
    pugi::xml_document written;
    pugi::xml_node root = written.append_child("CalcObjectDefaults");
    for (const DefaultObject& o : objects) {
        pugi::xml_node x = root.append_child(o.element);
        // Tests the first character: an empty string means the object was built without arguments
        // and gets no Made attribute. The attribute is added before the fields and so stands
        // first, for example Made="3 coefficients".
        if (*o.made)
            x.append_attribute("Made") = o.made;
        o.write(x);
    }
    const QString text = documentText(written);
    QFile file(test::FixturePath("model/calc_object_defaults.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // Line ends are reduced to a single newline, so a fixture stored with Windows line ends
    // compares equal to the written text.
    const QString fixture = QString::fromUtf8(file.readAll()).replace("\r\n", "\n");
    // A mismatch does not stop the test; the read-back below still runs, and the message carries
    // the whole written text.
    EXPECT_EQ(text, fixture) << "written:\n" << text.toStdString();

    // Every object read from the fixture into a poisoned one writes the same element again.
    pugi::xml_document read;
    // Parses the fixture and not the text just written, so the read-back tests the stored record
    // even when the comparison above has failed.
    ASSERT_TRUE(read.load_string(fixture.toUtf8().constData()));
    pugi::xml_node element = read.child("CalcObjectDefaults").first_child();
    for (const DefaultObject& o : objects) {
        // Stops when the fixture has fewer elements than the list. Surplus elements at its end are
        // not noticed in this loop, only by the text comparison above.
        ASSERT_TRUE(element) << o.element;
        // A different name means the two sequences are out of step, and every later comparison
        // would be meaningless, so the test ends here.
        ASSERT_STREQ(element.name(), o.element);
        // Each side gets a document of its own with the element as its root, so declaration and
        // indentation match and only the content can differ.
        pugi::xml_document original, again;
        original.append_copy(element);
        pugi::xml_node rewritten = again.append_child(o.element);
        // Made is not in the field tables, so it is added by hand, again before the fields to keep
        // the attribute order of the fixture.
        if (*o.made)
            rewritten.append_attribute("Made") = o.made;
        o.readAndWrite(element, rewritten);
        EXPECT_EQ(documentText(again), documentText(original)) << o.element << " " << o.made;
        element = element.next_sibling();
    }
}

// Unlike the simple objects, this type has a SetCalcType that sets id and caption together, and
// its IsEqual takes a reference.
TEST(CalcObjects, KineticFigure)
{
    TKinCalcObj a;
    a.SetCalcType(KINID_TIMETOTHRESH);
    EXPECT_EQ(a.Caption, "Time to threshold");
    a.ThresholdValue = 0.75;
    a.SlopeWidthValue = 6;
    a.RisingValue = false;
    a.SlopeType = stSec;
    a.QuantilePercent = 25;
    a.Range = rangeA;
    // The caption is replaced on purpose, so the copy below can show that Assign takes the caption
    // from the id and not from the source object.
    a.Caption = "my caption";

    TKinCalcObj b;
    b.Assign(&a);
    EXPECT_TRUE(b.IsEqual(a));
    EXPECT_EQ(b.Caption, "Time to threshold"); // the caption follows the id
    EXPECT_EQ(b.Range, rangeA);
    // Assigning null must leave the earlier copy untouched.
    b.Assign(nullptr);
    EXPECT_TRUE(b.IsEqual(a));
    EXPECT_TRUE(TKinCalcObj(a).IsEqual(a));

    // The base has every compared field filled in. The threshold moves only from 0.75 to
    // 0.75000001, so a comparison with a tolerance of 0.0000001 would fail here. Changing the id
    // also changes the caption, but the caption does not count, so the inequality comes from the
    // id.
    checkChanges<TKinCalcObj>(a,
        {
            {"id", [](TKinCalcObj& o) { o.SetCalcType(KINID_SLOPE); }, false},
            {"threshold", [](TKinCalcObj& o) { o.ThresholdValue = 0.75000001; }, false},
            {"slope width", [](TKinCalcObj& o) { o.SlopeWidthValue = 5; }, false},
            {"rising", [](TKinCalcObj& o) { o.RisingValue = true; }, false},
            {"slope type", [](TKinCalcObj& o) { o.SlopeType = stMin; }, false},
            {"quantile", [](TKinCalcObj& o) { o.QuantilePercent = 75; }, false},
            {"range", [](TKinCalcObj& o) { o.Range = rangeB; }, false},
            {"caption", [](TKinCalcObj& o) { o.Caption = "other"; }, true},
        },
        [](const TKinCalcObj& x, const TKinCalcObj& y) { return x.IsEqual(y); });
}

// Runs the same pattern over four small types: fill, Assign to a default object, compare, then
// change single fields. Their IsEqual takes a pointer, so the lambdas pass the address of the
// second object.
TEST(CalcObjects, SimpleObjectsCopyAndCompare)
{
    TReplStatObj repl;
    repl.CalcTypeID = CALCID_MEDIAN;
    repl.PercentOfMedian = 30;
    repl.GroupsAreRelevant = false;
    TReplStatObj replCopy;
    replCopy.Assign(&repl);
    EXPECT_TRUE(replCopy.IsEqual(&repl));
    // With the median as id the percentage takes part: 30 against 40 is a difference.
    checkChanges<TReplStatObj>(repl,
        {
            {"id", [](TReplStatObj& o) { o.CalcTypeID = CALCID_MAX; }, false},
            {"percent of the median", [](TReplStatObj& o) { o.PercentOfMedian = 40; }, false},
            {"groups", [](TReplStatObj& o) { o.GroupsAreRelevant = true; }, false},
        },
        [](const TReplStatObj& x, const TReplStatObj& y) { return x.IsEqual(&y); });
    // The same change on a default object goes unnoticed, because its id does not use the
    // percentage. Together the two calls show that the id decides.
    TReplStatObj avg;
    checkChanges<TReplStatObj>(avg,
        {{"percent without the median", [](TReplStatObj& o) { o.PercentOfMedian = 40; }, true}},
        [](const TReplStatObj& x, const TReplStatObj& y) { return x.IsEqual(&y); });

    // UseMedian is compared on its own here, with the id left at the baseline correction.
    TCorrectionObj corr;
    corr.CorrTypeID = CORRID_BASELINE;
    corr.UseMedian = true;
    TCorrectionObj corrCopy;
    corrCopy.Assign(&corr);
    EXPECT_TRUE(corrCopy.IsEqual(&corr));
    checkChanges<TCorrectionObj>(corr,
        {
            {"id", [](TCorrectionObj& o) { o.CorrTypeID = CORRID_NEGCONTRL; }, false},
            {"median", [](TCorrectionObj& o) { o.UseMedian = false; }, false},
        },
        [](const TCorrectionObj& x, const TCorrectionObj& y) { return x.IsEqual(&y); });

    TSmoothObj smooth;
    smooth.AvgWidth = 5;
    smooth.Range = rangeA;
    TSmoothObj smoothCopy;
    smoothCopy.Assign(&smooth);
    EXPECT_TRUE(smoothCopy.IsEqual(&smooth));
    // A set range against none must count as a difference, so the pointers themselves are compared
    // and null is not skipped.
    checkChanges<TSmoothObj>(smooth,
        {
            {"width", [](TSmoothObj& o) { o.AvgWidth = 7; }, false},
            {"range", [](TSmoothObj& o) { o.Range = nullptr; }, false},
        },
        [](const TSmoothObj& x, const TSmoothObj& y) { return x.IsEqual(&y); });

    TDiffCurveObj diff;
    diff.Order = 2;
    diff.Range = rangeB;
    TDiffCurveObj diffCopy;
    diffCopy.Assign(&diff);
    EXPECT_TRUE(diffCopy.IsEqual(&diff));
    // Here the range changes from one non-null pointer to another, the case that a mere check for
    // presence would miss.
    checkChanges<TDiffCurveObj>(diff,
        {
            {"order", [](TDiffCurveObj& o) { o.Order = 1; }, false},
            {"range", [](TDiffCurveObj& o) { o.Range = rangeA; }, false},
        },
        [](const TDiffCurveObj& x, const TDiffCurveObj& y) { return x.IsEqual(&y); });

    // A null other: nothing copied, and counted as equal.
    repl.Assign(nullptr);
    // The objects still hold the values set above, so the checks that follow would show any field
    // reset by a null source.
    corr.Assign(nullptr);
    smooth.Assign(nullptr);
    diff.Assign(nullptr);
    EXPECT_EQ(repl.PercentOfMedian, 30);
    EXPECT_TRUE(corr.UseMedian);
    EXPECT_EQ(smooth.Range, rangeA);
    EXPECT_EQ(diff.Order, 2);
    EXPECT_TRUE(repl.IsEqual(nullptr) && corr.IsEqual(nullptr) && smooth.IsEqual(nullptr) && diff.IsEqual(nullptr));
    // The same rule holds for freshly constructed objects of the four other types that compare by
    // pointer. TQualityCalcObj answers the opposite way, as its own test shows.
    EXPECT_TRUE(TWellStatObj().IsEqual(nullptr) && TTableCalcObj().IsEqual(nullptr)
        && TChannelCalcObj().IsEqual(nullptr) && TConcentrCalcObj().IsEqual(nullptr));
}

// The wells are compared as a set: order is irrelevant, while number and content count.
TEST(CalcObjects, WellStatisticsCompareWellsAsSets)
{
    TWellStatObj a;
    a.CalcTypeID = CALCID_CV;
    a.SetWells({{1, 1}, {1, 2}, {2, 1}});
    TWellStatObj b;
    b.Assign(&a);
    EXPECT_TRUE(b.IsEqual(&a));
    // The cases separate count from content. Removing or adding a well changes the count from 3 to
    // 2 or 4; replacing one by {1, 3} keeps it at 3, so a comparison of sizes alone would miss it.
    checkChanges<TWellStatObj>(a,
        {
            {"order",
                [](TWellStatObj& o) {
                    o.SetWells({{2, 1}, {1, 1}, {1, 2}});
                },
                true},
            {"id", [](TWellStatObj& o) { o.CalcTypeID = CALCID_SUM; }, false},
            {"one well fewer", [](TWellStatObj& o) { o.WellList.pop_back(); }, false},
            {"one well more",
                [](TWellStatObj& o) {
                    o.WellList.push_back({3, 3});
                },
                false},
            {"another well",
                [](TWellStatObj& o) {
                    o.WellList[2] = {1, 3};
                },
                false},
        },
        [](const TWellStatObj& x, const TWellStatObj& y) { return x.IsEqual(&y); });
}

TEST(CalcObjects, TableCalculation)
{
    // The two channels and the two chromatics get different values, so a copy or comparison that
    // mixes up the first and second filter shows.
    TTableCalcObj a;
    a.TableCalcTypeID = RGCALCID_MINUS;
    a.Channel1Filter = "A";
    a.Channel2Filter = "B";
    a.Chrom1Filter = 1;
    a.Chrom2Filter = 2;
    a.RatioFactor = 2.5;
    // The caption is computed from the id; it is not a field and needs no change entry below.
    EXPECT_EQ(a.GetCalcCaption(), "minus");
    TTableCalcObj b;
    b.Assign(&a);
    EXPECT_TRUE(b.IsEqual(&a));
    // The channel changes set each filter to the value of the other, giving B/B and A/A, so both
    // positions must be compared separately. The factor differs by only 0.0000001 and must still
    // count.
    checkChanges<TTableCalcObj>(a,
        {
            {"id", [](TTableCalcObj& o) { o.TableCalcTypeID = RGCALCID_PLUS; }, false},
            {"channel 1", [](TTableCalcObj& o) { o.Channel1Filter = "B"; }, false},
            {"channel 2", [](TTableCalcObj& o) { o.Channel2Filter = "A"; }, false},
            {"chromatic 1", [](TTableCalcObj& o) { o.Chrom1Filter = -1; }, false},
            {"chromatic 2", [](TTableCalcObj& o) { o.Chrom2Filter = -1; }, false},
            {"factor", [](TTableCalcObj& o) { o.RatioFactor = 2.5000001; }, false},
        },
        [](const TTableCalcObj& x, const TTableCalcObj& y) { return x.IsEqual(&y); });

    // A factor of 0 is no factor: the receiver keeps its own, the other fields are copied.
    TTableCalcObj zero = a;
    zero.RatioFactor = 0;
    zero.Channel1Filter = "C";
    // b already holds 2.5 from the first Assign. The new channel "C" proves that the second Assign
    // did copy and only left the factor out.
    b.Assign(&zero);
    EXPECT_EQ(b.RatioFactor, 2.5);
    EXPECT_EQ(b.Channel1Filter, "C");
}

// Which fields IsEqual looks at depends on the calculation id. The same changes are therefore
// applied to objects with different ids, and only the expected results differ.
TEST(CalcObjects, ChannelCalculationComparesWhatTheIdUses)
{
    auto equal = [](const TChannelCalcObj& x, const TChannelCalcObj& y) { return x.IsEqual(&y); };
    auto factor = [](TChannelCalcObj& o) { o.RatioFactor = 3; };
    auto content = [](TChannelCalcObj& o) { o.NegControlContent = "C"; };
    auto group = [](TChannelCalcObj& o) { o.NegControlGroup = "B"; };
    auto ignore = [](TChannelCalcObj& o) { o.IgnoreGroups = true; };
    auto each = [](TChannelCalcObj& o) { o.EachGroup = true; };
    auto chrom = [](TChannelCalcObj& o) { o.ChromNr = 2; };
    // The target id must differ from the ids of the objects it is applied to, or the change would
    // be none.
    auto id = [](TChannelCalcObj& o) { o.ChannelCalcTypeID = CHCALCID_INTENSITY; };

    // A default object compares id, chromatic and factor; the four fields about the negative
    // control and the groups are ignored.
    TChannelCalcObj ratio;
    checkChanges<TChannelCalcObj>(ratio,
        {{"id", id, false}, {"chromatic", chrom, false}, {"factor", factor, false}, {"content", content, true},
            {"group", group, true}, {"ignore groups", ignore, true}, {"each group", each, true}},
        equal);

    // For polarization the factor drops out as well, while id and chromatic still count.
    TChannelCalcObj polarization;
    polarization.ChannelCalcTypeID = CHCALCID_POLARIZATION;
    EXPECT_EQ(polarization.GetCalcCaption(), "Polarization");
    checkChanges<TChannelCalcObj>(polarization,
        {{"id", id, false}, {"chromatic", chrom, false}, {"factor", factor, true}, {"content", content, true}}, equal);

    // This id turns the picture round: the factor is ignored, and content, group and both group
    // switches count.
    TChannelCalcObj deltaF;
    deltaF.ChannelCalcTypeID = CHCALCID_DELTAF;
    checkChanges<TChannelCalcObj>(deltaF,
        {{"factor", factor, true}, {"content", content, false}, {"group", group, false},
            {"ignore groups", ignore, false}, {"each group", each, false}},
        equal);
    // Once groups are ignored, the group itself no longer matters, although the id is unchanged.
    TChannelCalcObj deltaFIgnoring = deltaF;
    deltaFIgnoring.IgnoreGroups = true;
    checkChanges<TChannelCalcObj>(deltaFIgnoring, {{"group while ignored", group, true}}, equal);

    TChannelCalcObj copy;
    // IsEqual would not notice a lost group in this state, so the copied field is checked
    // directly: Assign copies what the comparison passes over.
    deltaFIgnoring.NegControlGroup = "H";
    copy.Assign(&deltaFIgnoring);
    EXPECT_EQ(copy.NegControlGroup, "H");
    EXPECT_TRUE(copy.IsEqual(&deltaFIgnoring));
}

TEST(CalcObjects, ConcentrationCalculation)
{
    auto equal = [](const TConcentrCalcObj& x, const TConcentrCalcObj& y) { return x.IsEqual(&y); };
    auto factor = [](TConcentrCalcObj& o) { o.RatioFactor = 100; };
    // Pairs each id with whether its factor takes part. It does for the two division ids and not
    // for difference and percentage deviation.
    for (auto [id, factorCounts] : {std::pair {CCCALCID_MINUS, false}, {CCCALCID_DIV_K_C, true},
             {CCCALCID_DIV_C_K, true}, {CCCALCID_PERCENTDEV, false}}) {
        TConcentrCalcObj o;
        o.ConcentrCalcTypeID = id;
        SCOPED_TRACE(o.GetCalcCaption().toStdString());
        // The flag is negated because the table says whether the factor counts, while a change
        // says whether the objects stay equal: for CCCALCID_MINUS false becomes true, still equal.
        checkChanges<TConcentrCalcObj>(o, {{"factor", factor, !factorCounts}}, equal);
        // Steps to the next id and wraps at 4, so an id of 3 is changed to 0 and the changed
        // object never keeps its own id. The value is computed into the capture when the lambda is
        // created.
        checkChanges<TConcentrCalcObj>(o,
            {{"id", [next = TConcentrCalc((id + 1) % 4)](TConcentrCalcObj& c) { c.ConcentrCalcTypeID = next; }, false}},
            equal);
        TConcentrCalcObj copy;
        // The factor must be copied for every id, also where the comparison ignores it, so the
        // value is checked and not IsEqual.
        o.RatioFactor = 7;
        copy.Assign(&o);
        EXPECT_EQ(copy.RatioFactor, 7);
    }
    TConcentrCalcObj percent;
    percent.ConcentrCalcTypeID = CCCALCID_PERCENTDEV;
    EXPECT_EQ(percent.GetCalcCaption(), "Percentage deviation of calculated from known concentration");
}

TEST(CalcObjects, Quality)
{
    TQualityCalcObj a;
    a.Caption = "Z' of plate";
    a.QCalcTypeID = QCCALCID_PERCENTRATIO;
    a.Base1 = "P";
    a.Base2 = "N";
    // One fixed value is NaN and the other a number, so the changes below can cover both NaN to
    // number and number to NaN.
    a.Fix100Val = test::NaN;
    a.Fix0Val = 12.5;
    a.IgnoreGroups = true;
    a.EachGroup = true;
    a.P100Val = 100;
    a.P0Val = 5;
    TQualityCalcObj b;
    b.Assign(a);
    EXPECT_EQ(b.Caption, "Z' of plate");
    EXPECT_TRUE(b.IsEqual(&a)); // NaN on both sides is equal
    // Null counts as different here, unlike the simple objects, where it counts as equal.
    EXPECT_FALSE(a.IsEqual(nullptr));
    // NaN equals only NaN in this type: 1 against NaN and NaN against 12.5 are both differences.
    // The caption is copied by Assign but does not take part.
    checkChanges<TQualityCalcObj>(a,
        {
            {"caption", [](TQualityCalcObj& o) { o.Caption = "other"; }, true},
            {"id", [](TQualityCalcObj& o) { o.QCalcTypeID = QCCALCID_SB; }, false},
            {"base 1", [](TQualityCalcObj& o) { o.Base1 = "B"; }, false},
            {"base 2", [](TQualityCalcObj& o) { o.Base2 = "B"; }, false},
            {"fixed 100 % from NaN", [](TQualityCalcObj& o) { o.Fix100Val = 1; }, false},
            {"fixed 0 % to NaN", [](TQualityCalcObj& o) { o.Fix0Val = test::NaN; }, false},
            {"fixed 0 %", [](TQualityCalcObj& o) { o.Fix0Val = 12.6; }, false},
            {"ignore groups", [](TQualityCalcObj& o) { o.IgnoreGroups = false; }, false},
            {"each group", [](TQualityCalcObj& o) { o.EachGroup = false; }, false},
            {"P100", [](TQualityCalcObj& o) { o.P100Val = 90; }, false},
            {"P0", [](TQualityCalcObj& o) { o.P0Val = 0; }, false},
        },
        [](const TQualityCalcObj& x, const TQualityCalcObj& y) { return x.IsEqual(&y); });
}

TEST(CalcObjects, GoodBad)
{
    TGoodBadCalcObj a(tpGoodBad);
    // The first list mixes an ordinary value with a NaN one, since the comparison treats the two
    // differently.
    a.Thresholds1 = {{0.5, 100, "N"}, {test::NaN, 50, "P"}};
    // Writes into an existing entry, so the constructor must have created at least one threshold
    // in the second list for tpGoodBad.
    a.Thresholds2[0] = {1.5, 80, "B"};
    a.GoodBadTypeID = gbGoodBadUnknown;
    a.LowerText = "pos";
    auto copy = a.Clone();
    EXPECT_TRUE(copy->IsEqual(a));
    // The receiver is built for another process type, so equality afterwards depends on Assign and
    // not on shared defaults.
    TGoodBadCalcObj assigned(tpTableCalculation);
    assigned.Assign(a);
    EXPECT_TRUE(assigned.IsEqual(a));
    EXPECT_EQ(assigned.Thresholds1[0].Percent, 100);
    // The clone is independent.
    copy->Thresholds1[0].Value = 9;
    EXPECT_EQ(a.Thresholds1[0].Value, 0.5);

    // A NaN threshold value on either side matches any value, unlike in TQualityCalcObj: {NaN, 50,
    // "P"} equals {3, 50, "P"}. The rest of that entry still counts, so {NaN, 40, "P"} differs.
    // The colours are left out of the comparison, while the texts take part.
    checkChanges<TGoodBadCalcObj>(a,
        {
            {"type", [](TGoodBadCalcObj& o) { o.GoodBadTypeID = gbGoodBad; }, false},
            {"lower text", [](TGoodBadCalcObj& o) { o.LowerText = "+"; }, false},
            {"upper text", [](TGoodBadCalcObj& o) { o.UpperText = "neg"; }, false},
            {"unknown text", [](TGoodBadCalcObj& o) { o.UnknownText = "??"; }, false},
            {"lower colour", [](TGoodBadCalcObj& o) { o.LowerColor = 0; }, true},
            {"upper colour", [](TGoodBadCalcObj& o) { o.UpperColor = 0; }, true},
            {"unknown colour", [](TGoodBadCalcObj& o) { o.UnknownColor = 0; }, true},
            {"threshold count", [](TGoodBadCalcObj& o) { o.Thresholds1.pop_back(); }, false},
            {"threshold count 2", [](TGoodBadCalcObj& o) { o.Thresholds2.push_back({}); }, false},
            {"value", [](TGoodBadCalcObj& o) { o.Thresholds1[0].Value = 0.6; }, false},
            {"value 2", [](TGoodBadCalcObj& o) { o.Thresholds2[0].Value = 0; }, false},
            {"NaN value matches", [](TGoodBadCalcObj& o) { o.Thresholds1[0].Value = test::NaN; }, true},
            {"value against NaN", [](TGoodBadCalcObj& o) { o.Thresholds1[1].Value = 3; }, true},
            {"percent", [](TGoodBadCalcObj& o) { o.Thresholds1[1].Percent = 40; }, false},
            {"percent 2", [](TGoodBadCalcObj& o) { o.Thresholds2[0].Percent = 40; }, false},
            {"base content", [](TGoodBadCalcObj& o) { o.Thresholds1[0].BaseContent = "B"; }, false},
        },
        [](const TGoodBadCalcObj& x, const TGoodBadCalcObj& y) { return x.IsEqual(y); });
}

TEST(CalcObjects, EnzymeCoefficientFactors)
{
    TEnzymKinObj e(2);
    // The getter answers 1 for a factor that is unset and for an index outside the list, so
    // callers cannot tell these cases apart by it.
    EXPECT_EQ(e.GetCoeffFactor(0), 1.0); // unset
    EXPECT_EQ(e.GetCoeffFactor(-1), 1.0);
    EXPECT_EQ(e.GetCoeffFactor(2), 1.0);
    e.SetCoeffFactor(0, 2.5);
    e.SetCoeffFactor(5, 9); // out of range: ignored
    EXPECT_EQ(e.GetCoeffCount(), 2);
    EXPECT_EQ(e.GetCoeffFactor(0), 2.5);

    e.SetCoeffCount(3); // not entered: new entries are missing
    // Looks at the raw list, where a missing factor is NaN; GetCoeffFactor would hide it behind 1.
    EXPECT_TRUE(std::isnan(e.CoeffFactors()[2]));
    e.SetCoeffEntered(true); // missing factors become 1
    // Only the missing entries 1 and 2 are filled; the 2.5 set earlier stays.
    EXPECT_EQ(e.CoeffFactors(), (TDArray {2.5, 1.0, 1.0}));
    // Growing from 3 to 5 now adds two entries of 2.5. The same call without the switch would have
    // added missing ones, so the order of switch and count matters.
    e.SetCoeffCount(5); // entered: new entries take the first factor
    EXPECT_EQ(e.CoeffFactors(), (TDArray {2.5, 1.0, 1.0, 2.5, 2.5}));
    // The list does not become empty: a count of 0 keeps the first factor.
    e.SetCoeffCount(0);
    EXPECT_EQ(e.CoeffFactors(), (TDArray {2.5}));
    // Clearing also leaves one entry, but a missing one, and turns the switch off.
    e.ClearCoeffFactors();
    EXPECT_FALSE(e.GetCoeffEntered());
    EXPECT_TRUE(std::isnan(e.CoeffFactors()[0]));
}

TEST(CalcObjects, EnzymeKinetics)
{
    TEnzymKinObj a(2);
    a.EnzymEquation = EE_HANES;
    a.SlopeType = stmSec;
    a.UnitString = "mU/ml";
    // Only the first factor is set before the switch goes on, so the second becomes 1 and the list
    // is {3, 1}.
    a.SetCoeffFactor(0, 3);
    a.SetCoeffEntered(true);
    a.ChannelFilter = "A";
    a.ChromFilter = 1;
    a.Range = rangeA;
    a.DilutionGroups = {"A", "B"};
    a.EnzymeDilutions = {1.0, 10.0};
    TEnzymKinObj b;
    // The receiver is a default object, so Assign has to bring over the number of factors as well
    // as their values.
    b.Assign(a);
    EXPECT_TRUE(b.IsEqual(a, true));
    EXPECT_EQ(b.CoeffFactors(), a.CoeffFactors());
    EXPECT_TRUE(TEnzymKinObj(a).IsEqual(a, true));

    // The second argument of IsEqual says whether dilutions and their groups take part; both
    // settings are tested.
    auto withDilutions = [](const TEnzymKinObj& x, const TEnzymKinObj& y) { return x.IsEqual(y, true); };
    auto withoutDilutions = [](const TEnzymKinObj& x, const TEnzymKinObj& y) { return x.IsEqual(y, false); };
    // Changes that must be noticed with and without dilutions. Setting the second factor from 1 to
    // 4 counts here because the factors are entered.
    const std::vector<Change<TEnzymKinObj>> common = {
        {"equation", [](TEnzymKinObj& o) { o.EnzymEquation = EE_EADIE; }, false},
        {"slope type", [](TEnzymKinObj& o) { o.SlopeType = stSec; }, false},
        {"unit", [](TEnzymKinObj& o) { o.UnitString = "U/ml"; }, false},
        {"factor count", [](TEnzymKinObj& o) { o.SetCoeffCount(3); }, false},
        {"factor entered", [](TEnzymKinObj& o) { o.SetCoeffFactor(1, 4); }, false},
        {"entered switch", [](TEnzymKinObj& o) { o.SetCoeffEntered(false); }, false},
        {"channel", [](TEnzymKinObj& o) { o.ChannelFilter = "B"; }, false},
        {"chromatic", [](TEnzymKinObj& o) { o.ChromFilter = 2; }, false},
        {"range", [](TEnzymKinObj& o) { o.Range = rangeB; }, false},
    };
    checkChanges(a, common, withDilutions);
    checkChanges(a, common, withoutDilutions);

    // With two groups, names, their number and each dilution count, provided that dilutions are
    // compared at all.
    const std::vector<Change<TEnzymKinObj>> dilutions = {
        {"group name", [](TEnzymKinObj& o) { o.DilutionGroups[1] = "C"; }, false},
        {"group count", [](TEnzymKinObj& o) { o.DilutionGroups.push_back("C"); }, false},
        {"second dilution", [](TEnzymKinObj& o) { o.EnzymeDilutions[1] = 20; }, false},
        {"first dilution", [](TEnzymKinObj& o) { o.EnzymeDilutions[0] = 2; }, false},
    };
    checkChanges(a, dilutions, withDilutions);
    // The same changes with the expectation reversed: without dilutions none of them may be
    // noticed.
    std::vector<Change<TEnzymKinObj>> ignored = dilutions;
    for (auto& change : ignored)
        change.stillEqual = true;
    checkChanges(a, ignored, withoutDilutions);

    // With one group or none only the first dilution counts.
    TEnzymKinObj single;
    single.DilutionGroups = {"A"};
    single.EnzymeDilutions = {5.0, 1.0};
    // The dilutions 5 and 1 belong to one group here, so changing the 1 or the group's name has no
    // effect. Changing the 5 does, and so does removing all dilutions, because the first one is
    // then missing.
    checkChanges<TEnzymKinObj>(single,
        {
            {"later dilution", [](TEnzymKinObj& o) { o.EnzymeDilutions[1] = 2; }, true},
            {"first dilution", [](TEnzymKinObj& o) { o.EnzymeDilutions[0] = 4; }, false},
            {"group name", [](TEnzymKinObj& o) { o.DilutionGroups[0] = "B"; }, true},
            {"no dilutions", [](TEnzymKinObj& o) { o.EnzymeDilutions.clear(); }, false},
        },
        withDilutions);

    // Factors that were not entered do not take part.
    TEnzymKinObj open(2);
    // The raw lists differ after this change, yet the objects stay equal as long as the switch is
    // off on both sides.
    checkChanges<TEnzymKinObj>(
        open, {{"factor not entered", [](TEnzymKinObj& o) { o.SetCoeffFactor(1, 4); }, true}}, withDilutions);
}
