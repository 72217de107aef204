/*
 * Builds the titled group boxes that show a run's protocol parameters as grids, lists, labels,
 * memos and a picture. A table's constructor passes its caption to TParamTable, then calls Fill
 * with the content chosen for its kind; Fill stores that content and calls the virtual Layout.
 * Layout creates the controls as children of the table, moves a running y downwards and ends by
 * fixing the table's height. Width stays open and is set by the page controllers, so the tables
 * with memos fit their value widths again in resizeEvent.
 */
#include "views/widgets/ProtocolTableWidgets.h"

#include <QResizeEvent>

#include <algorithm>

namespace kivo {

namespace {

// Between a table's grid and the list below it.
constexpr int GridListGap = 17;
// Space left under the lowest control when a layout turns its content bottom into the table's
// fixed height.
constexpr int BottomMargin = 10;

// A missing grid counts as 0, so layouts can add up heights without asking which parts exist.
int HeightOf(const std::unique_ptr<TParameterGrid>& grid)
{
    return grid ? grid->GetHeight() : 0;
}

// No parameters give null instead of a list without rows; HeightOf, FitValueWidths and IsEmpty
// accept that null. The caller owns the result, which must go before the table it draws on.
std::unique_ptr<TVerticalParameterList> MakeList(
    QWidget* table, const TParamArray& params, int left, int top, const TParamMemoOptions& options = {})
{
    if (params.empty())
        return nullptr;
    return std::make_unique<TVerticalParameterList>(table, params, left, top, options);
}

int HeightOf(const std::unique_ptr<TVerticalParameterList>& list)
{
    return list ? list->TotalHeight() : 0;
}

// Memos and long values reach the table's right edge less a margin.
void FitValueWidths(QWidget* table, TVerticalParameterList* list)
{
    // With a table 400 wide and titles up to 120, values get 400 - 120 - 30 = 250. A table 100
    // wide would give -50, so the floor of 20 applies.
    if (list && list->Count() > 0)
        list->SetValueWidths(std::max(20, table->width() - list->MaxTitleWidth() - 30));
}

} // namespace

// The width is bounded at 0 because a null box would make it negative: with left 10 it would be 0
// - 20. The height is that of a table without content and holds until Layout replaces it.
TParamTable::TParamTable(QWidget* box, const QString& title, int left, int top)
    : QGroupBox(QLatin1Char(' ') + title + QLatin1Char(' '), box)
{
    setObjectName(QStringLiteral("ParamTable"));
    setFlat(false);
    setAutoFillBackground(true);
    setGeometry(left, top, std::max(0, (box ? box->width() : 0) - 2 * left), TableContentTop + BottomMargin);
    // A child created under a parent that is already visible stays hidden until it is shown
    // explicitly, as happens when a page is rebuilt on screen.
    show();
}

// Controls held by a derived table, such as Image or WellScanList, are already gone when this body
// runs; Grid and List are what remains.
TParamTable::~TParamTable()
{
    // The views hide and free their controls before the group box frees what is left.
    Grid.reset();
    List.reset();
}

// A grid counts by its mere existence, a list by its rows, since parameters may be passed in
// without one of them yielding a view. Controllers use the answer to drop a table or to skip it in
// the export.
bool TParamTable::IsEmpty() const
{
    return !Grid && (!List || List->Count() == 0);
}

// Must be called from the constructor body of the concrete table: during construction a virtual
// call reaches no further than the class under construction, so a call from TParamTable's
// constructor would miss the overrides. The content is stored first because Layout reads
// m_content.
void TParamTable::Fill(TProtocolTableContent content, const TParamMemoOptions& memoOptions)
{
    m_content = std::move(content);
    Layout(memoOptions);
}

// Stacks the grid and below it the list. The gap is added when both exist: a grid 60 high puts the
// list at TableContentTop + 77, and with a list 40 high the table becomes TableContentTop + 127
// high.
void TParamTable::Layout(const TParamMemoOptions& memoOptions)
{
    int y = TableContentTop;
    const TProtocolTableContent& c = m_content;
    if (c.GridKind == TParamGridKind::Horizontal) {
        Grid = std::make_unique<THorizontalParameterGrid>(this, c.GridCaptions, c.GridParams, TableContentLeft, y);
    } else if (c.GridKind == TParamGridKind::Vertical) {
        if (c.ColumnShown.empty())
            Grid = std::make_unique<TVerticalParameterGrid>(this, c.GridCaptions, c.GridParams, TableContentLeft, y);
        else
            Grid = TVerticalParameterGrid::CreateWithColumns(
                this, c.GridCaptions, c.GridParams, TableContentLeft, y, c.ColumnShown);
    }
    if (Grid)
        y += HeightOf(Grid);
    if (!c.ListParams.empty()) {
        if (Grid)
            y += GridListGap;
        List = MakeList(this, c.ListParams, TableContentLeft, y, memoOptions);
        y += HeightOf(List);
    }
    // Fixing the height pins its minimum and maximum, so the controllers' later resize to a new
    // width leaves it as it is.
    setFixedHeight(y + BottomMargin);
}

// ---- the tables

TBasicsParamTable::TBasicsParamTable(QWidget* box, TParameterList& list, int left, int top)
    : TParamTable(box, QStringLiteral("Basic settings"), left, top)
{
    setObjectName(QStringLiteral("BasicsParamTable"));
    Fill(TProtocolTableContent::Basics(list));
}

// Replaces the base layout and makes no grid. The list starts 10 below the picture's height,
// counted from TableContentTop: a picture 50 high puts it at TableContentTop + 60, no picture at
// TableContentTop + 10.
void TBasicsParamTable::Layout(const TParamMemoOptions& memoOptions)
{
    int pictureHeight = 0;
    if (m_content.ImageParam) {
        // The picture alone: bottom optic 0, any other flag the top picture.
        Image = std::make_unique<TParameterImage>(
            this, m_content.ImageParam, TableContentLeft, 22, m_content.ImagePosition == mpBottom ? 0 : 1);
        pictureHeight = Image->GetHeight();
    }
    const int top = TableContentTop + pictureHeight + 10;
    List = MakeList(this, m_content.ListParams, TableContentLeft, top, memoOptions);
    setFixedHeight(top + HeightOf(List) + BottomMargin);
}

TKineticTable::TKineticTable(QWidget* box, TParameterList& list, int left, int top)
    : TParamTable(box, KineticTableCaption(list), left, top)
{
    setObjectName(QStringLiteral("KineticTable"));
    Fill(TProtocolTableContent::Kinetic(list));
}

void TKineticTable::Layout(const TParamMemoOptions& memoOptions)
{
    TParamTable::Layout(memoOptions);
    const int leftBottom = TableContentTop + HeightOf(Grid) + HeightOf(List);
    // The well scan list starts level with the left column, at half the width. That is the width
    // set in TParamTable's constructor, as the controller resizes the table later and this
    // position is not computed again.
    WellScanList = MakeList(this, m_content.WellScanParams, width() / 2, TableContentTop);
    const int rightBottom = TableContentTop + HeightOf(WellScanList);
    setFixedHeight(std::max(leftBottom, rightBottom) + BottomMargin);
}

TOpticTable::TOpticTable(QWidget* box, TParameterList& list, int left, int top)
    : TParamTable(box, QStringLiteral("Optic settings"), left, top)
{
    setObjectName(QStringLiteral("OpticTable"));
    Fill(TProtocolTableContent::Optic(list));
}

TTechOpticTable::TTechOpticTable(QWidget* box, TParameterList& list, int left, int top)
    : TParamTable(box, QStringLiteral("Optic settings"), left, top)
{
    setObjectName(QStringLiteral("TechOpticTable"));
    Fill(TProtocolTableContent::TechOptic(list));
}

// Two arrangements: stacked by the base class, or side by side when ListBesideGrid is set. The
// second makes a horizontal grid without looking at GridKind.
void TTechOpticTable::Layout(const TParamMemoOptions& memoOptions)
{
    if (!m_content.ListBesideGrid) {
        TParamTable::Layout(memoOptions);
        return;
    }
    const TProtocolTableContent& c = m_content;
    Grid = std::make_unique<THorizontalParameterGrid>(
        this, c.GridCaptions, c.GridParams, TableContentLeft, TableContentTop);
    List = MakeList(this, c.ListParams, width() / 2, TableContentTop, memoOptions);
    // The taller side decides: a grid 80 high beside a list 120 high gives a bottom of
    // TableContentTop + 120.
    const int bottom = std::max(HeightOf(Grid) + TableContentTop, List ? HeightOf(List) + TableContentTop : 0);
    setFixedHeight(bottom + BottomMargin);
}

TPauseSettingTable::TPauseSettingTable(QWidget* box, TParameterList& list, int left, int top)
    : TParamTable(box, QStringLiteral("Pause settings"), left, top)
{
    setObjectName(QStringLiteral("PauseSettingTable"));
    Fill(TProtocolTableContent::PauseSetting(list));
}

TGeneralSettingTable::TGeneralSettingTable(QWidget* box, TParameterList& list, int left, int top)
    : TParamTable(box, QStringLiteral("General settings"), left, top)
{
    setObjectName(QStringLiteral("GeneralSettingTable"));
    Fill(TProtocolTableContent::GeneralSetting(list));
}

// Position label, list and note follow one another, and a part without content takes no height.
// The labels stay null when their text is empty, so users of them must test first.
void TGeneralSettingTable::Layout(const TParamMemoOptions& memoOptions)
{
    int y = TableContentTop;
    if (!m_content.PositionText.isEmpty()) {
        PositionLabel = std::make_unique<TSingleLabel>(this, m_content.PositionText, TableContentLeft, y);
        PositionCompanion = std::make_unique<TSingleLabel>(this, QString(), PositionLabel->GetWidth() + 10, y);
        y += PositionLabel->GetHeight();
    }
    List = MakeList(this, m_content.ListParams, TableContentLeft, y, memoOptions);
    y += HeightOf(List);
    if (!m_content.NormNote.isEmpty()) {
        // The top offset serves a second time here, as the space above the note.
        y += TableContentTop;
        NormLabel = std::make_unique<TSingleLabel>(this, m_content.NormNote, TableContentLeft, y);
        y += NormLabel->GetHeight();
    }
    setFixedHeight(y + BottomMargin);
}

TUserSettingTable::TUserSettingTable(QWidget* box, TParameterList& list, int left, int top)
    : TParamTable(box, QStringLiteral("General information"), left, top)
{
    setObjectName(QStringLiteral("UserSettingTable"));
    Fill(TProtocolTableContent::UserSetting(list));
}

// m_box is set in the initializer list because Fill reaches Relayout through Layout, and Relayout
// already reads it.
TAuditSignTable::TAuditSignTable(QWidget* box, TParameterList& list, int left, int top, bool auditFieldsMissing)
    : TParamTable(box, QStringLiteral("Audit trail / Signature"), left, top)
    , m_box(box)
{
    setObjectName(QStringLiteral("AuditSignTable"));
    Fill(TProtocolTableContent::AuditSign(list, auditFieldsMissing));
}

// Without FillsBox nothing is created and the table keeps its constructor height; Relayout returns
// early on the same condition.
void TAuditSignTable::Layout(const TParamMemoOptions& memoOptions)
{
    if (!m_content.FillsBox)
        return;
    List = MakeList(this, m_content.ListParams, TableContentLeft, TableContentTop, memoOptions);
    FitValueWidths(this, List.get());
    Relayout();
}

// Stretches the table from its own top to the bottom of the visible area. It reads y(), so the
// table must be in its final position before the call.
void TAuditSignTable::Relayout()
{
    if (!m_content.FillsBox || !List)
        return;
    // The box is the scroll box's content; its visible height is that of the viewport around it.
    QWidget* visible = m_box && m_box->parentWidget() ? m_box->parentWidget() : m_box;
    const int boxHeight = visible ? visible->height() : 0;
    int height = boxHeight - y() - TableContentTop;
    // With 330 left for the table, a memo gets (330 - 34) / 2 = 148; in a low box ParamMemoHeight
    // is the lower limit.
    const int memoHeight = std::max(ParamMemoHeight, (height - 34) / 2);
    for (int i = 0; i < List->Count(); ++i)
        if (auto* memo = dynamic_cast<TParameterMemo*>(List->Item(i)))
            memo->SetMemoHeight(memoHeight);
    // The memos have new heights, so the rows are stacked again before TotalHeight is used as the
    // minimum below.
    List->Restack();
    FitValueWidths(this, List.get());
    // A small box scrolls rather than cutting the memos off.
    height = std::max(height, TableContentTop + List->TotalHeight() + BottomMargin);
    if (this->height() != height)
        setFixedHeight(height);
}

// Value widths depend on the table's width alone, so the height changes made by Relayout are
// ignored here.
void TAuditSignTable::resizeEvent(QResizeEvent* event)
{
    TParamTable::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        FitValueWidths(this, List.get());
}

// The memo options come from the controller and must pass through Fill, since the memo is created
// inside this constructor.
TCommTable::TCommTable(QWidget* box, TParameterList& list, int left, int top, const TParamMemoOptions& memoOptions)
    : TParamTable(box, QStringLiteral("Comment"), left, top)
{
    setObjectName(QStringLiteral("CommTable"));
    Fill(TProtocolTableContent::Comm(list), memoOptions);
}

void TCommTable::Layout(const TParamMemoOptions& memoOptions)
{
    List = MakeList(this, m_content.ListParams, TableContentLeft, TableContentTop, memoOptions);
    FitValueWidths(this, List.get());
    setFixedHeight(HeightOf(List) + TableContentTop + BottomMargin);
}

// Rows that are not memos do not count as a comment. The loop may use List unchecked because this
// table's Layout makes no Grid, so a base result of false means that List exists.
bool TCommTable::IsEmpty() const
{
    if (TParamTable::IsEmpty())
        return true;
    for (int i = 0; i < List->Count(); ++i)
        if (auto* memo = dynamic_cast<TParameterMemo*>(List->Item(i)); memo && !memo->GetMemoText().trimmed().isEmpty())
            return false;
    return true;
}

void TCommTable::resizeEvent(QResizeEvent* event)
{
    TParamTable::resizeEvent(event);
    if (!List || List->Count() == 0)
        return;
    FitValueWidths(this, List.get());
    List->Restack();
    const int height = HeightOf(List) + TableContentTop + BottomMargin;
    // Setting the height raises another resize event; the comparison ends that chain once the
    // height fits.
    if (this->height() != height)
        setFixedHeight(height);
}

TInjectionTable::TInjectionTable(QWidget* box, TParameterList& list, int left, int top)
    : TParamTable(box, QStringLiteral("Injection settings"), left, top)
{
    setObjectName(QStringLiteral("InjectionTable"));
    Fill(TProtocolTableContent::Injection(list));
}

TCorvinInjectionTable::TCorvinInjectionTable(QWidget* box, TParameterList& list, int left, int top)
    : TParamTable(box, QStringLiteral("Injection settings"), left, top)
{
    setObjectName(QStringLiteral("CorvinInjectionTable"));
    Fill(TProtocolTableContent::CorvinInjection(list));
}

// The extra list, if present, comes first and pushes the rest down by its height plus the gap: 40
// + 17 = 57. Below it stands either a grid or a list, not both, so adding both heights counts just
// the one that exists.
void TCorvinInjectionTable::Layout(const TParamMemoOptions& memoOptions)
{
    int y = TableContentTop;
    ExtraList = MakeList(this, m_content.ExtraParams, TableContentLeft, y);
    if (ExtraList)
        y += HeightOf(ExtraList) + GridListGap;
    const TProtocolTableContent& c = m_content;
    if (c.GridKind == TParamGridKind::Vertical)
        Grid = TVerticalParameterGrid::CreateWithColumns(
            this, c.GridCaptions, c.GridParams, TableContentLeft, y, c.ColumnShown);
    else
        List = MakeList(this, c.ListParams, TableContentLeft, y, memoOptions);
    y += HeightOf(Grid) + HeightOf(List);
    setFixedHeight(y + BottomMargin);
}

TShakingTable::TShakingTable(QWidget* box, TParameterList& list, int left, int top)
    : TParamTable(box, QStringLiteral("Shaking settings"), left, top)
{
    setObjectName(QStringLiteral("ShakingTable"));
    Fill(TProtocolTableContent::Shaking(list));
}

void TShakingTable::Layout(const TParamMemoOptions& memoOptions)
{
    int y = TableContentTop;
    for (const QString& text : m_content.ShakeModeTexts) {
        // Labels are appended without clearing, which relies on Layout running once, from the
        // constructor's Fill.
        ShakeModeLabels.push_back(std::make_unique<TSingleLabel>(this, text, TableContentLeft, y));
        y += ShakeModeLabels.back()->GetHeight();
    }
    List = MakeList(this, m_content.ListParams, TableContentLeft, y, memoOptions);
    y += HeightOf(List);
    setFixedHeight(y + BottomMargin);
}

// Mode texts alone are enough to keep the table on the page, even without a list.
bool TShakingTable::IsEmpty() const
{
    return TParamTable::IsEmpty() && ShakeModeLabels.empty();
}

QStringList TShakingTable::ShakeModeTexts() const
{
    QStringList texts;
    for (const std::unique_ptr<TSingleLabel>& label : ShakeModeLabels)
        texts << label->GetText();
    return texts;
}

} // namespace kivo
