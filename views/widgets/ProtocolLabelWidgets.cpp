/*
 * Builds the Qt controls that show protocol parameters and keeps them placed, aligned and sized. A
 * view's constructor creates its controls, reads the parameter once, measures the texts in the
 * control's font and shows the result. TVerticalParameterList turns the rows from
 * VerticalParameterRows into stacked views, then gives them a common caption width and value
 * width. Grids receive finished cells through Fill and size themselves through the virtual
 * AdjustSize. Controls are held in QPointers because their Qt parent may free them before the view
 * does. At the end, lists and grids are read back into export blocks.
 */
#include "views/widgets/ProtocolLabelWidgets.h"

#include "core/SemaIds.h"
#include "core/widgets/GuiHelpers.h"
#include "model/Parameter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace kivo {

TManagerInstance<IParamImageProvider>& ParamImageProviderInstance()
{
    // Built on the first call and shared by later ones, so the provider can be installed before or
    // after the first view exists.
    static TManagerInstance<IParamImageProvider> instance;
    return instance;
}

namespace {

QLabel* newLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text keeps a value such as "<b>" visible as typed; the label's automatic detection
    // could read it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void hideAndFree(QWidget* widget)
{
    // Callers pass QPointers, which turn null when the Qt parent has already freed the control;
    // the test prevents a second delete.
    if (widget) {
        widget->hide();
        delete widget;
    }
}

void setWidth(QWidget* widget, int width)
{
    // Keeps the height, ignores a missing widget and cuts a negative width to 0.
    if (widget)
        widget->resize(std::max(width, 0), widget->height());
}

// A grid that skips painting while the protocol views rebuild, while hidden, while a paint of it runs and, for the
// vertical grids, while its parent is hidden.
class TParamGridTable : public QTableWidget {
public:
    TParamGridTable(QWidget* parent, bool needsVisibleParent)
        : QTableWidget(parent)
        , m_needsVisibleParent(needsVisibleParent)
    { }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // A skipped paint is dropped, not queued: the grid stays as it is until Qt sends another
        // paint event.
        if (m_painting || ParamViewPaintSuspended || !isVisible()
            || (m_needsVisibleParent && parentWidget() && !parentWidget()->isVisible()))
            return;
        // Set around the base call so that a paint event arriving while the table draws returns at
        // the test above instead of nesting.
        m_painting = true;
        QTableWidget::paintEvent(event);
        m_painting = false;
    }

private:
    bool m_needsVisibleParent;
    bool m_painting = false;
};

// The memo's focus changes go to the page.
class TMemoFocusFilter : public QObject {
public:
    // The view is a plain pointer, so the filter must not outlive it; the memo view's destructor
    // deletes the filter for that reason.
    TMemoFocusFilter(TParameterMemo* view, IParamMemoEvents* events, QObject* parent)
        : QObject(parent)
        , m_view(view)
        , m_events(events)
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_events->MemoFocusChanged(m_view, event->type() == QEvent::FocusIn);
        // The event is only observed: the base returns false, so the memo still handles its own
        // focus change, after the page has heard of it.
        return QObject::eventFilter(watched, event);
    }

private:
    TParameterMemo* m_view;
    IParamMemoEvents* m_events;
};

} // namespace

// ---- TParameterView

TParameterView::TParameterView(QWidget* control, QWidget* parent, int left, int top)
    : m_control(control)
{
    // Parent first: setParent hides the widget and the position counts from the new parent. That
    // is why the derived constructors end with show(). The font inherited from the parent also
    // applies from here on, so texts are measured after this step.
    control->setParent(parent);
    control->move(left, top);
    control->resize(control->width(), ParamRowHeight);
}

TParameterView::~TParameterView()
{
    // Does nothing when the parent has freed the control or ReleaseGrid has handed it away.
    hideAndFree(m_control);
}

int TParameterView::TextWidth(const QString& text) const
{
    return m_control ? QFontMetrics(m_control->font()).horizontalAdvance(text) : 0;
}

void TParameterView::SetTitleWidth(int width)
{
    // For a view with one control the title width is the width of that control; views with a
    // separate value part override this.
    setWidth(m_control, width);
}

int TParameterView::GetWidth() const
{
    return m_control ? m_control->width() : 0;
}

int TParameterView::GetHeight() const
{
    return m_control ? m_control->height() : 0;
}

int TParameterView::GetTop() const
{
    return m_control ? m_control->y() : 0;
}

void TParameterView::SetTop(int top)
{
    if (m_control)
        m_control->move(m_control->x(), top);
}

// ---- TSingleLabel

TSingleLabel::TSingleLabel(QWidget* parent, const QString& text, int left, int top)
    : TParameterView(newLabel(text, nullptr), parent, left, top)
{
    m_control->setObjectName(QStringLiteral("SingleLabel"));
    const int textWidth = TextWidth(text);
    // 20 pixels stay free on the right. With a parent 300 wide and left 10 the room is 270: a text
    // 270 wide stays on one line, one of 271 wraps and gets two row heights.
    const int room = (parent ? parent->width() : 0) - left - 20;
    if (room < textWidth) {
        Label()->setWordWrap(true);
        m_control->resize(room, 2 * ParamRowHeight);
    } else {
        m_control->resize(textWidth, ParamRowHeight);
    }
    m_control->show();
}

int TSingleLabel::GetTitleWidth() const
{
    // The one text answers for caption and value alike, so in a list a long free text widens both
    // common columns.
    return TextWidth(GetText());
}

int TSingleLabel::GetValueWidth() const
{
    return TextWidth(GetText());
}

void TSingleLabel::SetValueWidth(int width)
{
    // Acts on the same label as SetTitleWidth, so the later call decides. The list sets the value
    // width last.
    setWidth(m_control, width);
}

QString TSingleLabel::GetText() const
{
    return Label() ? Label()->text() : QString();
}

// ---- TTitledParam

TTitledParam::TTitledParam(QWidget* parent, const TParameter* parameter, int left, int top)
    : TParameterView(newLabel(parameter ? ParamCaption(*parameter) : QString(), nullptr), parent, left, top)
    , m_parameter(parameter)
{
    m_control->setObjectName(parameter ? QStringLiteral("Caption_") + parameter->Name() : QStringLiteral("Caption"));
    // The base constructor only set the height; the caption's width follows its text here, and
    // ValueLeft builds on it.
    m_control->resize(TextWidth(Caption()->text()), ParamRowHeight);
    m_control->show();
}

TTitledParam::~TTitledParam()
{
    // Runs before the base destructor frees the caption. Parts the parent has already deleted are
    // null here and are passed over.
    for (const QPointer<QWidget>& part : m_parts)
        hideAndFree(part);
}

int TTitledParam::GetTitleWidth() const
{
    // Measured from the text, not from the control, so a caption widened for alignment still
    // reports its own need.
    return TextWidth(GetCaptionText());
}

QString TTitledParam::GetCaptionText() const
{
    return Caption() ? Caption()->text() : QString();
}

void TTitledParam::SetTitleWidth(int width)
{
    // The caption must be resized first, because ValueLeft reads its new width. A caption at x 10
    // widened to 80 puts the value part at 90 plus ParamValueGap.
    setWidth(m_control, width);
    if (m_valuePart)
        m_valuePart->move(ValueLeft(), m_valuePart->y());
}

void TTitledParam::SetValueWidth(int width)
{
    // Without a value part this has no effect.
    setWidth(m_valuePart, width);
}

void TTitledParam::SetTop(int top)
{
    TParameterView::SetTop(top);
    if (m_valuePart)
        m_valuePart->move(m_valuePart->x(), top);
}

int TTitledParam::ValueLeft() const
{
    return m_control ? m_control->x() + m_control->width() + ParamValueGap : 0;
}

// ---- TParameterLabel

TParameterLabel::TParameterLabel(QWidget* parent, const TParameter* parameter, int left, int top)
    : TTitledParam(parent, parameter, left, top)
{
    QString text;
    // Without a used index the first value is read, while FormatParamValue still receives the -1.
    // A missing parameter or an unreadable value leaves the caption standing alone, with no value
    // label.
    const int used = parameter ? parameter->GetUsedIndex() : -1;
    if (!parameter || !parameter->GetValueText(text, used >= 0 ? used : 0))
        return;
    QLabel* value = AddPart(newLabel(FormatParamValue(*parameter, used, text), parent));
    value->setObjectName(QStringLiteral("Value_") + parameter->Name());
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_values.emplace_back(value);
    int widest = 0;
    for (const QPointer<QLabel>& label : m_values)
        widest = std::max(widest, QFontMetrics(label->font()).horizontalAdvance(label->text()));
    const int start = m_control->x() + m_control->width();
    // The labels share the widest text's width and have a gap before each. With a widest text of
    // 40, label 0 starts one gap after the caption and label 1 would start 40 pixels and two gaps
    // after it.
    for (size_t i = 0; i < m_values.size(); ++i) {
        m_values[i]->setGeometry(
            start + int(i) * (widest + ParamValueGap) + ParamValueGap, m_control->y(), widest, m_control->height());
        m_values[i]->show();
    }
}

int TParameterLabel::GetValueWidth() const
{
    // Sums the text widths without the gaps, whatever width the labels currently have.
    int sum = 0;
    for (const QPointer<QLabel>& label : m_values)
        if (label)
            sum += QFontMetrics(label->font()).horizontalAdvance(label->text());
    return sum;
}

void TParameterLabel::SetTitleWidth(int width)
{
    if (!m_control)
        return;
    // Taken before the caption is resized, since afterwards the old width is gone. Widening a
    // caption from 60 to 90 moves each value label 30 to the right and keeps the spacing between
    // them.
    const int change = width - m_control->width();
    setWidth(m_control, width);
    for (const QPointer<QLabel>& label : m_values)
        if (label)
            label->move(label->x() + change, label->y());
}

void TParameterLabel::SetValueWidth(int width)
{
    for (const QPointer<QLabel>& label : m_values)
        setWidth(label, width);
}

int TParameterLabel::GetWidth() const
{
    // Adds the current control widths; the gaps are not part of the sum.
    int width = TParameterView::GetWidth();
    for (const QPointer<QLabel>& label : m_values)
        if (label)
            width += label->width();
    return width;
}

void TParameterLabel::SetTop(int top)
{
    // The value labels live in m_values and m_valuePart stays null in this class, so they are
    // moved here by hand.
    TParameterView::SetTop(top);
    for (const QPointer<QLabel>& label : m_values)
        if (label)
            label->move(label->x(), top);
}

QString TParameterLabel::GetValueText() const
{
    return !m_values.empty() && m_values.front() ? m_values.front()->text() : QString();
}

QLabel* TParameterLabel::ValueLabel(int index) const
{
    return index >= 0 && index < int(m_values.size()) ? m_values[size_t(index)].data() : nullptr;
}

// ---- TParameterMemo

TParameterMemo::TParameterMemo(
    QWidget* parent, const TParameter* parameter, int left, int top, int memoHeight, TParamMemoOptions options)
    : TTitledParam(parent, parameter, left, top)
    , m_semaId(parameter ? parameter->Id() : SN_Unknown)
    , m_options(options)
{
    m_memo = AddPart(new QPlainTextEdit(parent));
    // As the value part the memo follows the caption through the inherited SetTitleWidth and
    // SetTop.
    m_valuePart = m_memo;
    m_memo->setObjectName(QStringLiteral("Memo_") + (parameter ? parameter->Name() : QString()));
    m_memo->setAccessibleName(GetCaptionText());
    const int memoLeft = ValueLeft();
    // Heights up to 16 fall back to one row height; 17 and more are taken as given. The list
    // therefore asks the view for its height afterwards.
    const int height = memoHeight > 16 ? memoHeight : ParamRowHeight;
    // The memo ends 10 pixels before the parent's right edge: with a parent 500 wide and memoLeft
    // 120 it is 370 wide.
    m_memo->setGeometry(memoLeft, m_control->y(), (parent ? parent->width() : 0) - memoLeft - 10, height);
    // The comment lock concerns SP_Comment alone; other memos depend on the parameter's own
    // read-only state.
    const bool readOnly = !parameter || parameter->IsReadOnly() || (m_semaId == SP_Comment && m_options.CommentLocked);
    m_memo->setReadOnly(readOnly);
    if (readOnly) {
        // Text in a read-only memo can still be marked and copied, by mouse and by keyboard.
        m_memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // A memo that takes no typing looks like one: the window's colour behind its text, as a disabled edit.
        QPalette palette = m_memo->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        m_memo->setPalette(palette);
    }
    m_memo->setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the memo for the next control instead of typing a tab character.
    m_memo->setTabChangesFocus(true);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QString text;
    if (parameter)
        parameter->GetValueText(text, 0);
    // An empty or unread value becomes a single blank, which GetMemoText then returns too.
    // Signatures are converted only when there is text.
    if (text.isEmpty())
        text = QStringLiteral(" ");
    else if (m_semaId == SP_Signatures)
        text = SignatureDisplayText(text);
    m_memo->setPlainText(text);
    // Called by hand because the signal is not connected yet. Connecting after the text is set
    // keeps the first fill from being reported as an edit; a later setPlainText from code would be
    // reported like typing.
    MemoChanged(false);
    m_changed = QObject::connect(m_memo, &QPlainTextEdit::textChanged, m_memo, [this] { MemoChanged(true); });
    if (m_options.Events) {
        // The memo owns the filter as its child, and the QPointer notices if the memo goes first.
        m_focusFilter = new TMemoFocusFilter(this, m_options.Events, m_memo);
        m_memo->installEventFilter(m_focusFilter);
    }
    m_memo->show();
}

TParameterMemo::~TParameterMemo()
{
    // Must happen before the base destructor hides and deletes the memo: hiding a focused memo can
    // send a focus-out event, which would reach the page with a view that is half destroyed.
    QObject::disconnect(m_changed);
    delete m_focusFilter;
}

int TParameterMemo::GetValueWidth() const
{
    // Reports the control's width, not the text's, so in a list a memo 370 wide makes the common
    // value width at least 370.
    return m_memo ? m_memo->width() : 0;
}

int TParameterMemo::GetHeight() const
{
    // The memo may be taller than its caption, so its height is the one that counts for stacking.
    return m_memo ? m_memo->height() : 0;
}

int TParameterMemo::GetTop() const
{
    return m_memo ? m_memo->y() : TParameterView::GetTop();
}

void TParameterMemo::MemoChanged(bool byUser)
{
    if (!m_memo)
        return;
    // Blocks are paragraphs; a long line that wraps counts once. With a line height of 15, three
    // lines ask for 55: a memo 54 high gets the scroll bar, one of 55 does not.
    const int lines = m_memo->document()->blockCount();
    const int lineHeight = QFontMetrics(m_memo->font()).height();
    m_memo->setVerticalScrollBarPolicy(
        m_memo->height() < lines * lineHeight + 10 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (byUser && m_options.Events)
        m_options.Events->CommentEdited(this);
}

void TParameterMemo::SetMemoHeight(int height)
{
    if (!m_memo)
        return;
    // resize stops at the maximum height, so the limit is raised first. It is never lowered again
    // here.
    if (m_memo->maximumHeight() < height)
        m_memo->setMaximumHeight(height);
    m_memo->resize(m_memo->width(), height);
}

QString TParameterMemo::GetMemoText() const
{
    return m_memo ? m_memo->toPlainText() : QString();
}

// ---- TParameterImage

TParameterImage::TParameterImage(QWidget* parent, const TParameter* parameter, int left, int top, int positionFlag)
    : TTitledParam(parent, parameter, left, top)
{
    m_image = AddPart(new QLabel(parent));
    m_valuePart = m_image;
    m_image->setObjectName(QStringLiteral("Image_") + (parameter ? parameter->Name() : QString()));
    const IParamImageProvider* images = ParamImageProviderInstance().Peek();
    QPixmap picture;
    if (parameter && parameter->Id() == SP_MeasTyp) {
        TMessTypID type = MESSID_UNDEF;
        // The typed value has priority; the type is worked out from the text only when there is
        // none.
        if (!parameter->GetMessTypIdValue(type, 0)) {
            QString text;
            parameter->GetValueText(text, 0);
            type = MessTypIdFromText(text);
        }
        const int index = MessTypeImageIndex(type, positionFlag);
        if (images && index >= 0)
            picture = images->MessTypImage(index);
        // The picture stands in for the caption. An empty caption of width 0 asks for no room in
        // the title column, and GetCaptionText returns an empty string.
        Caption()->clear();
        setWidth(m_control, 0);
    } else if (parameter && parameter->Id() == SP_ReadingDir) {
        TDirections direction = dUndefined;
        // If no value is read, direction stays dUndefined, which the second range test excludes,
        // so Description keeps its "-". The two tests are separate: the text is set even when no
        // picture provider is installed.
        parameter->GetDirectionsValue(direction, 0);
        if (images && direction >= 0 && direction < images->ReadingDirImageCount())
            picture = images->ReadingDirImage(direction);
        if (direction >= 0 && direction < dUndefined)
            Description = QString::fromLatin1(ReadingDirectionTexts[direction]);
    }
    m_image->setPixmap(picture);
    m_image->setAccessibleName(Description);
    // Placed only now, since ValueLeft depends on the caption width, which may just have become 0.
    // Without a picture the label is 0 by 0.
    m_image->setGeometry(ValueLeft(), m_control->y(), picture.width(), picture.height());
    m_image->show();
}

int TParameterImage::GetValueWidth() const
{
    // Asks the pixmap, so widening the label for alignment does not change the answer.
    return m_image ? m_image->pixmap().width() : 0;
}

int TParameterImage::GetHeight() const
{
    return m_image ? m_image->pixmap().height() : 0;
}

// ---- grids

TParameterGrid::TParameterGrid(QWidget* parent, const TSArray& captions, const TParamArray& params, int left, int top,
    int sizeOverride, bool paintsOnlyWithVisibleParent)
    : TParameterView(new TParamGridTable(nullptr, paintsOnlyWithVisibleParent), parent, left, top)
    , Params(params)
    , HasHeader(!captions.empty())
    , SizeOverride(sizeOverride)
{
    QTableWidget* grid = Grid();
    grid->setObjectName(QStringLiteral("ParameterGrid"));
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setCursor(Qt::ForbiddenCursor);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setShowGrid(true);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // The style's minimum section size could otherwise keep rows and columns larger than the sizes
    // ApplySize sets. Fixed mode stops the user from dragging them but still allows setting them
    // from code.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Blends into the group box as the parent paints it.
    if (parent) {
        // An invalid or black colour is not taken over; BackColour then stays at its default,
        // white.
        const QColor colour = parent->palette().color(parent->backgroundRole());
        if (colour.isValid() && colour != QColor(Qt::black))
            BackColour = colour;
    }
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, BackColour);
    palette.setColor(QPalette::Window, BackColour);
    grid->setPalette(palette);
}

// To be called from the constructor of the class whose AdjustSize is wanted: during construction
// the virtual call reaches only the class being built, and in TParameterGrid itself it is pure
// virtual. The tag is 2 for the horizontal grid and 1 for the vertical and comparison grids.
void TParameterGrid::Fill(TParamGridCells cells, int tag, bool leftFirstColumn)
{
    m_cells = std::move(cells);
    QTableWidget* grid = Grid();
    // The rows and columns must exist before setItem can place anything in them. The table then
    // owns the items.
    grid->setColumnCount(m_cells.ColCount());
    grid->setRowCount(m_cells.RowCount());
    for (int r = 0; r < m_cells.RowCount(); ++r)
        for (int c = 0; c < m_cells.ColCount(); ++c) {
            auto* item = new QTableWidgetItem(m_cells.Cell(r, c));
            item->setTextAlignment(Qt::AlignVCenter | (leftFirstColumn && c == 0 ? Qt::AlignLeft : Qt::AlignHCenter));
            grid->setItem(r, c, item);
        }
    // Comes after m_cells and the table are filled, because the sizes are computed from the one
    // and applied to the other.
    AdjustSize();
    grid->setProperty("tag", tag);
    grid->show();
}

void TParameterGrid::ApplySize(const TParamGridSize& size)
{
    QTableWidget* grid = Grid();
    for (int c = 0; c < int(size.ColWidths.size()); ++c)
        grid->setColumnWidth(c, size.ColWidths[size_t(c)]);
    // Columns have their own widths, while the rows share one height.
    for (int r = 0; r < grid->rowCount(); ++r)
        grid->setRowHeight(r, size.RowHeight);
    grid->resize(size.Width, size.Height);
}

TTextMeasure TParameterGrid::Measure() const
{
    // After ReleaseGrid there is no control to ask, so the default font is used.
    return FontTextMeasure(m_control ? m_control->font() : QFont());
}

int TParameterGrid::GetTitleWidth() const
{
    return WidestColumnText(m_cells, 0, 0, 0, Measure());
}

int TParameterGrid::GetValueWidth() const
{
    // Column 0 holds the captions and is left out: with four columns the range is 1 to 3.
    return WidestColumnText(m_cells, 1, m_cells.ColCount() - 1, 1, Measure());
}

void TParameterGrid::SetTitleWidth(int width)
{
    // Title and value width both set the outer width of the whole table; the column widths stay as
    // they are and the later call decides.
    setWidth(m_control, width);
}

void TParameterGrid::SetValueWidth(int width)
{
    setWidth(m_control, width);
}

QTableWidget* TParameterGrid::ReleaseGrid()
{
    // Clearing m_control keeps the destructor from deleting the table, which stays a child of its
    // Qt parent. Fill and ApplySize use the table untested, so neither may run on this view
    // afterwards.
    QTableWidget* grid = Grid();
    m_control = nullptr;
    return grid;
}

THorizontalParameterGrid::THorizontalParameterGrid(
    QWidget* parent, const TSArray& captions, const TParamArray& params, int left, int top, int sizeOverride)
    : TParameterGrid(parent, captions, params, left, top, sizeOverride, false)
{
    Fill(HorizontalGridCells(captions, params), 2, false);
}

int THorizontalParameterGrid::GetTitleWidth() const
{
    // Here the captions lie in row 0, not in column 0.
    return WidestRowText(m_cells, 0, Measure());
}

void THorizontalParameterGrid::AdjustSize()
{
    ApplySize(HorizontalGridSize(m_cells, Measure()));
}

// The first parameter decides how many columns are marked as shown: with three values the array is
// three times true. An empty list or a null first entry gives an empty array.
TVerticalParameterGrid::TVerticalParameterGrid(
    QWidget* parent, const TSArray& captions, const TParamArray& params, int left, int top, int sizeOverride)
    : TVerticalParameterGrid(parent, captions, params, left, top, sizeOverride,
        TBArray(size_t(params.empty() || !params.front() ? 0 : params.front()->ValueCount()), true), true)
{ }

TVerticalParameterGrid::TVerticalParameterGrid(QWidget* parent, const TSArray& captions, const TParamArray& params,
    int left, int top, int sizeOverride, const TBArray& columnShown, bool fill)
    : TParameterGrid(parent, captions, params, left, top, sizeOverride, true)
    , ColumnShown(columnShown)
{
    // With fill false the table stays empty, so that a derived class can fill it once its own
    // AdjustSize is in effect.
    if (fill)
        Fill(VerticalGridCells(captions, params, &ColumnShown, sizeOverride), 1, true);
}

std::unique_ptr<TVerticalParameterGrid> TVerticalParameterGrid::CreateWithColumns(
    QWidget* parent, const TSArray& captions, const TParamArray& params, int left, int top, const TBArray& columnShown)
{
    // The constructor is protected, so std::make_unique could not reach it.
    return std::unique_ptr<TVerticalParameterGrid>(
        new TVerticalParameterGrid(parent, captions, params, left, top, -1, columnShown, true));
}

void TVerticalParameterGrid::AdjustSize()
{
    ApplySize(VerticalGridSize(m_cells, Measure(), false));
}

namespace {

// Keeps the order and null entries as well, so that the same index in Params and SecondParams
// belongs to the same pair.
TParamArray firstOfPairs(const TParameterPairArray& pairs)
{
    TParamArray first;
    for (const auto& pair : pairs)
        first.push_back(pair.first);
    return first;
}

TParamArray secondOfPairs(const TParameterPairArray& pairs)
{
    TParamArray second;
    for (const auto& pair : pairs)
        second.push_back(pair.second);
    return second;
}

} // namespace

TCompareParameterGrid::TCompareParameterGrid(
    QWidget* panel, const TSArray& captions, const TParameterPairArray& pairs, int left, int top)
    : TVerticalParameterGrid(panel, captions, firstOfPairs(pairs), left, top, 3, {}, false)
    , SecondParams(secondOfPairs(pairs))
{
    Grid()->setObjectName(QStringLiteral("CompareParameterGrid"));
    // Filled here and not by the base constructor, so that the cells are the comparison's and the
    // sizing runs through this class's AdjustSize.
    Fill(CompareGridCells(captions, pairs, Measure()), 1, true);
}

void TCompareParameterGrid::AdjustSize()
{
    ApplySize(VerticalGridSize(m_cells, Measure(), true));
}

QTableWidget* CreateTemplateCompareGrid(QWidget* panel, const TParameterPairArray& pairs)
{
    // The columns of the template-parameter box: the caption, the template's value, the run's value.
    const TSArray captions
        = {QStringLiteral("     "), QStringLiteral("   Template   "), QStringLiteral("   Testrun   ")};
    // The view is only a builder and ends with this function. Without ReleaseGrid its destructor
    // would delete the table before the caller received it.
    TCompareParameterGrid view(panel, captions, pairs, 50, 20);
    return view.ReleaseGrid();
}

// ---- TVerticalParameterList

TVerticalParameterList::TVerticalParameterList(
    QWidget* parent, const TParamArray& params, int left, int top, const TParamMemoOptions& memoOptions)
{
    int y = top;
    for (const TParamRow& row : VerticalParameterRows(params)) {
        switch (row.Kind) {
        case TParamRowKind::SingleLabel:
            m_views.push_back(std::make_unique<TSingleLabel>(parent, row.Text, left, y));
            y += row.Height;
            break;
        case TParamRowKind::Memo:
            m_views.push_back(
                std::make_unique<TParameterMemo>(parent, row.Parameter, left, y, row.Height, memoOptions));
            // The memo may have replaced a small row height by its minimum, so its real height
            // moves y on, not row.Height.
            y += m_views.back()->GetHeight();
            break;
        case TParamRowKind::Image:
            m_views.push_back(std::make_unique<TParameterImage>(parent, row.Parameter, left, y, 1));
            y += row.Height;
            break;
        case TParamRowKind::Label:
            m_views.push_back(std::make_unique<TParameterLabel>(parent, row.Parameter, left, y));
            y += row.Height;
            break;
        }
    }
    // Both maxima are taken before any width is set, because a memo reports its current width.
    // With captions 60 and 90 wide the controls all get 90, which lines up the values at left plus
    // 90 plus the gap.
    const int title = MaxTitleWidth();
    const int value = MaxValueWidth();
    for (const std::unique_ptr<TParameterView>& view : m_views) {
        view->SetTitleWidth(title);
        view->SetValueWidth(value);
    }
}

int TVerticalParameterList::TotalHeight() const
{
    int height = 0;
    for (const std::unique_ptr<TParameterView>& view : m_views)
        height += view->GetHeight();
    return height;
}

TParameterView* TVerticalParameterList::Item(int index) const
{
    return index >= 0 && index < Count() ? m_views[size_t(index)].get() : nullptr;
}

void TVerticalParameterList::Restack()
{
    if (m_views.empty())
        return;
    // For use after a view has changed its height. The first view keeps its place: a memo grown
    // from 17 to 50 pushes the views below it down by 33.
    int y = m_views.front()->GetTop();
    for (const std::unique_ptr<TParameterView>& view : m_views) {
        view->SetTop(y);
        y += view->GetHeight();
    }
}

int TVerticalParameterList::MaxTitleWidth() const
{
    int width = 0;
    for (const std::unique_ptr<TParameterView>& view : m_views)
        width = std::max(width, view->GetTitleWidth());
    return width;
}

int TVerticalParameterList::MaxValueWidth() const
{
    int width = 0;
    for (const std::unique_ptr<TParameterView>& view : m_views)
        width = std::max(width, view->GetValueWidth());
    return width;
}

void TVerticalParameterList::SetValueWidths(int width)
{
    for (const std::unique_ptr<TParameterView>& view : m_views)
        view->SetValueWidth(width);
}

std::vector<TParamListEntry> TVerticalParameterList::Entries() const
{
    std::vector<TParamListEntry> entries;
    for (const std::unique_ptr<TParameterView>& view : m_views) {
        TParamListEntry entry;
        if (const auto* memo = dynamic_cast<const TParameterMemo*>(view.get())) {
            entry.Caption = memo->GetCaptionText();
            entry.Value = memo->GetMemoText();
        } else if (const auto* image = dynamic_cast<const TParameterImage*>(view.get())) {
            entry.Caption = image->GetCaptionText();
            entry.Value = image->Description;
        } else if (const auto* label = dynamic_cast<const TParameterLabel*>(view.get())) {
            entry.Caption = label->GetCaptionText();
            entry.Value = label->GetValueText();
            entry.ValueMayBeNumber = true;
        } else {
            // Single labels end here: their entry is marked empty and their text is not passed on.
            // Only parameter labels allow their value to be taken as a number.
            entry.Empty = true;
        }
        entries.push_back(entry);
    }
    return entries;
}

bool GridToParamInfo(const TParameterView* view, std::unique_ptr<TParamListInfo>& block)
{
    // Cleared first, so a view without a table leaves the caller with a null block and not an
    // earlier result.
    block.reset();
    const auto* grid = view ? qobject_cast<const QTableWidget*>(view->Control()) : nullptr;
    if (!grid)
        return false;
    TParamGridCells cells;
    for (int r = 0; r < grid->rowCount(); ++r) {
        std::vector<QString> row;
        // A cell without an item becomes an empty string, so each row keeps the full number of
        // columns.
        for (int c = 0; c < grid->columnCount(); ++c)
            row.push_back(grid->item(r, c) ? grid->item(r, c)->text() : QString());
        cells.Cells.push_back(std::move(row));
    }
    // Calls the overload that takes cells, which builds the block and decides the result.
    return GridToParamInfo(cells, block);
}

bool ListToParamInfo(const TVerticalParameterList& list, std::unique_ptr<TParamListInfo>& block)
{
    return ListToParamInfo(list.Entries(), block);
}

} // namespace kivo
