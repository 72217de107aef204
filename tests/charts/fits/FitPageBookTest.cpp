// The pages of a fit results window by their processes and curves, without widgets.
#include "charts/fits/FitPageBook.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Stand-ins for curves: only their addresses are compared.
TChartSeries* curve(int& place)
{
    return reinterpret_cast<TChartSeries*>(&place);
}

// A page with a grid per curve (nullptr: a grid without a curve).
std::unique_ptr<TFitPageModel> page(int32_t processId, std::vector<TChartSeries*> curves)
{
    auto model = std::make_unique<TFitPageModel>(processId);
    for (TChartSeries* series : curves) {
        TFitPageModel::TGridState grid;
        grid.Series = series;
        model->GridStates.push_back(grid);
    }
    return model;
}

} // namespace

TEST(FitPageBook, APageAndItsProcessAreMadeOnceAndTheProcessStaysNoted)
{
    TFitPageBook<TFitPageModel> book;
    int made = 0;
    const auto make = [&](int32_t id) {
        return [&made, id] {
            ++made;
            return page(id, {});
        };
    };
    TFitPageModel& three = book.PageFor(3, make(3));
    book.PageFor(1, make(1));
    EXPECT_EQ(&book.PageFor(3, make(3)), &three);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(book.ProcessIds, (std::vector<int32_t> {3, 1}));
    EXPECT_EQ(book.PageIndex(1), std::optional<size_t>(1));
    EXPECT_EQ(book.FindPage(7), nullptr);

    book.Pages.erase(book.Pages.begin());
    EXPECT_EQ(book.FindPage(3), nullptr);
    EXPECT_EQ(book.PageIndex(1), std::optional<size_t>(0));
    book.PageFor(3, make(3));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(book.ProcessIds, (std::vector<int32_t> {3, 1}));
}

TEST(FitPageBook, CurvesFindTheirPageAndPrintsTakeTheListedPagesInTheListsOrder)
{
    int a = 0, b = 0, c = 0;
    TFitPageBook<TFitPageModel> book;
    book.Pages.push_back(page(1, {curve(a), nullptr}));
    book.Pages.push_back(page(2, {nullptr, curve(b)}));
    EXPECT_EQ(book.SeriesPage(curve(a)), book.Pages[0].get());
    EXPECT_EQ(book.SeriesPage(curve(b)), book.Pages[1].get());
    EXPECT_EQ(book.SeriesPage(curve(c)), nullptr);
    // Grids without a curve do not make a page the one of "no curve".
    EXPECT_EQ(book.SeriesPage(nullptr), nullptr);

    struct Case {
        std::vector<int32_t> ids;
        std::vector<int32_t> printed;
    };
    const Case cases[] = {{{2, 1}, {2, 1}}, {{5, 1, 9}, {1}}, {{5, 9}, {}}, {{}, {}}};
    for (const Case& k : cases) {
        std::vector<int32_t> printed;
        for (const TFitPageModel* p : book.PagesOf(k.ids))
            printed.push_back(p->ProcessId);
        EXPECT_EQ(printed, k.printed) << k.ids.size();
    }

    // The print's grid colours: the curve's, white where a grid has none.
    const std::vector<QColor> colours = book.Pages[0]->GridColours([](TChartSeries*) { return QColor(Qt::red); });
    EXPECT_EQ(colours, (std::vector<QColor> {QColor(Qt::red), QColor(Qt::white)}));
}

TEST(FitPageBook, DeleteButtonsSitAtTheRightEndOfTheirCellInsideTheFrame)
{
    struct Case {
        QPoint grid;
        int columnWidth;
        int column;
        int row;
        QRect rect;
    };
    // Columns and rows are a line wider than their cells; the frame adds two pixels.
    const Case cases[] = {{{10, 20}, 60, 0, 0, {58, 22, 15, 15}}, {{10, 20}, 60, 0, 2, {58, 54, 15, 15}},
        {{10, 20}, 60, 1, 0, {119, 22, 15, 15}}, {{0, 0}, 13, 0, 0, {1, 2, 15, 15}}};
    for (const Case& c : cases)
        EXPECT_EQ(FitDeleteButtonRect(c.grid, c.columnWidth, c.column, c.row), c.rect) << c.column << " " << c.row;
    EXPECT_EQ(FitDeleteButtonTip("EC50"), "Delete EC50");
}
