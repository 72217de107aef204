#pragma once
// The pages of a fit results window by their calculations: one page per process, the processes in the order they
// were first shown, the page whose grids show a curve and the pages a print of a list of processes takes. The
// window in charts/widgets keeps its page widgets here; a page is a TFitPageModel.

#include "charts/fits/FitPageModel.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

template <class TPage> class TFitPageBook {
public:
    // The process's page; nullptr when it has none.
    TPage* FindPage(int32_t processId) const
    {
        const std::optional<size_t> index = PageIndex(processId);
        return index ? Pages[*index].get() : nullptr;
    }

    std::optional<size_t> PageIndex(int32_t processId) const
    {
        for (size_t i = 0; i < Pages.size(); ++i)
            if (Pages[i] && Pages[i]->ProcessId == processId)
                return i;
        return std::nullopt;
    }

    // The process's page, made when it has none; the process is noted once and stays noted after its page went.
    TPage& PageFor(int32_t processId, const std::function<std::unique_ptr<TPage>()>& makePage)
    {
        TPage* page = FindPage(processId);
        if (!page) {
            Pages.push_back(makePage());
            page = Pages.back().get();
        }
        if (std::find(ProcessIds.begin(), ProcessIds.end(), processId) == ProcessIds.end())
            ProcessIds.push_back(processId);
        return *page;
    }

    // The first page with a grid of the curve; nullptr for none or no curve.
    TPage* SeriesPage(const TChartSeries* series) const
    {
        if (!series)
            return nullptr;
        for (const auto& page : Pages)
            if (page && page->ShowsSeries(series))
                return page.get();
        return nullptr;
    }

    // The pages of the listed processes that have one, in the list's order; empty: nothing is printed.
    std::vector<TPage*> PagesOf(const std::vector<int32_t>& processIds) const
    {
        std::vector<TPage*> pages;
        for (int32_t id : processIds)
            if (TPage* page = FindPage(id))
                pages.push_back(page);
        return pages;
    }

    std::vector<std::unique_ptr<TPage>> Pages;
    std::vector<int32_t> ProcessIds;
};

} // namespace kivo
