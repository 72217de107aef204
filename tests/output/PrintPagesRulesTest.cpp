// The print pages dialog's rules without widgets: add rows and counters, the selected list, the building of the
// list into pages, the page layout lines with their drag limits, the chart frames and the output file names.

#include "output/PrintPagesRules.h"
#include "core/PrintTargets.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "tools/harness/PrintTestSupport.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

using namespace kivo::test;

// Kinds as a run without charts offers them: the four always-available ones and "Comment", the rest unavailable;
// "Enzyme Kinentic(s)" with five equations, two of them with data.
struct Kinds {
    TPrintObjSettings All;
    Kinds()
    {
        const char* names[] = {"Microplate View", "Table View", "Protocol Information", "21 CFR Part 11",
            "Hidden Parameters", "Signal Curve(s)", "Spectrum Curve(s)", "Standard Curve(s)", "Enzyme Kinentic(s)",
            "Std. Fit Result(s)", "Enzyme Kin. Result(s)", "Comment"};
        for (int i = 0; i < PrintObjKindCount; ++i) {
            const bool available = i == pkMicroplateView || i == pkTableView || i == pkProtocol
                || i == pkHiddenParameters || i == pkComment;
            auto kind = std::make_unique<TPrintObjSetting>(
                i, QString::fromLatin1(names[i]), available, true, false, i >= pkSignalCurves && i <= pkEnzymeKinetics);
            if (i == pkProtocol)
                kind->MaxCount = 1;
            All.push_back(std::move(kind));
        }
        TPrintObjSetting* enzyme = All[pkEnzymeKinetics].get();
        for (int e = 0; e < EnzymeEquationCount; ++e)
            enzyme->AddSub(std::make_unique<TPrintObjSetting>(pkEnzymeKinetics,
                QString::fromLatin1(EnzymeSubKindNames[size_t(e)]), e == 0 || e == 2, true, false, true));
    }
    TPrintObjSetting* operator[](int i) const { return All[size_t(i)].get(); }
};

TEST(PrintPagesRules, AddRowsNameTheirControlsAndCount)
{
    Kinds kinds;
    TAddRows rows;
    int y = 5;
    for (const auto& kind : kinds.All)
        if (kind->Available)
            y = rows.Create(kind.get(), y, 9, {});
    ASSERT_EQ(rows.Rows().size(), 5u);
    EXPECT_EQ(y, 5 + 5 * 19);
    const TAddRow& first = rows.Rows().front();
    EXPECT_EQ(first.LabelName(), QStringLiteral("LAdd0"));
    EXPECT_EQ(first.ButtonName(), QStringLiteral("BAdd0"));
    EXPECT_EQ(first.CounterName(), QStringLiteral("LCounter0"));
    EXPECT_EQ(kinds[pkMicroplateView]->Key, QStringLiteral("Add0"));
    EXPECT_EQ(rows.Rows()[4].Number, 4);
    EXPECT_EQ(rows.Rows()[4].Kind, kinds[pkComment]);
    // Both controls of a row name the same kind.
    EXPECT_EQ(rows.KindOfControl(QStringLiteral("BAdd2")), kinds[pkProtocol]);
    EXPECT_EQ(rows.KindOfControl(QStringLiteral("LAdd2")), kinds[pkProtocol]);
    EXPECT_EQ(rows.KindOfControl(QStringLiteral("BAdd9")), nullptr);

    // A kind of one entry is full after it and free again after its removal.
    TPrintObjSetting* protocol = kinds[pkProtocol];
    EXPECT_EQ(TAddRows::CounterText(*protocol), QStringLiteral("(0/1)"));
    rows.UpdateCounter(protocol, true);
    EXPECT_EQ(TAddRows::CounterText(*protocol), QStringLiteral("(1/1)"));
    EXPECT_FALSE(rows.AddEnabled(protocol));
    rows.UpdateCounter(protocol, false);
    EXPECT_EQ(TAddRows::CounterText(*protocol), QStringLiteral("(0/1)"));
    EXPECT_TRUE(rows.AddEnabled(protocol));
    // Never below zero.
    rows.UpdateCounter(protocol, false);
    EXPECT_EQ(protocol->Count, 0);
}

TEST(PrintPagesRules, EnzymeRowsCountTheirEquationsUnderTheParent)
{
    Kinds kinds;
    TPrintObjSetting* enzyme = kinds[pkEnzymeKinetics];
    enzyme->Available = true;
    enzyme->GetSub(2)->Selected = true;
    TAddRows rows;
    std::vector<TPrintObjSetting*> selected;
    const int y = rows.Create(enzyme, 5, 9, [&](TPrintObjSetting* sub) { selected.push_back(sub); });
    // The parent and its two equations with data, indented.
    ASSERT_EQ(rows.Rows().size(), 3u);
    EXPECT_EQ(y, 5 + 3 * 19);
    EXPECT_FALSE(rows.Rows()[0].CounterVisible);
    EXPECT_EQ(rows.Rows()[1].Indent, 25);
    EXPECT_EQ(rows.Rows()[2].Kind, enzyme->GetSub(2));
    EXPECT_EQ(selected, (std::vector<TPrintObjSetting*> {enzyme->GetSub(2)}));

    // Three entries of each equation fill them; the parent sums and is disabled once both are full.
    for (int i = 0; i < 3; ++i) {
        rows.UpdateCounter(enzyme->GetSub(0), true);
        rows.UpdateCounter(enzyme->GetSub(2), true);
    }
    EXPECT_EQ(enzyme->Count, 6);
    EXPECT_FALSE(rows.AddEnabled(enzyme->GetSub(0)));
    EXPECT_FALSE(rows.AddEnabled(enzyme));
    rows.UpdateCounter(enzyme->GetSub(2), false);
    EXPECT_EQ(enzyme->Count, 5);
    EXPECT_TRUE(rows.AddEnabled(enzyme));
    EXPECT_TRUE(rows.AddEnabled(enzyme->GetSub(2)));
}

// A list of texts; "|" stands for a page break.
std::unique_ptr<TPrintEntryList> ListOf(const QStringList& texts, TPrintObjSetting* kind)
{
    auto list = std::make_unique<TPrintEntryList>();
    for (const QString& text : texts)
        if (text == QLatin1String("|"))
            list->AddPageBreak();
        else
            list->Insert(text, std::make_unique<TPrintObj>(kind, QString(), -1));
    return list;
}

QStringList TextsOf(const TPrintEntryList& list)
{
    QStringList texts;
    for (int i = 0; i < list.Count(); ++i)
        texts << (list.Object(i) ? list.At(i).Text : QStringLiteral("|"));
    return texts;
}

TEST(PrintPagesRules, TheListInsertsMovesAndDrops)
{
    TPrintObjSetting kind(pkTableView, QStringLiteral("Table View"), true, true, false, false);
    struct Case {
        int Selected;
        QStringList After;
    };
    // A new entry and a page break go right after a middle selection, at the end after the last or none.
    const Case cases[] = {
        {1, {"a", "b", "|", "x", "c"}},
        // After the new last entry, the selected one is no longer last: the break goes right after it.
        {2, {"a", "b", "c", "|", "x"}},
        {-1, {"a", "b", "c", "x", "|"}},
    };
    for (const Case& c : cases) {
        auto list = ListOf({"a", "b", "c"}, &kind);
        list->SetSelected(c.Selected);
        list->Insert(QStringLiteral("x"), std::make_unique<TPrintObj>(&kind, QString(), -1));
        list->AddPageBreak();
        EXPECT_EQ(TextsOf(*list), c.After) << c.Selected;
        EXPECT_EQ(list->Selected(), c.Selected);
    }

    auto list = ListOf({"a", "b", "c"}, &kind);
    list->SetSelected(0);
    EXPECT_FALSE(list->MoveUp());
    EXPECT_TRUE(list->MoveDown());
    EXPECT_EQ(TextsOf(*list), QStringList({"b", "a", "c"}));
    EXPECT_EQ(list->Selected(), 1);
    list->SetSelected(2);
    EXPECT_FALSE(list->MoveDown());
    EXPECT_TRUE(list->MoveUp());
    EXPECT_EQ(TextsOf(*list), QStringList({"b", "c", "a"}));
    EXPECT_EQ(list->RemoveSelected()->Setting, &kind);
    EXPECT_EQ(TextsOf(*list), QStringList({"b", "a"}));
    EXPECT_EQ(list->Selected(), -1);
    EXPECT_EQ(list->RemoveSelected(), nullptr);

    // A drag downward marks below, upward above; the direction is fixed by the first mark.
    list = ListOf({"a", "b", "c", "d"}, &kind);
    TListDrag drag;
    drag.Start(0);
    EXPECT_TRUE(drag.Mark(2));
    EXPECT_TRUE(drag.Mark(0));
    EXPECT_TRUE(drag.Drop(*list, 2));
    EXPECT_EQ(TextsOf(*list), QStringList({"b", "c", "a", "d"}));
    EXPECT_EQ(list->Selected(), 2);
    drag.Start(3);
    EXPECT_FALSE(drag.Mark(1));
    EXPECT_TRUE(drag.Drop(*list, 1));
    EXPECT_EQ(TextsOf(*list), QStringList({"b", "d", "c", "a"}));
    // A drop outside the entries changes nothing.
    drag.Start(0);
    EXPECT_FALSE(drag.Drop(*list, -1));
    EXPECT_EQ(TextsOf(*list), QStringList({"b", "d", "c", "a"}));
}

// What each print routine was called with.
struct Call {
    QString Text;
    bool ClosePage;
    bool NextToFit;
    QString Progress;
    friend bool operator==(const Call&, const Call&) = default;
};

TEST(PrintPagesRules, BuildingRunsTheEntriesInOrder)
{
    ScopedScriptedMessageBoxes boxes;
    TPrintObjSetting table(pkTableView, QStringLiteral("Table View"), true, true, false, false);
    TPrintObjSetting fit(pkStandardFitResults, QStringLiteral("Std. Fit Result(s)"), true, true, false, false);
    TPrintObjSetting comment(pkComment, QStringLiteral("Comment"), true, true, false, false);
    std::vector<Call> calls;
    TProgressBoxPtr wait;
    int limitAt = -1;
    auto add = [&](TPrintEntryList& list, TPrintObjSetting& kind) {
        auto object = std::make_unique<TPrintObj>(&kind, QString(), -1);
        const QString text = kind.Name;
        object->OnPrint = [&, text](TZEPPrinter*, bool closePage, int, TPrintObjSize&, int32_t) {
            calls.push_back({text, closePage, PrintGeneratorFlags().NextToFitResult, wait ? wait->Text() : QString()});
            return int(calls.size()) - 1 == limitAt ? prPageLimit : prPlaced;
        };
        list.Insert(text, std::move(object));
    };

    // A fit result in the middle makes both neighbours print beside it.
    TPrintEntryList list;
    add(list, table);
    add(list, fit);
    add(list, comment);
    EXPECT_EQ(BuildPages(list, nullptr, ptScreen, nullptr), prPlaced);
    EXPECT_EQ(calls,
        (std::vector<Call> {
            {"Table View", false, true, ""}, {"Std. Fit Result(s)", false, false, ""}, {"Comment", false, true, ""}}));
    EXPECT_FALSE(PrintGeneratorFlags().NextToFitResult);

    // Object progress from three entries on.
    calls.clear();
    wait
        = ShowWaitMessage(QStringLiteral("Creating Pages..."), QStringLiteral("Creating print objects please wait..."));
    BuildPages(list, nullptr, ptPrinter, wait.get());
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Progress, QStringLiteral("Creating print objects please wait... (object 1 of 3)"));
    EXPECT_EQ(calls[2].Progress, QStringLiteral("Creating print objects please wait... (object 3 of 3)"));
    TPrintEntryList two;
    add(two, table);
    add(two, comment);
    calls.clear();
    SetProgressText(wait.get(), QStringLiteral("base"));
    BuildPages(two, nullptr, ptPrinter, wait.get());
    EXPECT_EQ(calls[0].Progress, QStringLiteral("base"));
    EXPECT_EQ(calls[1].Progress, QStringLiteral("base"));
    CloseProgressMessage(wait);

    // A break closes the page before it; leading, doubled and trailing breaks do nothing else.
    TPrintEntryList breaks;
    breaks.AddPageBreak();
    add(breaks, table);
    breaks.AddPageBreak();
    breaks.AddPageBreak();
    add(breaks, comment);
    breaks.AddPageBreak();
    calls.clear();
    BuildPages(breaks, nullptr, ptPDF, nullptr);
    EXPECT_EQ(calls, (std::vector<Call> {{"Table View", true, false, ""}, {"Comment", true, false, ""}}));

    // The page limit shows its box once and stops.
    calls.clear();
    limitAt = 1;
    EXPECT_EQ(BuildPages(list, nullptr, ptPDF, nullptr), prPageLimit);
    EXPECT_EQ(calls.size(), 2u);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Createing Print Page Error"));
    EXPECT_EQ(boxes.Last().Text,
        QStringLiteral("The maximum number of print pages exceeded! Please reduce the print objects to continue!"));
}

TEST(PrintPagesRules, ToPercentAnswersAHundredWithoutBase)
{
    struct Case {
        int Value, Base, Origin;
        double Scale;
        int Expected;
    };
    const Case cases[] = {
        {150, 200, 50, 0.5, 100},
        {110, 200, 10, 1.0, 50},
        {80, 0, 0, 1.0, 100},
        {80, -1, 0, 1.0, 100},
        // An empty image rectangle gives a zero scale.
        {80, 200, 0, 0.0, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToPercent(c.Value, c.Base, c.Origin, c.Scale), c.Expected) << c.Value << " " << c.Scale;
}

TPreviewGeometry Geometry()
{
    // A 200 x 300 page in a 400 x 300 image at (10, 20): scale 1, the picture centred.
    TPageFrame frame {20, 15, 185, 280, 50, 250, 25, 20};
    return ComputePreviewGeometry(400, 300, QSize(200, 300), 20, 10, frame);
}

TEST(PrintPagesRules, PreviewGeometryCentresThePicture)
{
    const TPreviewGeometry g = Geometry();
    EXPECT_EQ(g.Picture, QRect(110, 20, 200, 300));
    EXPECT_DOUBLE_EQ(g.Scale, 1.0);
    const TPreviewGeometry half = ComputePreviewGeometry(100, 300, QSize(200, 300), 0, 0, Geometry().Frame);
    EXPECT_EQ(half.Picture, QRect(0, 75, 100, 150));
    EXPECT_EQ(half.Frame.MarginTop, 10);
    EXPECT_EQ(half.Frame.ContentTop, 25);
    EXPECT_EQ(ComputePreviewGeometry(100, 100, QSize(), 0, 0, {}).Scale, 0);
}

TEST(PrintPagesRules, DraggingTheTopLineCarriesTheBeginLineUpToTheEndLine)
{
    TMarginLines lines;
    lines.Place(Geometry());
    lines.Show(true, true, true);
    // Top 40, begin 70, end 270, bottom 300 (dialog y).
    EXPECT_EQ(lines.Pos(mlTop), 40);
    EXPECT_EQ(lines.Pos(mlBegin), 70);
    EXPECT_TRUE(lines.Drag(mlTop, {200, 60}));
    EXPECT_EQ(lines.Pos(mlTop), 60);
    EXPECT_EQ(lines.Pos(mlBegin), 90);
    // The header block (30 px between the lines) may reach the end line at 270, so the top stops at 240.
    EXPECT_TRUE(lines.Drag(mlTop, {200, 240}));
    EXPECT_EQ(lines.Pos(mlBegin), 270);
    EXPECT_FALSE(lines.Drag(mlTop, {200, 241}));
    EXPECT_EQ(lines.Pos(mlTop), 240);
    // Outside the picture, onto its own place, left of the left line: refused.
    EXPECT_FALSE(lines.Drag(mlBottom, {200, 400}));
    EXPECT_FALSE(lines.Drag(mlTop, {200, 240}));
    EXPECT_FALSE(lines.Drag(mlRight, {120, 100}));
    EXPECT_TRUE(lines.Drag(mlLeft, {150, 100}));

    // Without header the begin line does not limit; the begin line keeps below the top line + the header.
    TMarginLines bare;
    bare.Place(Geometry());
    bare.Show(true, true, false);
    EXPECT_FALSE(bare.Drag(mlBegin, {200, 50}));
    EXPECT_TRUE(bare.Drag(mlBegin, {200, 65}));
    EXPECT_FALSE(bare.Drag(mlEnd, {200, 290}));

    // The frame taken back in page pixels of a page twice as wide as the picture.
    const TPageFrame frame = lines.TakeFrame(400);
    EXPECT_EQ(frame.MarginTop, 2 * (240 - 20));
    EXPECT_EQ(frame.MarginLeft, 2 * (150 - 110));
    EXPECT_EQ(frame.HeaderHeight, 50);
}

TEST(PrintPagesRules, MarginHintsNameTheLineAndItsLength)
{
    TPageSetup setup = TPageSetup::StartValues(true);
    setup.TopMargin = 2.5;
    EXPECT_TRUE(MarginHintText(mlTop, setup).startsWith(QStringLiteral("Top print margin (2")));
    EXPECT_TRUE(MarginHintText(mlTop, setup).endsWith(QStringLiteral("50 cm)")));
    EXPECT_TRUE(MarginHintText(mlBegin, setup).startsWith(QStringLiteral("Begin of print area (after header: 0")));
    setup.UseMetricUnits = false;
    EXPECT_TRUE(MarginHintText(mlEnd, setup).startsWith(QStringLiteral("End of print area (above footer: ")));
    EXPECT_TRUE(MarginHintText(mlEnd, setup).endsWith(QStringLiteral(" \")")));
}

TEST(PrintPagesRules, AFrameResizedFromItsLeftEdgeShrinksAboutItsCentre)
{
    TPrintObjSetting kind(pkSignalCurves, QStringLiteral("Signal Curve(s)"), true, true, false, true);
    TSizeablePrintObj entry(&kind, QString(), -1);
    TPrintObjSize size;
    size.PartLeft = 40;
    size.PartTop = 0;
    size.PartWidth = 400;
    size.PartHeight = 200;
    entry.TakeSize(size);
    TSizeableFrameRules frame(&entry);
    EXPECT_FALSE(frame.PlaceFrame());
    // The print area at (100, 50), half scale.
    frame.SetGeometry(QRect(100, 50, 300, 400), 0.5, 0.5, 50, 450);
    EXPECT_EQ(frame.Rect(), QRect(120, 50, 200, 100));
    EXPECT_EQ(frame.CursorAt({2, 50}), TFrameCursor::Horizontal);
    EXPECT_EQ(frame.CursorAt({198, 98}), TFrameCursor::DiagonalNWSE);
    EXPECT_EQ(frame.CursorAt({198, 2}), TFrameCursor::DiagonalNESW);
    EXPECT_EQ(frame.CursorAt({100, 98}), TFrameCursor::Vertical);
    EXPECT_EQ(frame.CursorAt({100, 50}), TFrameCursor::Default);

    // 20 px in from the left: 180 wide, centred, so 10 px in from each side.
    EXPECT_TRUE(frame.Drag({20, 50}, TFrameCursor::Horizontal));
    EXPECT_EQ(frame.Rect(), QRect(130, 50, 180, 100));
    ASSERT_TRUE(frame.StoreSize());
    EXPECT_TRUE(entry.Size().Custom);
    EXPECT_EQ(entry.Size().WidthPercent, 90);
    EXPECT_EQ(entry.Size().LeftPercent, 150);
    EXPECT_EQ(entry.Size().HeightPercent, 100);
    // The top edge may not go above the top bound.
    EXPECT_FALSE(frame.Drag({90, -10}, TFrameCursor::Vertical));
    // Growing beyond the print area's left edge is refused.
    EXPECT_FALSE(frame.Drag({-200, 50}, TFrameCursor::Horizontal));
}

TEST(PrintPagesRules, ReportNamesGetTheirExtensionOnce)
{
    struct Case {
        const char* Name;
        TReportFile Kind;
        const char* Expected;
    };
    const Case cases[] = {
        {"run1", TReportFile::PDF, "run1.PDF"},
        {"report.pdf", TReportFile::PDF, "report.pdf"},
        {"report.Pdf", TReportFile::PDF, "report.Pdf"},
        {"a.PDF.txt", TReportFile::PDF, "a.PDF.txt.PDF"},
        {"report", TReportFile::HTML, "report.HTM"},
        {"report.html", TReportFile::HTML, "report.html"},
        {"report.htm", TReportFile::HTML, "report.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportFileName(QString::fromLatin1(c.Name), c.Kind), QString::fromLatin1(c.Expected)) << c.Name;
    EXPECT_EQ(PrintJobName(QStringLiteral("Reader One")), QStringLiteral("ZEP NORIMAT Reader One KIVO"));
}

} // namespace
} // namespace kivo
