// The plate page's legend box in the real main window on run 2: it shows the display rows' entries and a drag
// from one entry onto another moves that display row; a drop on its own entry changes nothing.
#include "app/mainwindow/LegendBuilder.h"
#include "app/widgets/pages/LegendBox.h"
#include "engine/kinds/ReplStatProcess.h"
#include "model/CalcObjects.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The captions without their numbering ("1. "), which follows the place.
QStringList LegendCaptions(const TLegendEntries& legend)
{
    static const QRegularExpression numbering(QStringLiteral("^\\d+\\. "));
    QStringList captions;
    for (const TLegendTexts& texts : legend.Texts)
        captions << QString(texts.Caption).remove(numbering);
    return captions;
}

void Drag(TLegendBox& box, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(&box, Qt::LeftButton, {}, from);
    QTest::mouseMove(&box, to);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, to);
    QApplication::processEvents();
}

} // namespace

TEST(LegendBoxEndToEnd, EntriesShowAndADragMovesTheDisplayRow)
{
    MainWindowOnRun w({2});
    ASSERT_TRUE(w.Ready());
    TReplStatObj settings;
    settings.CalcTypeID = CALCID_MEDIAN;
    w.Commands().CreateRepStat(w.Raw(), settings);
    w.form->SetActivePage(TPageIndex::Plate);
    QApplication::processEvents();

    TLegendBox* box = w.form->LegendBox(TPageIndex::Plate);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "GBMLegend");
    EXPECT_TRUE(box->isVisible());
    const QStringList before = LegendCaptions(w.form->PagesRefresh().Legend(TPageIndex::Plate));
    ASSERT_GE(before.size(), 2) << "the raw data and the new statistic";
    EXPECT_EQ(box->Captions().size(), before.size());
    const std::vector<QRect> squares = box->Squares();
    ASSERT_EQ(squares.size(), size_t(before.size()));
    // One column of five lines: each entry below the one before.
    EXPECT_EQ(squares[1].top() - squares[0].top(), TLegendBuilder::LineHeight);

    // Dropped on its own entry: nothing moves.
    Drag(*box, squares[0].center(), squares[0].center() + QPoint(1, 0));
    EXPECT_EQ(LegendCaptions(w.form->PagesRefresh().Legend(TPageIndex::Plate)), before);
    EXPECT_FALSE(box->DragMarker().has_value());

    // The first entry dropped on the second: their rows change places, legend and box follow.
    Drag(*box, squares[0].center(), squares[1].center());
    QStringList moved = before;
    moved.swapItemsAt(0, 1);
    const QStringList after = LegendCaptions(w.form->PagesRefresh().Legend(TPageIndex::Plate));
    EXPECT_EQ(after, moved);
    ASSERT_EQ(box->Captions().size(), after.size());
    EXPECT_TRUE(box->Captions()[0].endsWith(after[0])) << "the box shows the new order";
    EXPECT_FALSE(box->DragMarker().has_value()) << "the marker goes with the release";

    // The table page's box names the same rows once the page shows.
    w.form->SetActivePage(TPageIndex::Table);
    QApplication::processEvents();
    TLegendBox* table = w.form->LegendBox(TPageIndex::Table);
    EXPECT_EQ(table->objectName(), "GBTLegend");
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(LegendCaptions(w.form->PagesRefresh().Legend(TPageIndex::Table)), after);
    EXPECT_EQ(table->Captions().size(), after.size());
}
