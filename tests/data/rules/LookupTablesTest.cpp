#include "data/rules/LookupTables.h"
#include "core/Enumerations.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

using namespace kivo;

namespace {

const char* const kTables = R"(<DbMap><TableVersion>2.1</TableVersion><TableList>
  <ListElem ID="0" ClassType="tlookuptable"><Name>Modes</Name><TableDefs>
    <TableDef ID="0" Key="ABC">first</TableDef><TableDef ID="1" Key="abc">second</TableDef>
    <TableDef ID="2" Key="Blank"></TableDef></TableDefs></ListElem>
  <ListElem ID="1" ClassType="TSomethingElse"><Name>Other</Name></ListElem>
  <ListElem ID="2" ClassType="TDataTypeLookupTable"><Name>tpMessTypID</Name><TableDefs>
    <TableDef Key="3">MESSID_ABSORP</TableDef><TableDef Key="11">MESSID_SPECTRO</TableDef></TableDefs></ListElem>
  <ListElem ID="3" ClassType="TLookupTable"><Name>Modes</Name><TableDefs>
    <TableDef Key="ABC">from the second table</TableDef></TableDefs></ListElem>
  <ListElem ID="4" ClassType="TLookupTable"><Name>SP_NoOfChannels</Name><TableDefs>
    <TableDef Key="MESSID_POLAR1">2</TableDef></TableDefs></ListElem>
</TableList></DbMap>)";

std::unique_ptr<TTableList> readTables(pugi::xml_document& doc)
{
    EXPECT_TRUE(doc.load_string(kTables, pugi::parse_default | pugi::parse_ws_pcdata));
    return std::make_unique<TTableList>(doc.document_element());
}

} // namespace

TEST(LookupTables, ReadsTablesKeepingTheFirstOfEachName)
{
    pugi::xml_document doc;
    const auto list = readTables(doc);
    EXPECT_EQ(list->Version(), QStringLiteral("2.1"));
    ASSERT_EQ(list->Count(), 3); // the unknown class and the second "Modes" are dropped
    EXPECT_EQ(list->GetTable(0)->TableName(), QStringLiteral("Modes"));
    EXPECT_EQ(list->GetTable(1)->TableName(), QStringLiteral("tpMessTypID"));
    EXPECT_EQ(list->GetTable(3), nullptr);
    EXPECT_EQ(list->GetTable(-1), nullptr);

    EXPECT_EQ(list->FindTable(QStringLiteral("Modes")), list->GetTable(0));
    EXPECT_EQ(list->FindTable(QStringLiteral("modes")), nullptr); // table names are case-sensitive
    EXPECT_EQ(list->FindTable(QStringLiteral("Other")), nullptr);

    const auto* typed = dynamic_cast<TDataTypeLookupTable*>(list->FindTable(QStringLiteral("tpMessTypID")));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->DataType(), tpMessTypID);
    EXPECT_EQ(TDataTypeLookupTable(QStringLiteral("Channels")).DataType(), tpUndef);
}

TEST(LookupTables, ValuesAndKeys)
{
    pugi::xml_document doc;
    const auto list = readTables(doc);
    const ILookupTable* modes = list->FindTable(QStringLiteral("Modes"));
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->Count(), 3);

    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"abc", "first"}, // keys compare without regard to case; the first entry wins
        {"ABC", "first"},
        {"Blank", ""}, // an entry without text is the same as a missing key
        {"missing", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        QString value = QStringLiteral("stale");
        modes->GetValue(QLatin1String(c.key), value);
        EXPECT_EQ(value, QLatin1String(c.value)) << c.key;
    }

    QString key;
    modes->GetKey(1, key);
    EXPECT_EQ(key, QStringLiteral("abc"));
    modes->GetKey(3, key);
    EXPECT_TRUE(key.isEmpty());
}

TEST(LookupTables, AddTableRefusesNilAndPresentNames)
{
    TTableList list(QStringLiteral("1.0"));
    EXPECT_EQ(list.AddTable(std::make_unique<TLookupTable>(QStringLiteral("A"))), 0);
    EXPECT_EQ(list.AddTable(std::make_unique<TLookupTable>(QStringLiteral("a"))), 1);
    EXPECT_EQ(list.AddTable(std::make_unique<TDataTypeLookupTable>(QStringLiteral("A"))), -1);
    EXPECT_EQ(list.AddTable(nullptr), -1);
    EXPECT_EQ(list.Count(), 2);
}

TEST(LookupTables, WritesTheFormItReads)
{
    TTableList list(QStringLiteral("1.0"));
    auto table = std::make_unique<TDataTypeLookupTable>(QStringLiteral("tpMessMode"));
    table->AddEntry(QStringLiteral("0"), QStringLiteral("mmPlatemode"));
    table->AddEntry(QStringLiteral("a=b"), QStringLiteral("c")); // a key cannot hold "="
    list.AddTable(std::move(table));

    pugi::xml_document doc;
    list.SaveToXML(doc.append_child("DbMap"));
    const TTableList again(doc.document_element());
    ASSERT_EQ(again.Count(), 1);
    EXPECT_NE(dynamic_cast<TDataTypeLookupTable*>(again.GetTable(0)), nullptr);
    EXPECT_EQ(again.Version(), QStringLiteral("1.0"));
    QString value;
    again.GetTable(0)->GetValue(QStringLiteral("0"), value);
    EXPECT_EQ(value, QStringLiteral("mmPlatemode"));
    again.GetTable(0)->GetValue(QStringLiteral("a"), value);
    EXPECT_EQ(value, QStringLiteral("b=c"));
    const pugi::xml_node entry
        = doc.document_element().child("TableList").child("ListElem").child("TableDefs").first_child();
    EXPECT_STREQ(entry.name(), "TableDef");
    EXPECT_STREQ(entry.attribute("Key").value(), "0");
    EXPECT_STREQ(entry.attribute("ID").value(), "0");
}

TEST(LookupTables, TypeConversionsReadTheInstalledList)
{
    pugi::xml_document doc;
    const auto list = readTables(doc);

    QString text = QStringLiteral("3");
    {
        TScopedInstall<ITableList> installed(TableListInstance(), list.get());
        EXPECT_TRUE(LookupValueText(text, QStringLiteral("tpMessTypID")));
        EXPECT_EQ(text, QStringLiteral("MESSID_ABSORP"));
        EXPECT_EQ(MessTypIdFromText(QStringLiteral("11")), MESSID_SPECTRO);
        EXPECT_EQ(GetChannelCountOfMessType(MESSID_POLAR1), 2);
    }
    text = QStringLiteral("3");
    EXPECT_FALSE(LookupValueText(text, QStringLiteral("tpMessTypID")));
    EXPECT_EQ(text, QStringLiteral("3"));
    EXPECT_EQ(MessTypIdFromText(QStringLiteral("11")), MESSID_UNDEF);
    EXPECT_EQ(GetChannelCountOfMessType(MESSID_POLAR1), 0);
}
