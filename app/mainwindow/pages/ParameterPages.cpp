/*
 * Runs the three parameter pages: makes their view controllers on demand, fills them from a chain
 * and handles showing, resizing, comment edits and export. The window is reached through the
 * hooks, and a hook left empty simply drops its step. PageShown and ProtocolHidden form a pair for
 * the protocol page: the first takes the Del shortcut from the menu commands, the second gives it
 * back.
 */
#include "app/mainwindow/pages/ParameterPages.h"

#include "app/mainwindow/pages/PageSwitch.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "engine/ProcessChain.h"
#include "views/ViewsFactory.h"

#include <QScopeGuard>

namespace kivo {

TParameterPages::TParameterPages(TParameterPagesHooks hooks)
    : m_hooks(std::move(hooks))
{ }

TParameterPages::~TParameterPages() = default;

IParamViewController& TParameterPages::Protocol()
{
    if (!m_protocol) {
        m_protocol = GetViewsFactory()->CreateProtocolViewController();
        // Connected once, when the controller is made; the callback uses this object, which owns
        // the controller.
        m_protocol->SetOnCommentChanged([this](const QString& text) { CommentChanged(text); });
    }
    return *m_protocol;
}

IParamViewController& TParameterPages::UserParameters()
{
    if (!m_user)
        m_user = GetViewsFactory()->CreateUserParamViewController();
    return *m_user;
}

IParamViewController& TParameterPages::HiddenParameters()
{
    if (!m_hidden)
        m_hidden = GetViewsFactory()->CreateTechParamViewController();
    return *m_hidden;
}

void TParameterPages::CommentChanged(const QString& text)
{
    TProcessChain* chain = m_hooks.CurrentChain ? m_hooks.CurrentChain() : nullptr;
    // The permission check stands last, so it is made only when there is a ready chain to change.
    if (!chain || !chain->IsReady() || !CheckUserMayChange(TRunChange::Comment, QStringLiteral("Test Run Comment")))
        return;
    // Typing into the page never raises; a comment the run refuses is simply not taken.
    try {
        chain->SetComment(text);
    } catch (...) { }
}

void TParameterPages::Fill(const TProcessChain* chain, bool userParameters, bool force)
{
    // Without a ready chain the pages are still built, with null parameters, instead of being left
    // with the previous run's values.
    const TParameterList* parameters = chain && chain->IsReady() ? chain->GetParameters() : nullptr;
    Protocol().Build(parameters, force);
    HiddenParameters().Build(parameters, force);
    if (userParameters)
        UserParameters().Build(parameters, force);
}

void TParameterPages::PageShown(TPageIndex page)
{
    if (m_hooks.BringToFront)
        m_hooks.BringToFront();
    if (page == TPageIndex::Protocol && m_hooks.SetDeleteShortcuts)
        m_hooks.SetDeleteShortcuts(false);
    if (m_hooks.SetActivePage)
        m_hooks.SetActivePage(page);
    if (page == TPageIndex::Protocol) {
        // The page opens at its top even when a memo takes the focus.
        Protocol().SetScrollToTopPending(true);
        m_protocolShown = true;
    }
    // Comes after the scroll-to-top request, which must already be pending when the focus moves.
    if ((page == TPageIndex::Protocol || page == TPageIndex::UserParameters) && m_hooks.FocusScrollBox)
        m_hooks.FocusScrollBox(page);
}

void TParameterPages::ProtocolHidden()
{
    m_protocolShown = false;
    if (m_hooks.SetDeleteShortcuts)
        m_hooks.SetDeleteShortcuts(true);
}

void TParameterPages::Resized(TPageIndex page, bool visible)
{
    if (page == TPageIndex::Protocol) {
        // The lock also stops re-entry: pending events processed below may bring another resize,
        // which returns here while the views are locked.
        if (!visible || (m_hooks.ViewsLocked && m_hooks.ViewsLocked()))
            return;
        if (m_hooks.SetViewsLocked)
            m_hooks.SetViewsLocked(true);
        // Unlocks on every way out, so an exception from the layout or the event processing cannot
        // leave the views locked.
        const auto unlock = qScopeGuard([this] {
            if (m_hooks.SetViewsLocked)
                m_hooks.SetViewsLocked(false);
        });
        Protocol().Resize();
        if (m_hooks.ProcessPendingEvents)
            m_hooks.ProcessPendingEvents();
    } else if (page == TPageIndex::UserParameters) {
        // This page and the hidden parameters are laid out regardless of visibility and lock, and
        // their controller is made here if it does not exist yet.
        UserParameters().Resize();
    } else if (page == TPageIndex::HiddenParameters) {
        HiddenParameters().Resize();
    }
}

void TParameterPages::Export(IParamViewController& controller)
{
    if (!m_hooks.HeaderInfo)
        return;
    std::optional<TSpectrumHeaderInfo> header = m_hooks.HeaderInfo();
    if (!header)
        return;
    // Changes only the local header, and happens before the hourglass, which is not switched on at
    // all when there is no header.
    header->DisplayModeNote.clear();
    // The cursor comes back also when the export fails.
    if (m_hooks.SetHourglass)
        m_hooks.SetHourglass(true);
    const auto restore = qScopeGuard([this] {
        if (m_hooks.SetHourglass)
            m_hooks.SetHourglass(false);
    });
    controller.ExportToExcel(*header);
}

void TParameterPages::ExportProtocol()
{
    Export(Protocol());
}

void TParameterPages::ExportHiddenParameters()
{
    Export(HiddenParameters());
}

} // namespace kivo
