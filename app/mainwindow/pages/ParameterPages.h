#pragma once
// The protocol, user-parameter and hidden-parameter pages of the main window: their view controllers (made on
// first use), the Del key that belongs to the protocol page's fields while it shows, the test-run comment edited
// there, the re-layout on resize and the two Excel exports.

#include "output/HeaderInfo.h"
#include "output/WorkingPageIndex.h"
#include "views/ViewContracts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class TProcessChain;

struct TParameterPagesHooks {
    std::function<void()> BringToFront;
    std::function<void(TPageIndex page)> SetActivePage;
    std::function<void(TPageIndex page)> FocusScrollBox;
    // Del as the shortcut of "&Delete" and "&Delete Node".
    std::function<void(bool withDel)> SetDeleteShortcuts;
    std::function<bool()> ViewsLocked;
    std::function<void(bool locked)> SetViewsLocked;
    std::function<void()> ProcessPendingEvents;
    std::function<std::optional<TSpectrumHeaderInfo>()> HeaderInfo;
    std::function<void(bool on)> SetHourglass;
    std::function<TProcessChain*()> CurrentChain;
};

class TParameterPages {
public:
    explicit TParameterPages(TParameterPagesHooks hooks);
    ~TParameterPages();

    IParamViewController& Protocol();
    IParamViewController& UserParameters();
    IParamViewController& HiddenParameters();

    // The pages of a newly active run; the user parameters only when the database has them.
    void Fill(const TProcessChain* chain, bool userParameters, bool force = false);
    // One of the three pages is shown (its index).
    void PageShown(TPageIndex page);
    // The protocol page was hidden or left.
    void ProtocolHidden();
    bool ProtocolShown() const { return m_protocolShown; }
    bool DeleteKeyFree() const { return !m_protocolShown; }
    // Re-layout of a page's tables; the protocol's only while visible and the views are not locked.
    void Resized(TPageIndex page, bool visible);
    // The protocol (or hidden parameters) to Excel, without the absorbance note; nothing without header.
    void ExportProtocol();
    void ExportHiddenParameters();

private:
    void Export(IParamViewController& controller);
    void CommentChanged(const QString& text);

    TParameterPagesHooks m_hooks;
    std::unique_ptr<IParamViewController> m_protocol;
    std::unique_ptr<IParamViewController> m_user;
    std::unique_ptr<IParamViewController> m_hidden;
    bool m_protocolShown = false;
};

} // namespace kivo
