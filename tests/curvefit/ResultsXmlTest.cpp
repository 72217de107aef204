// Fit results stored with a process chain: a faithful round trip, and an all-or-nothing refusal of anything else.

#include "FitTestUtil.h"
#include "curvefit/CurveFitManager.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace kivo;
using namespace kivo::test;

namespace {

// Prints the node without indentation or line breaks, so that two documents can be compared as
// strings and the search patterns below match attributes as they stand.
std::string text(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Compares the bytes rather than the values: a NaN equals the same NaN, and 0.0 differs from -0.0,
// which == would judge the other way round in both cases.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Fits the curve and packs the data with the outcome as one record. x must not be empty, because
// the results of min_element and max_element are dereferenced.
TResultRecGrp group(const char* name, int number, TFitType type, const std::vector<double>& x,
    const std::vector<double>& y, const FitSettings& s = {})
{
    TResultRecGrp g;
    g.name = name;
    g.number = number;
    g.x = x;
    g.y = y;
    for (size_t i = 0; i < x.size(); ++i) {
        // The deviations run 0, NaN, 0.5, 0.75 and so on. The NaN at index 1 makes the round trip
        // carry a missing number as well, which is why deviations are compared with sameBits.
        g.deviations.push_back(i == 1 ? test::NaN : 0.25 * double(i));
        g.names << QStringLiteral("Std %1").arg(i + 1);
        // Filled so that the round trip can tell that cells are not stored: a loaded group must
        // come back without them.
        g.cells.push_back({TCell {int32_t(i), 1}});
    }
    g.xMin = *std::min_element(x.begin(), x.end());
    g.xMax = *std::max_element(x.begin(), x.end());
    FitRun run = RunFit(type, x, y, s);
    g.fitState = run.state;
    g.result = std::move(run.result);
    // Taken from g.result, because run.result has been moved from and is empty by now.
    g.hasResult = g.result != nullptr;
    return g;
}

// One group per type and axis variant, a failed fit, a group without a result, renames and ECx settings.
TResultRecChromArray sampleRecords()
{
    const std::vector<double> x = {0.1, 0.3, 1, 3, 10, 30, 100, 300};
    const std::vector<double> y = {102.5, 130, 250, 600, 1300, 1900, 2250, 2380};
    TResultRecChromArray a(2);
    a[0].channel = "Fluo A";
    a[0].chromatic = "1";
    int n = 0;
    // Nine types times four axis variants give 36 groups. Bit 0 of v sets the x axis to log and
    // bit 1 the y axis, so group index 4 * f + v leads back to the pair: index 7 is f = 1 with
    // both axes log.
    for (int f = 0; f < 9; ++f) {
        const TFitType type = TFitType(f + 1);
        for (int v = 0; v < 4; ++v) {
            FitSettings s;
            s.xLog = v & 1;
            s.yLog = v & 2;
            s.ecx = {10, 90};
            ++n;
            a[0].groups.push_back(group(qPrintable(QString::number(n)), n, type, x, y, s));
        }
    }
    TResultRecGrp& renamed = a[0].groups[4]; // 4-parameter fit
    renamed.result->GetParameterTable()->Rename("Bottom", "Untergrenze");
    renamed.result->SetECNameIndex(1);
    // Together with name index 1 this gives the table entry "IC25", which the round trip looks for
    // at index 6.
    renamed.result->AddECValue(25);
    a[1].channel = "Fluo B";
    a[1].chromatic = "2";
    // Eight equal y values give a group that has a result object, though an invalid one; the group
    // after it has none at all. Loading must keep the two apart.
    a[1].groups.push_back(group("A", 1, ftDoseResp, x, std::vector<double>(8, 5))); // fails: state 19
    TResultRecGrp none;
    none.name = "B";
    none.number = 2;
    none.fitState = 3;
    a[1].groups.push_back(std::move(none));
    return a;
}

} // namespace

TEST(ResultsXml, RoundTripKeepsTablesAndComputesBitIdenticalValues)
{
    cf::TCurveFitManager manager(CurveFitConfig {});
    const TResultRecChromArray saved = sampleRecords();
    pugi::xml_document doc;
    pugi::xml_node chain = doc.append_child("ProcessChain");
    // A leftover element marked with "Old": the loop below finds a single element without the
    // mark, so the first save must have replaced it, and the second save the first.
    chain.append_child("CalculatedParameters").append_attribute("Old");
    ASSERT_TRUE(manager.SaveResults(saved, chain));
    ASSERT_TRUE(manager.SaveResults(saved, chain)); // replaces, never adds a second element
    int count = 0;
    for (pugi::xml_node c : chain.children("CalculatedParameters")) {
        EXPECT_FALSE(c.attribute("Old"));
        ++count;
    }
    EXPECT_EQ(count, 1);

    TResultRecChromArray loaded;
    ASSERT_TRUE(manager.LoadResults(chain.child("CalculatedParameters"), loaded));
    ASSERT_EQ(loaded.size(), saved.size());
    for (size_t c = 0; c < saved.size(); ++c) {
        EXPECT_EQ(loaded[c].channel, saved[c].channel);
        EXPECT_EQ(loaded[c].chromatic, saved[c].chromatic);
        ASSERT_EQ(loaded[c].groups.size(), saved[c].groups.size());
        for (size_t g = 0; g < saved[c].groups.size(); ++g) {
            const TResultRecGrp& a = saved[c].groups[g];
            const TResultRecGrp& b = loaded[c].groups[g];
            SCOPED_TRACE(a.name.toStdString());
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.number, a.number);
            EXPECT_EQ(b.xMin, a.xMin);
            EXPECT_EQ(b.xMax, a.xMax);
            EXPECT_EQ(b.fitState, a.fitState);
            EXPECT_EQ(b.x, a.x);
            EXPECT_EQ(b.y, a.y);
            ASSERT_EQ(b.deviations.size(), a.deviations.size());
            for (size_t i = 0; i < a.deviations.size(); ++i)
                EXPECT_TRUE(sameBits(a.deviations[i], b.deviations[i]));
            EXPECT_EQ(b.names, a.names);
            EXPECT_TRUE(b.cells.empty());
            EXPECT_EQ(b.hasResult, a.result != nullptr);
            if (!a.result) {
                EXPECT_EQ(b.result, nullptr);
                continue;
            }
            ASSERT_NE(b.result, nullptr);
            EXPECT_EQ(b.result->IsValid(), a.result->IsValid());
            EXPECT_EQ(b.result->GetFitType(), a.result->GetFitType());
            EXPECT_EQ(b.result->IsXLog(), a.result->IsXLog());
            EXPECT_EQ(b.result->IsYLog(), a.result->IsYLog());
            EXPECT_EQ(b.result->GetEquation(), a.result->GetEquation());
            auto* ta = a.result->GetParameterTable();
            auto* tb = b.result->GetParameterTable();
            ASSERT_EQ(tb->GetCount(), ta->GetCount());
            for (int i = 0; i < ta->GetCount(); ++i) {
                EXPECT_EQ(tb->GetName(i), ta->GetName(i));
                EXPECT_TRUE(sameBits(tb->GetValue(i), ta->GetValue(i))) << ta->GetName(i).toStdString();
            }
            for (int i = 0; i <= 1000; ++i) {
                // v runs log-spaced from 0.05 (i = 0) over about 4.47 (i = 500) to 400 (i = 1000).
                // The standards span 0.1 to 300, so both ends lie outside the data. The same v
                // serves as x for CalcY and as y for CalcX.
                const double v = 0.05 * std::pow(8000.0, i / 1000.0);
                double ya, yb, xa, xb;
                // Equal return values are enough to go on, false included, so the outputs are
                // compared for refused values too.
                ASSERT_EQ(b.result->CalcY(yb, v), a.result->CalcY(ya, v));
                ASSERT_TRUE(sameBits(ya, yb)) << v;
                ASSERT_EQ(b.result->CalcX(xb, v), a.result->CalcX(xa, v));
                ASSERT_TRUE(sameBits(xa, xb)) << v;
            }
        }
    }
    // The renamed 4-parameter table keeps its names; the failed fit comes back as an invalid result.
    EXPECT_EQ(loaded[0].groups[4].result->GetParameterTable()->GetName(0), "Untergrenze");
    EXPECT_EQ(loaded[0].groups[4].result->GetParameterTable()->GetName(6), "IC25");
    EXPECT_FALSE(loaded[1].groups[0].result->IsValid());
    EXPECT_EQ(loaded[1].groups[0].fitState, 19);

    // Save, load and save again gives the same text.
    pugi::xml_document again;
    // The loaded records are the source this time, so a stored field altered on the way in or out
    // would show as a difference in the text.
    ASSERT_TRUE(manager.SaveResults(loaded, again.append_child("ProcessChain")));
    EXPECT_EQ(text(again.first_child().child("CalculatedParameters")), text(chain.child("CalculatedParameters")));
}

TEST(ResultsXml, MalformedDocumentsAreRefusedAndChangeNothing)
{
    cf::TCurveFitManager manager(CurveFitConfig {});
    pugi::xml_document doc;
    ASSERT_TRUE(manager.SaveResults(sampleRecords(), doc));
    const std::string valid = text(doc.child("CalculatedParameters"));

    // Changes the first match only. A pattern that is not found is reported by name; otherwise the
    // case would hand over the valid text and the failure would point at the loader.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = valid;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            s.replace(at, from.size(), to);
        return s;
    };
    // Changes opening and closing tags alike, which keeps the XML well-formed. The search resumes
    // behind the inserted text, so a replacement that contains the pattern could not loop forever.
    auto everywhere = [&](const std::string& from, const std::string& to) {
        std::string s = valid;
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return s;
    };
    auto repeated = [](const char* open, const std::string& element, int times, const char* close) {
        std::string s = open;
        for (int i = 0; i < times; ++i)
            s += element;
        return s + close;
    };
    // These hand-written pieces form documents that are valid but for the one thing under test,
    // such as a count one above its limit.
    const std::string head = "<CalculatedParameters Format=\"KivoCurveFit\" Version=\"1\">";
    const std::string groupHead
        = "<Group Name=\"A\" Number=\"1\" XMin=\"1\" XMax=\"2\" FitState=\"4\" HasResult=\"-1\">";
    const std::string p2pHead = "<Result FitType=\"ftPointToPoint\" Valid=\"-1\" XLog=\"0\" YLog=\"0\" DataXMin=\"0\" "
                                "DataXMax=\"5000\" ECNameIndex=\"0\" MidpointName=\"IP\" ECx=\"\">";
    std::string manyKnots = head + "<Chrom Channel=\"c\" Chromatic=\"1\">" + groupHead + p2pHead;
    // X climbs from 0 to 4096 and stays below DataXMax = 5000, so the number of knots is the one
    // thing to object to.
    for (int i = 0; i < 4097; ++i)
        manyKnots += "<Knot X=\"" + std::to_string(i) + "\" Y=\"1\"/>";
    manyKnots += "</Result></Group></Chrom></CalculatedParameters>";

    // Each text must still parse as XML, as the ASSERT on load_string below demands, so that the
    // refusal comes from LoadResults. Several values are swapped by moving the old one into an
    // extra attribute: XMin="1" becomes XMin="0,5" Was="1". The duplicate name is "M" beside "m",
    // as parameter names compare without case.
    const struct {
        const char* what;
        std::string xml;
    } cases[] = {
        {"missing attribute", replaced(" Valid=\"-1\"", "")},
        {"missing group number", replaced(" Number=\"1\"", "")},
        {"unknown fit type", replaced("ftHyperbel", "ftHyperbola")},
        {"undefined fit type", replaced("ftHyperbel", "ftUndef")},
        {"one Param missing", replaced("<Param Name=\"m\"", "<Skipped Name=\"m\"")},
        {"text in a number", replaced("Value=\"", "Value=\"abc")},
        {"empty number", replaced("XMax=\"", "XMax=\"\" Old=\"")},
        {"number with a decimal comma", replaced("XMin=\"", "XMin=\"0,5\" Was=\"")},
        {"non-finite standard x", replaced("<Point X=\"", "<Point X=\"INF\" Was=\"")},
        {"valid result with a NaN parameter",
            replaced("<Param Name=\"m\" Value=\"", "<Param Name=\"m\" Value=\"NAN\" Was=\"")},
        {"unknown version", replaced("Version=\"1\"", "Version=\"2\"")},
        {"unknown format", replaced("Format=\"KivoCurveFit\"", "Format=\"Other\"")},
        {"no format", replaced(" Format=\"KivoCurveFit\"", "")},
        {"other root", everywhere("CalculatedParameters", "CalculatedValues")},
        {"unknown element", replaced("<Point ", "<Unknown/><Point ")},
        {"text content", replaced("<Point ", "stray text<Point ")},
        {"two results", replaced("</Result>", "</Result><Result/>")},
        {"percent out of range", replaced("ECx=\"10 50 90\"", "ECx=\"10 50 100\"")},
        {"percent no number", replaced("ECx=\"10 50 90\"", "ECx=\"10 fifty\"")},
        {"duplicate parameter names", replaced("<Param Name=\"b\"", "<Param Name=\"M\"")},
        {"Boolean no Boolean", replaced("HasResult=\"-1\"", "HasResult=\"yes\"")},
        {"fit state beyond a byte", replaced("FitState=\"4\"", "FitState=\"256\"")},
        {"65 channels",
            repeated(head.c_str(), "<Chrom Channel=\"c\" Chromatic=\"1\"/>", 65, "</CalculatedParameters>")},
        {"1537 groups",
            head
                + repeated("<Chrom Channel=\"c\" Chromatic=\"1\">",
                    "<Group Name=\"A\" Number=\"1\" XMin=\"1\" XMax=\"2\" FitState=\"0\" HasResult=\"0\"/>", 1537,
                    "</Chrom>")
                + "</CalculatedParameters>"},
        {"4097 points",
            head + "<Chrom Channel=\"c\" Chromatic=\"1\">"
                + repeated(groupHead.c_str(), "<Point X=\"1\" Y=\"1\" SD=\"0\" Name=\"\"/>", 4097, "</Group>")
                + "</Chrom></CalculatedParameters>"},
        {"4097 knots", manyKnots},
        {"knots not ascending",
            head + "<Chrom Channel=\"c\" Chromatic=\"1\">" + groupHead + p2pHead
                + "<Knot X=\"2\" Y=\"1\"/><Knot X=\"1\" Y=\"3\"/></Result></Group></Chrom></CalculatedParameters>"},
    };
    // The limits themselves are fine.
    {
        pugi::xml_document d;
        ASSERT_TRUE(d.load_string(
            repeated(head.c_str(), "<Chrom Channel=\"c\" Chromatic=\"1\"/>", 64, "</CalculatedParameters>").c_str()));
        TResultRecChromArray r;
        EXPECT_TRUE(manager.LoadResults(d.first_child(), r));
        EXPECT_EQ(r.size(), 64u);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document d;
        ASSERT_TRUE(d.load_string(c.xml.c_str()));
        // Filled afresh for each case, so that a partial load would have something to damage. The
        // address of the first result shows below that the very object survived and not a copy
        // with equal contents.
        TResultRecChromArray records = sampleRecords();
        const auto* before = records[0].groups[0].result.get();
        EXPECT_FALSE(manager.LoadResults(d.first_child(), records));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].groups.size(), 36u);
        EXPECT_EQ(records[0].groups[0].result.get(), before);
        EXPECT_EQ(records[0].channel, "Fluo A");
    }
    TResultRecChromArray records;
    // A null node, which child() returns for a missing element, is refused like a damaged one.
    EXPECT_FALSE(manager.LoadResults(pugi::xml_node(), records));
    // The untouched document still loads.
    pugi::xml_document d;
    // Guards the cases above: they prove something only if the text they were made from loads.
    ASSERT_TRUE(d.load_string(valid.c_str()));
    EXPECT_TRUE(manager.LoadResults(d.first_child(), records));
}
