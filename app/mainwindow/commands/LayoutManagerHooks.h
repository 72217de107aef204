#pragma once
// The layout manager's hooks the main window answers while it lives: saving the current run's settings after an
// applied layout, the test-run manager window's list read again, and the caption of an open run refused an
// assignment. The editor's and the layout dialogs' hooks are left as their windows set them.

#include <functional>

namespace kivo {

class TLayoutManagerHooks {
public:
    // reloadTestRunList: the test-run manager window reads its list again when it is visible.
    explicit TLayoutManagerHooks(std::function<void()> reloadTestRunList);
    ~TLayoutManagerHooks();
    TLayoutManagerHooks(const TLayoutManagerHooks&) = delete;
    TLayoutManagerHooks& operator=(const TLayoutManagerHooks&) = delete;
};

} // namespace kivo
