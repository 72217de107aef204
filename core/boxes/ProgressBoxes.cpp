/*
 * Opens wait and progress boxes through an installed handler and feeds them bar positions from 0
 * to 100. ShowProgressMessage gives each box a view, from the handler or a headless one, and the
 * SetProgress functions go through it until the box reports an abort. A box should end in
 * CloseProgressMessage, since its destructor does not reset the wait cursor.
 */
#include "core/boxes/ProgressBoxes.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Without a handler the box exists only in the log.
class THeadlessView : public IProgressBoxView {
public:
    void SetBarPosition(int) override { }
    void SetTopPosition(int32_t) override { }
    // Nobody can abort without a dialog, so a loop that polls this runs to its end.
    bool Aborted() const override { return false; }
};

// 62.5 becomes 62 and 37.5 becomes 38. Clamping comes before the cast, so values far outside the
// range still fit an int.
int toBar(double percent)
{
    // Halves go to the even neighbour; the bar shows 0..100.
    return int(std::clamp(std::nearbyint(percent), 0.0, 100.0));
}

} // namespace

TManagerInstance<IProgressBoxHandler>& ProgressBoxHandlerInstance()
{
    static TManagerInstance<IProgressBoxHandler> instance;
    return instance;
}

void SetProgressBoxHandler(IProgressBoxHandler* handler)
{
    ProgressBoxHandlerInstance().Install(handler);
}

IProgressBoxHandler* GetProgressBoxHandler()
{
    return ProgressBoxHandlerInstance().Peek();
}

TProgressBox::TProgressBox(std::unique_ptr<IProgressBoxView> view, bool withBar, double rangeLow, double rangeHigh)
    : m_view(std::move(view))
    , m_withBar(withBar)
    , m_rangeLow(rangeLow)
    , m_rangeHigh(rangeHigh)
{ }

TProgressBox::~TProgressBox() = default;

bool TProgressBox::Aborted() const
{
    return m_view && m_view->Aborted();
}

void TProgressBox::SetTopPosition(int32_t top)
{
    // Negative values all count as -1, so going from -5 to -9 does not reach the view again.
    if (top < 0)
        top = -1;
    if (top == m_topPosition)
        return;
    m_topPosition = top;
    if (m_view)
        m_view->SetTopPosition(top);
}

int ProgressBarPosition(int32_t value, double low, double high)
{
    const double d = high - low;
    if (d == 0)
        return 100;
    return toBar((double(value) - low) * 100.0 / d);
}

int ProgressBarPositionFloat(double value, double low, double high)
{
    const double d = high - low;
    if (d == 0 || value - low >= d)
        return 100;
    // NaN gets past the >= test above, as comparisons with it are false, and must stop here before
    // toBar casts to int.
    if (std::isnan(value))
        return 0;
    return toBar((value - low) * 100.0 / d);
}

TProgressBoxPtr ShowWaitMessage(const QString& title, const QString& text)
{
    return ShowProgressMessage(title, text, 0, 0, false);
}

TProgressBoxPtr ShowProgressMessage(
    const QString& title, const QString& text, int32_t start, int32_t end, bool withAbort)
{
    TProgressBoxRequest r;
    r.Title = title;
    r.Text = text;
    // Equal ends mean a box without a bar, which is how ShowWaitMessage asks for one; aborting is
    // offered only with a bar.
    r.WithBar = start != end;
    r.WithAbort = r.WithBar && withAbort;
    std::unique_ptr<IProgressBoxView> view;
    if (IProgressBoxHandler* h = GetProgressBoxHandler()) {
        h->SetWaitCursor(true);
        view = h->ShowBox(r);
    }
    if (!view) {
        qInfo().noquote() << "[wait]" << title << ":" << text;
        view = std::make_unique<THeadlessView>();
    }
    // The ends may come in either order: 100 and 0 are stored as low 0 and high 100.
    auto box = std::make_unique<TProgressBox>(std::move(view), r.WithBar, std::min(start, end), std::max(start, end));
    box->m_text = text;
    return box;
}

void SetProgressPosition(TProgressBox* box, int32_t value)
{
    if (!box || !box->IsProgressBox() || box->Aborted())
        return;
    const int position = ProgressBarPosition(value, box->m_rangeLow, box->m_rangeHigh);
    // In a range of 0 to 1000 the values 495 to 505 all give 50, so only the first of them reaches
    // the view.
    if (position == box->m_lastPosition)
        return;
    box->m_lastPosition = position;
    box->m_view->SetBarPosition(position);
}

void SetProgressPositionFloat(TProgressBox* box, double value)
{
    if (!box || !box->IsProgressBox() || box->Aborted())
        return;
    const int position = ProgressBarPositionFloat(value, box->m_rangeLow, box->m_rangeHigh);
    // Repeated positions are passed on here too; storing the position keeps the comparison in
    // SetProgressPosition right when both forms are mixed.
    box->m_lastPosition = position;
    box->m_view->SetBarPosition(position);
}

void SetProgressText(TProgressBox* box, const QString& text)
{
    if (box && !box->Aborted()) {
        box->m_text = text;
        box->View()->SetText(text);
    }
}

void CloseProgressMessage(TProgressBoxPtr& box)
{
    // Takes back the wait cursor set in ShowProgressMessage, even when the pointer is already
    // empty.
    if (IProgressBoxHandler* h = GetProgressBoxHandler())
        h->SetWaitCursor(false);
    box.reset();
}

} // namespace kivo
