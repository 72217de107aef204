/*
 * Takes whole rule documents through reading, writing and evaluation. A fixture with many rules
 * must come back unchanged after a round trip, for which describe turns an XML tree into one
 * comparable text. The same fixture is then loaded into a FakeSemaMap with database records, and
 * values are asked for through it. Small documents built in place show which errors refuse a
 * document and which are only reported; an error recorder has to exist before each load, as the
 * reports arise there.
 */
#include "data/rules/RuleDocument.h"
#include "core/formats/FormatSettings.h"
#include "tests/data/rules/FakeSemaMap.h"
#include "tools/harness/RecordingErrorManager.h"

#include <QFile>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// The path starts at the source directory set at build time, so the working directory does not
// matter. A file that cannot be opened is noted as a failure and gives empty bytes.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(KIVO_SOURCE_DIR "/tests/fixtures/rules/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// An element with its attributes, its child elements and, for an element without children, its text; white space
// between elements and empty texts do not count.
void describe(pugi::xml_node element, std::string& out)
{
    // Attributes and child elements are written in document order, so two trees with the same
    // content in another order count as different.
    out += std::string("<") + element.name();
    for (pugi::xml_attribute a : element.attributes())
        out += std::string(" ") + a.name() + "=\"" + a.value() + '"';
    out += '>';
    bool hasElements = false;
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element) {
            hasElements = true;
            describe(child, out);
        }
    }
    if (!hasElements)
        out += element.child_value();
    out += std::string("</") + element.name() + '>';
}

// Starts at the root element, so a declaration or comment outside it plays no part in the
// comparison.
std::string describe(const pugi::xml_document& doc)
{
    std::string out;
    describe(doc.document_element(), out);
    return out;
}

} // namespace

TEST(RuleDocument, ReadsAndWritesBackEveryRuleClassElementForElement)
{
    test::ScopedRecordingErrors errors;
    const QByteArray text = fixture("AllRules.xml");
    // Parsed with the default options, which drop texts of white space only. This tree is the
    // expected result of both write passes.
    pugi::xml_document original;
    ASSERT_TRUE(original.load_buffer(text.constData(), size_t(text.size())));
    // The program reads the document with its white space.
    pugi::xml_document spaced;
    ASSERT_TRUE(spaced.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_ws_pcdata));

    TRuleDocument document;
    QString error;
    // The error text stays empty although a faulty rule is reported below: it is meant for the
    // refusal of a document, not for a single rule in it.
    ASSERT_TRUE(document.ReadFromXML(spaced.document_element(), nullptr, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(document.Semas.size(), 11u);
    ASSERT_NE(document.Tables, nullptr);
    EXPECT_EQ(document.Tables->Count(), 3);
    // The one threshold rule without compare mode is the only error the document holds.
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.Last().Message.contains(QStringLiteral("SP_KFactor")));
    EXPECT_TRUE(errors.Last().Message.contains(QStringLiteral("\"cmUndef\"")));

    pugi::xml_document written;
    // The caller creates the root element and SaveToXML fills it, so its name has to match that of
    // the fixture.
    document.SaveToXML(written.append_child("DbMap"));
    EXPECT_EQ(describe(written), describe(original));

    // And the written document reads back to the same.
    TRuleDocument again;
    // The error count is checked before this second reading, which meets the same faulty threshold
    // rule again.
    ASSERT_TRUE(again.ReadFromXML(written.document_element(), nullptr));
    pugi::xml_document writtenAgain;
    again.SaveToXML(writtenAgain.append_child("DbMap"));
    EXPECT_EQ(describe(writtenAgain), describe(original));
}

TEST(RuleDocument, AGeneratedDocumentEvaluates)
{
    test::ScopedRecordingErrors errors;
    FakeSemaMap map;
    const QByteArray text = fixture("AllRules.xml");
    ASSERT_TRUE(map.Load(QString::fromUtf8(text)));
    // Rules find their tables through the installed list. It belongs to the loaded document, so it
    // is installed after Load, and being declared after map it is removed again before the
    // document goes.
    TScopedInstall<ITableList> tables(TableListInstance(), map.Document().Tables.get());

    map.SetParamRecord(
        {{QStringLiteral("MESSTYP"), QStringLiteral("8")}, {QStringLiteral("ID1"), QStringLiteral("a,1")},
            {QStringLiteral("ID2"), QStringLiteral("b")}, {QStringLiteral("EMFILTB"), QStringLiteral("600;610;")}});
    // One row has a measured value but no concentration, the other has both. The concentration is
    // split in two columns: 2.5 and -3 stand for 2.5 times ten to the power of -3, which is the
    // 0.0025 expected below.
    map.SetMeasTable(
        {QStringLiteral("WELLNUM"), QStringLiteral("M1"), QStringLiteral("KONZ_MANT"), QStringLiteral("KONZ_CHAR")},
        {{QStringLiteral("0ABS"), QStringLiteral("0.5"), std::nullopt, std::nullopt},
            {QStringLiteral("A01"), QStringLiteral("1.2"), QStringLiteral("2.5"), QStringLiteral("-3")}});
    map.SetValueText(SP_NoOfChroma, 0, QStringLiteral("2"));
    // The index counts come from the records, so this step has to follow the setting of both and
    // come before GetIndexCount. Only semas of the class TDBFldSema take part.
    for (const auto& sema : map.Document().Semas)
        if (auto* field = dynamic_cast<TDBFldSema*>(sema.get()))
            field->InitIndexCount();

    TResultRecord value;
    map.GetValue(SP_NoOfChannels, 0, value); // MESSTYP 8 through the table ChannelsByMessTyp
    EXPECT_EQ(value.Kind, tpInteger);
    EXPECT_EQ(value.Integer, 2);
    map.GetValue(SP_EmissFilterB, 1, value); // two channels: the indexer chooses the token copy
    EXPECT_EQ(value.Text, QStringLiteral("610"));

    map.FirstRecord(); // counting the indexes of SP_ABS0 left its filter on the measurement cursor
    // Moves to the second row, A01, the only one with a concentration.
    map.Meas.Position = 1;
    map.GetValue(SM_Concentration, 0, value);
    EXPECT_EQ(value.Kind, tpDouble);
    EXPECT_DOUBLE_EQ(value.Double, 0.0025);
    // Gives 0.5 from the row 0ABS and not the 1.2 of the row A01 chosen above.
    map.GetValue(SP_ABS0, 0, value);
    EXPECT_DOUBLE_EQ(value.Double, 0.5);

    // Two indexes of ID, the decimal comma replaced, MESSTYP 8 not a spectrum: valid.
    EXPECT_EQ(map.GetIndexCount(SP_IdNumber), 2);
    map.SetValueText(SN_DBDecimalSeparator, 0, QStringLiteral(","));
    map.GetValue(SP_IdNumber, 0, value);
    EXPECT_EQ(value.Kind, tpString);
    // The expected text is built with the current separator, so the check holds under any format
    // setting.
    EXPECT_EQ(value.Text, QStringLiteral("a") + CurrentDecimalSeparator() + QStringLiteral("1"));
}

TEST(RuleDocument, MalformedDocuments)
{
    // The %1 stays open for the element with the index position, which copyOf puts in; an empty
    // string there leaves the element out.
    const QString source = RuleXml("0", "TSourceDescriptionRuleDefStd",
        Elem("RuleType", QStringLiteral("rtSrcDscr")) + Elem("SourceName", QStringLiteral("ID1"))
            + QStringLiteral("%1"));
    const auto copyOf = [&](const QString& indexPos) {
        return RuleXml("EvaluationRuleDef", "TEvaluationRuleDefCopy",
            Elem("RuleType", QStringLiteral("rtEval")) + Elem("EvalRule", QStringLiteral("erCopy"))
                + Elem("RuleList", source.arg(indexPos)));
    };
    // The field index is valid here, so only the "one" in ContIndexPos can cause the refusal.
    const QString cont = RuleXml("EvaluationRuleDef", "TEvaluationRuleDefCopy",
        Elem("RuleType", QStringLiteral("rtEval"))
            + Elem("RuleList",
                RuleXml("0", "TSourceDescriptionRuleDefCont",
                    Elem("SourceName", QStringLiteral("F")) + Elem("FieldNameIndexPos", QStringLiteral("0"))
                        + Elem("ContIndexPos", QStringLiteral("one")))));

    // Two outcomes are told apart. An index position that is missing or no whole number refuses
    // the whole document, while an unknown class or a missing SemaId only costs the element
    // concerned and is reported.
    const struct {
        const char* what;
        QString text;
        bool read;
        const char* mentions; // in the error, or in the report of an accepted document
    } cases[] = {
        {"bad FieldNameIndexPos",
            FieldSemaDocument("SP_IdNumber", copyOf(Elem("FieldNameIndexPos", QStringLiteral("1x")))), false,
            "SP_IdNumber"},
        {"missing FieldNameIndexPos", FieldSemaDocument("SP_IdNumber", copyOf(QString())), false, "FieldNameIndexPos"},
        {"fraction as FieldNameIndexPos",
            FieldSemaDocument("SP_Gain", copyOf(Elem("FieldNameIndexPos", QStringLiteral("1.5")))), false, "\"1.5\""},
        {"bad ContIndexPos", FieldSemaDocument("SP_Gain", cont), false, "ContIndexPos"},
        {"unknown sema class",
            QStringLiteral("<DbMap><SemaMap><ListElem ClassType=\"TSema\"><SemaId>SP_Gain</SemaId>"
                           "</ListElem></SemaMap></DbMap>"),
            true, "TSema"},
        {"missing SemaId",
            QStringLiteral("<DbMap><SemaMap><ListElem ClassType=\"TDBFldSema\"><RuleList/></ListElem>"
                           "</SemaMap></DbMap>"),
            true, "SemaId"},
        {"unknown rule class", FieldSemaDocument("SP_Gain", RuleXml("TitleRule", "TFancyRule", QString())), true,
            "TFancyRule"},
    };
    for (const auto& c : cases) {
        // Recorder and map are new for each case, so exactly one report must come from the
        // document under test.
        test::ScopedRecordingErrors errors;
        FakeSemaMap map;
        ASSERT_TRUE(map.Load(FieldSemaDocument("SP_Comment", QString()))); // content that a refusal must drop
        QString error;
        EXPECT_EQ(map.Load(c.text, &error), c.read) << c.what;
        ASSERT_EQ(errors.Count(), 1) << c.what;
        EXPECT_TRUE(errors.Last().Message.contains(QLatin1String(c.mentions)))
            << c.what << ": " << errors.Last().Message.toStdString();
        // An accepted document leaves the error text empty and has a table list even though its
        // XML names no tables. A refused one gives the caller the same text as the report and
        // leaves neither semas nor tables behind, not even the earlier ones.
        if (c.read) {
            EXPECT_TRUE(error.isEmpty());
            EXPECT_NE(map.Document().Tables, nullptr);
        } else {
            EXPECT_EQ(error, errors.Last().Message) << c.what;
            EXPECT_TRUE(map.Document().Semas.empty()) << c.what;
            EXPECT_EQ(map.Document().Tables, nullptr) << c.what;
        }
    }
}

TEST(RuleDocument, DeeplyNestedSelectorsAreRefused)
{
    // Each level puts one selector into the rule list of the one around it, with a plain notion
    // rule at the centre.
    const auto nested = [](int depth) {
        const QString open = QStringLiteral("<ListElem Key=\"-1\" ClassType=\"TRuleContCondition\">"
                                            "<RuleType>rtContCond</RuleType><RuleList>");
        const QString close = QStringLiteral("</RuleList></ListElem>");
        return FieldSemaDocument("SP_Gain",
            open.repeated(depth) + RuleXml("0", "TNotionRuleDef", Elem("RuleType", QStringLiteral("rtNotion")))
                + close.repeated(depth));
    };
    test::ScopedRecordingErrors errors;
    FakeSemaMap map;
    QString error;
    // The notion rule at the centre counts as a level too: kMaxRuleNesting - 1 selectors around it
    // just reach the limit, and one more exceeds it.
    EXPECT_TRUE(map.Load(nested(kMaxRuleNesting - 1), &error)) << error.toStdString();
    EXPECT_FALSE(map.Load(nested(kMaxRuleNesting), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("nested"))) << error.toStdString();
    // A depth far beyond the limit must also end in an ordinary error that names the sema, not in
    // a recursion of ten thousand levels.
    EXPECT_FALSE(map.Load(nested(10000), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("SP_Gain"))) << error.toStdString();
    // One report for each of the two refusals; the document at the limit adds none.
    EXPECT_EQ(errors.Count(), 2);
}
