// The protocol parameters of a test run: typed getters by id, the XML form and the few setters.
#include "data/rules/ParameterList.h"

#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

// The value is made by converting text, so a kind and its text belong together: tpDouble with
// "12.5" gives a record that GetDoubleValue later answers with 12.5.
TResultRecord record(TSemaTypes kind, const QString& text)
{
    TResultRecord r;
    TextToResultRecord(text, kind, r);
    return r;
}

// Each text becomes one value at its own position, so "P1", "P2", "P3" are reached with the
// indexes 0 to 2. The caller gets sole ownership and hands it on to the list.
std::unique_ptr<TParameter> parameter(TSemaId id, TSemaTypes kind, const QStringList& texts)
{
    TResultRecordArray values;
    for (const QString& text : texts)
        values.push_back(record(kind, text));
    return std::make_unique<TParameter>(id, QString(), QString(), values, 2);
}

// The tests rely on this content: seven different ids, SP_KineticTime added second, and one
// parameter with three values. A change here shifts the counts and positions expected below.
std::unique_ptr<TParameterList> sample()
{
    auto owned = std::make_unique<TParameterList>();
    TParameterList& list = *owned;
    list.AddParameter(parameter(SP_NoOfCycles, tpInteger, {"40"}));
    list.AddParameter(parameter(SP_KineticTime, tpDouble, {"12.5"}));
    list.AddParameter(parameter(SP_IdNumber, tpString, {"P1", "P2", "P3"}));
    list.AddParameter(parameter(SP_MeasTyp, tpMessTypID, {"MESSID_ABSORP"}));
    list.AddParameter(parameter(SP_ABSPLCUsed, tpBoolean, {"0"}));
    list.AddParameter(parameter(SP_ABSPLCVol, tpDouble, {"0"}));
    list.AddParameter(parameter(SP_ABSPLCFact, tpDouble, {"1"}));
    return owned;
}

} // namespace

TEST(ParameterList, TypedGettersAnswerOnlyForTheirKind)
{
    const auto owned = sample();
    TParameterList& list = *owned;
    // Starts at a value other than the 40 of the sample, so the check shows that the getter wrote
    // it.
    int32_t cycles = 7;
    EXPECT_TRUE(list.GetIntValue(SP_NoOfCycles, 0, cycles));
    EXPECT_EQ(cycles, 40);
    // One variable serves all three refusals: a getter that returns false must leave its output
    // alone, so 7 is still there at the end.
    int32_t kept = 7;
    EXPECT_FALSE(list.GetIntValue(SP_NoOfWells, 0, kept)); // absent
    EXPECT_FALSE(list.GetIntValue(SP_KineticTime, 0, kept)); // a double
    EXPECT_FALSE(list.GetIntValue(SP_NoOfCycles, 1, kept)); // past the values
    EXPECT_EQ(kept, 7);
    TMessTypID type = MESSID_UNDEF;
    EXPECT_TRUE(list.GetMessTypIdValue(SP_MeasTyp, 0, type));
    EXPECT_EQ(type, MESSID_ABSORP);
    EXPECT_EQ(list.GetSemaType(SP_KineticTime), tpDouble);
    EXPECT_EQ(list.GetSemaType(SP_NoOfWells), tpUndef);

    QString text;
    EXPECT_TRUE(list.GetStringValue(SP_IdNumber, 1, text));
    EXPECT_EQ(text, "P2");
    // With the used index at 2, a request for index 0 is answered with "P3", the value at index 2,
    // and no longer with "P1".
    list.GetParameter(SP_IdNumber)->SetUsedIndex(2);
    EXPECT_TRUE(list.GetStringValue(SP_IdNumber, 0, text));
    EXPECT_EQ(text, "P3");
}

TEST(ParameterList, AddingAndRemoving)
{
    const auto owned = sample();
    TParameterList& list = *owned;
    // A second parameter with a present id is refused, and so is null; the count stays at the
    // seven of the sample.
    EXPECT_FALSE(list.AddParameter(parameter(SP_NoOfCycles, tpInteger, {"1"})));
    EXPECT_FALSE(list.AddParameter(nullptr));
    EXPECT_EQ(list.Count(), 7);
    // Removal returns -1 for an absent id, otherwise a position: 1 for the parameter added second.
    EXPECT_EQ(list.RemoveParameter(SP_NoOfWells), -1);
    EXPECT_EQ(list.RemoveParameter(SP_KineticTime), 1);
    EXPECT_EQ(list.GetParameter(SP_KineticTime), nullptr);
    // The set of present ids has to follow each removal, as it is kept beside the parameters
    // themselves.
    EXPECT_FALSE(list.PresentIds().test(SP_KineticTime));
    EXPECT_EQ(list.Count(), 6);
    // The setters leave a run without the parameter alone.
    list.SetComment("no comment parameter");
    EXPECT_FALSE(list.HasParameter(SP_Comment));
}

TEST(ParameterList, XmlKeepsTheChosenIdsInIdOrder)
{
    const auto owned = sample();
    const TParameterList& list = *owned;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Parameters");
    TSemaIdSet ids;
    // SP_NoOfWells is chosen but not in the list. Saving skips it without leaving a gap in the
    // numbering, so two elements numbered 0 and 1 are expected.
    ids.set(SP_KineticTime).set(SP_NoOfWells).set(SP_NoOfCycles);
    list.SaveToXML(root, ids);
    std::vector<std::string> written;
    for (pugi::xml_node child : root.children())
        written.push_back(std::string(child.name()) + child.attribute("ID").value());
    EXPECT_EQ(written, (std::vector<std::string> {"Parameter0", "Parameter1"}));

    // The kinds must survive as well as the values, because each getter answers only for its own
    // kind.
    const auto read = TParameterList::CreateFromXML(root);
    ASSERT_EQ(read->Count(), 2);
    int32_t cycles = 0;
    double time = 0;
    EXPECT_TRUE(read->GetIntValue(SP_NoOfCycles, 0, cycles));
    EXPECT_TRUE(read->GetDoubleValue(SP_KineticTime, 0, time));
    EXPECT_EQ(cycles, 40);
    EXPECT_DOUBLE_EQ(time, 12.5);
}

TEST(ParameterList, PathLengthCorrectionReadsBackInEveryDecimalFormat)
{
    for (QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        SCOPED_TRACE(QString(separator).toStdString());
        test::ScopedFormatSettings format(test::WithDecimalSeparator(separator));
        const auto owned = sample();
        TParameterList& list = *owned;
        // The sample holds 0, 0 and 1 for these parameters, so true, 0.2 and 1.5 can come only
        // from this call.
        list.SetPathLengthCorrection(true, 0.2, 1.5);
        bool used = false;
        double volume = 0;
        double factor = 0;
        EXPECT_TRUE(list.GetBoolValue(SP_ABSPLCUsed, 0, used));
        EXPECT_TRUE(list.GetDoubleValue(SP_ABSPLCVol, 0, volume));
        EXPECT_TRUE(list.GetDoubleValue(SP_ABSPLCFact, 0, factor));
        EXPECT_TRUE(used);
        EXPECT_DOUBLE_EQ(volume, 0.2);
        EXPECT_DOUBLE_EQ(factor, 1.5);
    }
}
