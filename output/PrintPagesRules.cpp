/*
 * Holds the rules of choosing, building and previewing print pages: the ordered list of entries,
 * the rows that add to it with their counters, the run that turns the list into pages, and the
 * preview's geometry. BuildPages runs the print routines in list order and, for a preview, hands
 * measured sizes back to sizeable entries. ComputePreviewGeometry scales the page into the window;
 * TMarginLines and TSizeableFrameRules turn dragged lines and frames back into margins and
 * percentages, so Place and SetGeometry must come before dragging.
 */
#include "output/PrintPagesRules.h"

#include "core/PrintTargets.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "output/PageSetup.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

int roundHalfAway(double value)
{
    return int(std::lround(value));
}

bool isFitResult(const TPrintObj* object)
{
    return object && object->Setting
        && (object->Setting->ObjType == pkStandardFitResults || object->Setting->ObjType == pkEnzymeKineticResults);
}

} // namespace

// --- the selected list ---

int TPrintEntryList::Insert(const QString& text, std::unique_ptr<TPrintObj> object)
{
    // Without a selection, or with the last entry selected, the new entry goes to the end.
    // Otherwise it goes behind the selected one, so the selection index stays right.
    int at = Count();
    if (m_selected >= 0 && m_selected < Count() - 1)
        at = m_selected + 1;
    m_entries.insert(m_entries.begin() + at, TPrintEntry {text, std::move(object)});
    return at;
}

std::unique_ptr<TPrintObj> TPrintEntryList::RemoveSelected()
{
    if (m_selected < 0)
        return nullptr;
    // The caller gets ownership. Null also comes back for an entry that holds no object, so it
    // does not prove that nothing was removed.
    std::unique_ptr<TPrintObj> object = std::move(m_entries[size_t(m_selected)].Object);
    m_entries.erase(m_entries.begin() + m_selected);
    m_selected = -1;
    return object;
}

bool TPrintEntryList::MoveUp()
{
    if (m_selected <= 0)
        return false;
    std::swap(m_entries[size_t(m_selected)], m_entries[size_t(m_selected - 1)]);
    --m_selected;
    return true;
}

bool TPrintEntryList::MoveDown()
{
    if (m_selected < 0 || m_selected >= Count() - 1)
        return false;
    std::swap(m_entries[size_t(m_selected)], m_entries[size_t(m_selected + 1)]);
    ++m_selected;
    return true;
}

// The target is the index the entry has afterwards: moving 1 to 3 in A B C D E gives A C D B E.
// The moved entry ends up selected.
bool TPrintEntryList::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count())
        return false;
    TPrintEntry entry = std::move(m_entries[size_t(from)]);
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, std::move(entry));
    m_selected = to;
    return true;
}

bool TPrintEntryList::HoldsKind(int objType) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [objType](const TPrintEntry& e) {
        return e.Object && e.Object->Setting && e.Object->Setting->ObjType == objType;
    });
}

void TPrintEntryList::Clear()
{
    m_entries.clear();
    m_selected = -1;
}

void TListDrag::Start(int dragged)
{
    m_dragged = dragged;
    m_lastMarked = -1;
    m_directionKnown = false;
}

// The first row marked after Start fixes the direction for the whole drag; later rows only move
// the mark, and a negative row changes nothing.
bool TListDrag::Mark(int over)
{
    if (over < 0)
        return m_down;
    if (!m_directionKnown) {
        m_down = m_dragged < over;
        m_directionKnown = true;
    }
    m_lastMarked = over;
    return m_down;
}

bool TListDrag::Drop(TPrintEntryList& list, int over)
{
    const int dragged = m_dragged;
    m_directionKnown = false;
    m_lastMarked = -1;
    m_dragged = -1;
    return list.Move(dragged, over);
}

// --- the add rows ---

int TAddRows::Create(
    TPrintObjSetting* kind, int y, int indent, const std::function<void(TPrintObjSetting*)>& onSelected)
{
    // Rows are laid out depth first, 19 apart: a kind at y 0 with two available sub-kinds that
    // have none themselves gives rows at 0, 19 and 38 and returns 57. The row number equals the
    // index in m_rows.
    TAddRow row;
    row.Kind = kind;
    row.Number = int(m_rows.size());
    row.Y = y;
    row.Indent = indent;
    row.Enabled = kind->Enabled;
    kind->Key = QStringLiteral("Add%1").arg(row.Number);
    // The index is kept, not a reference, because the recursive calls append to m_rows and can
    // move its elements.
    const size_t own = m_rows.size();
    m_rows.push_back(row);
    y += 19;
    for (int i = 0; i < kind->SubCount(); ++i) {
        TPrintObjSetting* sub = kind->GetSub(i);
        m_rows[own].CounterVisible = false;
        if (sub->Available)
            y = Create(sub, y, indent + 16, onSelected);
        // Reported even when the sub-kind is not available and got no row.
        if (sub->Selected && onSelected)
            onSelected(sub);
    }
    return y;
}

const TAddRow* TAddRows::RowOf(const TPrintObjSetting* kind) const
{
    for (const TAddRow& row : m_rows)
        if (row.Kind == kind)
            return &row;
    return nullptr;
}

TAddRow* TAddRows::Row(const TPrintObjSetting* kind)
{
    return const_cast<TAddRow*>(RowOf(kind));
}

// Drops one leading character of the control's name, whatever it is, so xAdd3 finds the kind whose
// key is Add3.
TPrintObjSetting* TAddRows::KindOfControl(const QString& controlName) const
{
    const QString key = controlName.mid(1);
    for (const TAddRow& row : m_rows)
        if (row.Kind->Key == key)
            return row.Kind;
    return nullptr;
}

bool TAddRows::AddEnabled(const TPrintObjSetting* kind) const
{
    const TAddRow* row = RowOf(kind);
    return row && row->Enabled;
}

// A kind with sub-kinds ignores full and is enabled while one enabled, available sub-kind has an
// enabled row. A leaf follows full alone; reopening it reopens its parent, while a full leaf
// leaves the parent to UpdateCounter.
void TAddRows::UpdateAddControls(TPrintObjSetting* kind, bool full)
{
    TAddRow* row = Row(kind);
    if (kind->SubCount() > 0) {
        bool any = false;
        for (int i = 0; i < kind->SubCount(); ++i) {
            const TPrintObjSetting* sub = kind->GetSub(i);
            any = any || (sub->Enabled && sub->Available && AddEnabled(sub));
        }
        if (row)
            row->Enabled = any;
        return;
    }
    if (row)
        row->Enabled = !full;
    if (!full && kind->Parent)
        if (TAddRow* parent = Row(kind->Parent))
            parent->Enabled = true;
}

void TAddRows::Recount(TPrintObjSetting* parent)
{
    int32_t sum = 0;
    for (int i = 0; i < parent->SubCount(); ++i)
        sum += parent->GetSub(i)->Count;
    parent->Count = sum;
}

// Only leaves count for themselves; a parent's Count is the sum of its sub-kinds. With MaxCount 3
// the third add disables the row, and one removal enables it again with Count 2.
void TAddRows::UpdateCounter(TPrintObjSetting* kind, bool added)
{
    const bool hasSubs = kind->SubCount() > 0;
    if (added) {
        if (!hasSubs)
            ++kind->Count;
        if (kind->Count >= kind->MaxCount || hasSubs)
            UpdateAddControls(kind, true);
    } else {
        UpdateAddControls(kind, false);
        if (!hasSubs)
            kind->Count = std::max(0, kind->Count - 1);
    }
    if (hasSubs)
        Recount(kind);
    // The parent's add controls and sum follow its sub-kinds.
    if (kind->Parent) {
        Recount(kind->Parent);
        // Runs after the sub-kind's own row was updated, since the parent's state is derived from
        // it.
        UpdateAddControls(kind->Parent, true);
    }
}

QString TAddRows::CounterText(const TPrintObjSetting& kind)
{
    return QStringLiteral("(%1/%2)").arg(kind.Count).arg(kind.MaxCount);
}

// --- building ---

QString PrintJobName(const QString& readerName)
{
    return QStringLiteral("ZEP NORIMAT ") + readerName + QStringLiteral(" KIVO");
}

int BuildPages(const TPrintEntryList& list, TZEPPrinter* job, int target, TProgressBox* waitWindow,
    const std::function<void(TSizeablePrintObj*)>& onTakeSize, bool preview)
{
    // A preview laid out for another target shows its frames over screen pixels.
    double toScreen = 1;
    if (preview && target != ptScreen) {
        const int targetPixels = TargetPixelsPerInch(target);
        if (targetPixels > 0)
            toScreen = double(TargetPixelsPerInch(ptScreen)) / targetPixels;
    }
    const int count = list.Count();
    const QString base = waitWindow ? waitWindow->Text() : QString();
    int result = prPlaced;
    for (int i = 0; i < count; ++i) {
        // Looks at direct neighbours only; a page break between a curve and its fit result leaves
        // the flag off.
        PrintGeneratorFlags().NextToFitResult
            = (i > 0 && isFitResult(list.Object(i - 1))) || (i + 1 < count && isFitResult(list.Object(i + 1)));
        if (waitWindow && count > 2) {
            SetProgressText(waitWindow, base + QStringLiteral(" (object %1 of %2)").arg(i + 1).arg(count));
            QCoreApplication::processEvents();
        }
        TPrintObj* object = list.Object(i);
        if (!object)
            continue;
        // A break is recognised by the next entry's text and acts by closing the current entry's
        // page, so a break at the top of the list closes nothing.
        const bool closePage = i + 1 < count && list.At(i + 1).Text == QLatin1String(PageBreakText);
        TPrintObjSize size;
        auto* sizeable = dynamic_cast<TSizeablePrintObj*>(object);
        if (sizeable)
            sizeable->GetSize(size);
        // Without a routine the previous result stands, so the function answers the result of the
        // last routine run, or prPlaced when none ran.
        if (object->OnPrint)
            result = object->OnPrint(job, closePage, target, size, object->SubIndex);
        if (result == prPageLimit) {
            Stop(QStringLiteral(
                     "The maximum number of print pages exceeded! Please reduce the print objects to continue!"),
                QStringLiteral("Createing Print Page Error"), nullptr, PrintPageLimitHelp);
            break;
        }
        // Only a screen or preview run writes sizes back; other runs use them but leave the entry
        // as it was.
        if (sizeable && (target == ptScreen || preview)) {
            // A negative PartLeft marks a part not placed; scaling -1 by 0.32 would round to 0 and
            // lose the mark. At 300 target and 96 screen pixels per inch a width of 1500 becomes
            // 480. Percentages relate to the part and need no scaling.
            if (toScreen != 1 && size.PartLeft >= 0) {
                const auto screen = [toScreen](int32_t v) { return int32_t(std::lround(v * toScreen)); };
                size.PartLeft = screen(size.PartLeft);
                size.PartTop = screen(size.PartTop);
                size.PartWidth = screen(size.PartWidth);
                size.PartHeight = screen(size.PartHeight);
            }
            sizeable->TakeSize(size);
            if (onTakeSize)
                onTakeSize(sizeable);
        }
    }
    PrintGeneratorFlags().NextToFitResult = false;
    return result;
}

// --- preview geometry, lines and frames ---

int ToPercent(int value, int base, int origin, double scale)
{
    // Value 135 with origin 10, base 100 and scale 0.5 gives 125 * 100 / 50 = 250. A zero base or
    // scale would divide by zero and answers 100 instead.
    const double whole = double(base) * scale;
    if (base <= 0 || !(std::abs(whole) > 0))
        return 100;
    return roundHalfAway((value - origin) * 100.0 / whole);
}

// The smaller ratio keeps the whole page visible, centred in the window: a page of 800 x 1000 in
// 500 x 500 gives scale 0.5 and a 400 x 500 picture with 50 pixels to its left. An empty page
// returns the default geometry.
TPreviewGeometry ComputePreviewGeometry(int imageW, int imageH, QSize page, int top, int left, const TPageFrame& frame)
{
    TPreviewGeometry g;
    if (page.isEmpty())
        return g;
    g.Scale = std::min(double(imageW) / page.width(), double(imageH) / page.height());
    const int w = int(page.width() * g.Scale);
    const int h = int(page.height() * g.Scale);
    g.Picture = QRect(left + roundHalfAway((imageW - w) / 2.0), top + roundHalfAway((imageH - h) / 2.0), w, h);
    auto s = [&](int32_t v) { return roundHalfAway(v * g.Scale); };
    g.Frame = {s(frame.MarginTop), s(frame.MarginLeft), s(frame.MarginRight), s(frame.MarginBottom),
        s(frame.ContentTop), s(frame.ContentBottom), s(frame.HeaderHeight), s(frame.FooterHeight)};
    return g;
}

// The margins, right and bottom ones too, are distances from the picture's left or top edge. The
// lines are 2 pixels thick, and Pos answers their left or top side.
void TMarginLines::Place(const TPreviewGeometry& g)
{
    const QRect& p = g.Picture;
    m_image = p;
    m_headerHeight = g.Frame.HeaderHeight;
    m_footerHeight = g.Frame.FooterHeight;
    m_rects[mlTop] = QRect(p.left(), p.top() + g.Frame.MarginTop, p.width(), 2);
    m_rects[mlBegin] = QRect(p.left(), p.top() + g.Frame.ContentTop, p.width(), 2);
    m_rects[mlEnd] = QRect(p.left(), p.top() + g.Frame.ContentBottom, p.width(), 2);
    m_rects[mlBottom] = QRect(p.left(), p.top() + g.Frame.MarginBottom, p.width(), 2);
    m_rects[mlLeft] = QRect(p.left() + g.Frame.MarginLeft, p.top(), 2, p.height());
    m_rects[mlRight] = QRect(p.left() + g.Frame.MarginRight, p.top(), 2, p.height());
}

void TMarginLines::Show(bool on, bool hasHeader, bool hasFooter)
{
    for (int line : {mlTop, mlLeft, mlRight, mlBottom})
        m_visible[size_t(line)] = on;
    // Drag reads these two flags as whether there is a header or footer to respect.
    m_visible[mlBegin] = on && hasHeader;
    m_visible[mlEnd] = on && hasFooter;
}

int TMarginLines::Pos(int line) const
{
    return line == mlLeft || line == mlRight ? m_rects[size_t(line)].left() : m_rects[size_t(line)].top();
}

void TMarginLines::SetPos(int line, int pos)
{
    QRect& r = m_rects[size_t(line)];
    if (line == mlLeft || line == mlRight)
        r.moveLeft(pos);
    else
        r.moveTop(pos);
}

bool TMarginLines::Drag(int line, QPoint position)
{
    const bool vertical = line == mlLeft || line == mlRight;
    const int p = vertical ? position.x() : position.y();
    if (p == Pos(line) || !m_image.contains(position))
        return false;
    const bool header = m_visible[mlBegin];
    const bool footer = m_visible[mlEnd];
    switch (line) {
    case mlLeft:
        if (p > Pos(mlRight))
            return false;
        break;
    case mlRight:
        if (p < Pos(mlLeft))
            return false;
        break;
    // The begin line travels with the top margin, so the limit is the top position at which begin
    // reaches the end line: top 20, begin 60 and end 300 allow 260. Begin moves first because its
    // sum needs the old top.
    case mlTop: {
        int limit = footer ? Pos(mlEnd) : Pos(mlBottom);
        if (header)
            limit = Pos(mlTop) + limit - Pos(mlBegin);
        if (p > limit)
            return false;
        SetPos(mlBegin, Pos(mlBegin) + p - Pos(mlTop));
        break;
    }
    case mlBottom: {
        int limit = header ? Pos(mlBegin) : Pos(mlTop);
        if (footer)
            limit = Pos(mlBottom) + limit - Pos(mlEnd);
        if (p < limit)
            return false;
        SetPos(mlEnd, Pos(mlEnd) + p - Pos(mlBottom));
        break;
    }
    case mlBegin:
        if (p > (footer ? Pos(mlEnd) : Pos(mlBottom)) || p < Pos(mlTop) + m_headerHeight)
            return false;
        break;
    case mlEnd:
        if (p > Pos(mlBottom) - m_footerHeight || p < (header ? Pos(mlBegin) : Pos(mlTop)))
            return false;
        break;
    default:
        return false;
    }
    SetPos(line, p);
    return true;
}

// Pulls the lines themselves into the picture, then divides by the display factor: with a picture
// 400 wide for a page 800 wide, 30 pixels from the edge become 60.
TPageFrame TMarginLines::TakeFrame(int pageWidth)
{
    const QRect& im = m_image;
    for (int line : {mlTop, mlBegin})
        SetPos(line, std::max(Pos(line), im.top()));
    SetPos(mlBegin, std::max(Pos(mlBegin), Pos(mlTop)));
    for (int line : {mlBottom, mlEnd})
        SetPos(line, std::min(Pos(line), im.bottom()));
    SetPos(mlLeft, std::max(Pos(mlLeft), im.left()));
    // One less than right() leaves room for the line's 2 pixels.
    SetPos(mlRight, std::min(Pos(mlRight), im.right() - 1));
    TPageFrame f;
    const double factor = pageWidth > 0 && im.width() > 0 ? double(im.width()) / pageWidth : 1.0;
    auto back = [factor](int v) { return std::max(0, roundHalfAway(v / factor)); };
    f.MarginTop = back(Pos(mlTop) - im.top());
    f.MarginLeft = back(Pos(mlLeft) - im.left());
    f.MarginRight = back(Pos(mlRight) - im.left());
    f.MarginBottom = back(Pos(mlBottom) - im.top());
    f.ContentTop = back(Pos(mlBegin) - im.top());
    f.ContentBottom = back(Pos(mlEnd) - im.top());
    f.HeaderHeight = back(m_headerHeight);
    f.FooterHeight = back(m_footerHeight);
    return f;
}

QString MarginHintText(int line, const TPageSetup& setup)
{
    // Names and lengths are indexed by the line number and must keep the same order. The last two
    // names bring their own opening bracket; the others get it below.
    static const std::array<const char*, MarginLineCount> names
        = {"Top print margin", "Left print margin", "Right print margin", "Bottom print margin",
            "Begin of print area (after header:", "End of print area (above footer:"};
    const std::array<double, MarginLineCount> lengths = {
        setup.TopMargin, setup.LeftMargin, setup.RightMargin, setup.BottomMargin, setup.HeaderSpace, setup.FooterSpace};
    if (line < 0 || line >= MarginLineCount)
        return {};
    const QString value = FormatValue(lengths[size_t(line)], InitNumberFormat(vTwoDigits, tpUnknown), false, tpUnknown);
    return QString::fromLatin1(names[size_t(line)]) + QLatin1Char(' ')
        + (line < mlBegin ? QStringLiteral("(") : QString()) + value + QLatin1Char(' ')
        + (setup.UseMetricUnits ? QStringLiteral("cm") : QStringLiteral("\"")) + QLatin1Char(')');
}

void ApplyMarginLines(TMarginLines& lines, int pageBitmapWidth, const TPrintJobPages* job)
{
    FitMarginsToPage(job, lines.TakeFrame(pageBitmapWidth));
}

void TSizeableFrameRules::SetGeometry(const QRect& area, double xScale, double yScale, int topBound, int bottomBound)
{
    m_origin = area.topLeft();
    m_xScale = xScale;
    m_yScale = yScale;
    m_topBound = topBound;
    m_bottomBound = bottomBound;
    PlaceFrame();
}

// With no geometry (negative origin) or no placed part (negative PartLeft) the old frame stays.
// PartLeft 100 at 250 %, scale 0.5 and origin 10 puts the frame at 10 + 125 = 135, which StoreSize
// turns back into 250.
bool TSizeableFrameRules::PlaceFrame()
{
    if (!m_entry || m_origin.x() < 0)
        return false;
    const TPrintObjSize& s = m_entry->Size();
    if (s.PartLeft < 0)
        return false;
    m_rect = QRect(m_origin.x() + roundHalfAway(s.LeftPercent * s.PartLeft * m_xScale / 100),
        m_origin.y() + roundHalfAway(s.TopPercent * s.PartTop * m_yScale / 100),
        roundHalfAway(s.WidthPercent * s.PartWidth * m_xScale / 100),
        roundHalfAway(s.HeightPercent * s.PartHeight * m_yScale / 100));
    return true;
}

// The point is relative to the frame. Corners are tested first, since a corner point also meets
// the edge tests.
TFrameCursor TSizeableFrameRules::CursorAt(QPoint r) const
{
    const int w = m_rect.width();
    const int h = m_rect.height();
    const bool left = r.x() <= 5;
    const bool right = r.x() >= w - 5;
    const bool top = r.y() <= 5;
    const bool bottom = r.y() >= h - 5;
    if ((top && left) || (bottom && right))
        return TFrameCursor::DiagonalNWSE;
    if ((top && right) || (bottom && left))
        return TFrameCursor::DiagonalNESW;
    if (left || right)
        return TFrameCursor::Horizontal;
    if (top || bottom)
        return TFrameCursor::Vertical;
    return TFrameCursor::Default;
}

// Width changes about the centre, height at the dragged edge alone. In a 200 x 100 frame, r.x 220
// gives width 220 and moves the left side out by 10; r.y 10 gives height 90 with the top 10 lower.
// A diagonal drag tests each axis by itself, so one can move while the other is refused.
bool TSizeableFrameRules::Drag(QPoint r, TFrameCursor cursor)
{
    const bool diagonal = cursor == TFrameCursor::DiagonalNWSE || cursor == TFrameCursor::DiagonalNESW;
    bool moved = false;
    if (cursor == TFrameCursor::Horizontal || diagonal) {
        const int w = m_rect.width();
        const int nw = r.x() < w / 2 ? w - r.x() : r.x();
        const int nl = m_rect.left() + roundHalfAway((w - nw) / 2.0);
        if (nl >= m_origin.x() && nw > 0) {
            m_rect = QRect(nl, m_rect.top(), nw, m_rect.height());
            moved = true;
        }
    }
    if (cursor == TFrameCursor::Vertical || diagonal) {
        const int h = m_rect.height();
        int nh = r.y();
        int nt = m_rect.top();
        if (r.y() < h / 2) {
            nh = h - r.y();
            nt = m_rect.top() + r.y();
        }
        if (nh > 0 && nt >= m_topBound && nt + nh <= m_bottomBound) {
            m_rect = QRect(m_rect.left(), nt, m_rect.width(), nh);
            moved = true;
        }
    }
    return moved;
}

bool TSizeableFrameRules::StoreSize()
{
    if (!m_entry || m_origin.x() < 0)
        return false;
    TPrintObjSize s = m_entry->Size();
    if (s.PartLeft < 0)
        return false;
    s.LeftPercent = ToPercent(m_rect.left(), s.PartLeft, m_origin.x(), m_xScale);
    s.TopPercent = ToPercent(m_rect.top(), s.PartTop, m_origin.y(), m_yScale);
    s.WidthPercent = ToPercent(m_rect.width(), s.PartWidth, 0, m_xScale);
    s.HeightPercent = ToPercent(m_rect.height(), s.PartHeight, 0, m_yScale);
    // Without Custom, TakeSize would reset the percentages just computed.
    s.Custom = true;
    m_entry->TakeSize(s);
    return true;
}

bool& ShowMarginLinesOption()
{
    static bool option = false;
    return option;
}

// An ending is added, not replaced: report.txt becomes report.txt.PDF, while report.html stays as
// it is for HTML.
QString ReportFileName(const QString& name, TReportFile kind)
{
    if (kind == TReportFile::PDF)
        return name.endsWith(QLatin1String(".PDF"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".PDF");
    if (name.endsWith(QLatin1String(".HTM"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".HTML"), Qt::CaseInsensitive))
        return name;
    return name + QStringLiteral(".HTM");
}

} // namespace kivo
