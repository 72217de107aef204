/*
 * Draws small floating hints inside a parent form, in three layers: a plain text hint, one with a
 * pin button that holds it open, and an editable comment with a close button. Text is measured
 * first, the window is sized to it, and the result is shown as a painted pixmap or, for comments,
 * in a text editor. The two richer kinds keep their button as a sibling on the parent form and
 * widen themselves while it shows, so showing and hiding it must stay paired. Handlers that
 * resize, show or move focus cause further events, so a lock counter brackets such steps.
 */
#include "core/widgets/HintWindows.h"

#include "core/GlobalGui.h"
#include "core/widgets/GuiHelpers.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace kivo {

namespace {

constexpr int LineStep = 16;
// Full width of a comment being edited, and the upper limit for its text area otherwise; a visible
// close button comes on top.
constexpr int CommentWidth = 130;
constexpr int CommentMaxLength = 1000;
// Runs from the moment the pin button appears; when it ends only the button goes, the hint stays.
constexpr int HintHidePauseMs = 2500;

// One flag for all comments: StartEditing sets it, StoreText and a ShowAt with text clear it.
bool g_commentEditing = false;
// Keeps object names of the buttons distinct. Pin and close buttons draw from the same count, so
// the first comment, if nothing was made before it, gets FFixIt1 and FCloseIt2.
int g_buttonSerial = 0;

QColor infoColor()
{
    return QApplication::palette().color(QPalette::ToolTipBase);
}

// Sets three palette roles because frames and labels, buttons and text editors each paint their
// background from a different one.
void fillWith(QWidget* w, const QColor& color)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Button, color);
    pal.setColor(QPalette::Base, color);
    w->setPalette(pal);
}

QIcon crossGlyph()
{
    QPixmap pm(14, 14);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(3, 3, 9, 9);
    p.drawLine(3, 9, 9, 3);
    p.end();
    // White becomes the transparent part, so only the cross covers the button's own colour. The
    // painter has to be ended before the pixmap gets its mask.
    QBitmap mask = pm.createMaskFromColor(Qt::white);
    pm.setMask(mask);
    return QIcon(pm);
}

} // namespace

// When set, answers the mouse position in the parent's coordinates in place of the real cursor.
std::function<QPoint(const QWidget*)> TMyHintWindow::MousePosition;

TMyHintWindow::TMyHintWindow(QWidget* parentForm)
    : QFrame(parentForm)
{
    hide();
    setEnabled(false);
    setFrameStyle(QFrame::NoFrame);
    fillWith(this, QColor(0x80, 0x80, 0x80));
    if (parentForm)
        setGeometry(QRect(QPoint(0, 0), parentForm->size()));
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image"));
    fillWith(m_image, infoColor());
    // One pixel smaller than the window each way, so the grey frame behind it stays visible as a
    // line at the right and bottom.
    m_image->setGeometry(0, 0, std::max(0, width() - 1), std::max(0, height() - 1));
}

QPoint TMyHintWindow::MouseInParent() const
{
    if (MousePosition)
        return MousePosition(ParentForm());
    return ParentForm() ? ParentForm()->mapFromGlobal(QCursor::pos()) : QCursor::pos();
}

// Lays out and paints the text but does not show the window; ShowHint does that. Empty text leaves
// the former picture, size and position as they were.
void TMyHintWindow::ShowText(const QString& text, bool keepPosition)
{
    if (text.isEmpty())
        return;
    m_image->hide();
    int widest = 0, breaks = 0;
    QString widestLine;
    MeasureMultilineText(text, m_image->font(), widest, widestLine, breaks);
    // Lines are split at carriage return and line feeds are dropped below, so a CR LF pair counts
    // as one break. Three lines give a height of 3 * 16 + 4 = 52.
    const QStringList lines = text.split(QChar(13));
    const int h = int(lines.size()) * LineStep + 4;
    const int w = widest + 10;
    resize(w, h);
    m_image->setGeometry(0, 0, w - 1, h - 1);
    QPixmap pm(w - 1, h - 1);
    pm.fill(infoColor());
    QPainter p(&pm);
    p.setFont(m_image->font());
    p.setPen(Qt::black);
    const QFontMetrics fm(m_image->font());
    // Centres the font's height within the 16 pixel row, below a 2 pixel top margin; drawText
    // wants the baseline, hence the ascent added later.
    int y = (LineStep - fm.height()) / 2 + 2;
    for (QString line : lines) {
        line.remove(QChar(10));
        p.drawText(QPoint(5, y + fm.ascent()), line);
        y += LineStep;
    }
    p.end();
    m_image->setPixmap(pm);
    m_image->show();
    if (keepPosition)
        return;
    const QPoint m = MouseInParent();
    int left = m.x() + 20, top = m.y() - 5;
    if (ParentForm()) {
        // Past the right edge the hint flips to the other side of the mouse. With a parent 400
        // wide, the mouse at 350 and a hint 100 wide, 370 + 100 exceeds 400, so left becomes 350 -
        // 100 - 20 = 230.
        if (left + width() > ParentForm()->width())
            left = m.x() - width() - 20;
        if (top + height() > ParentForm()->height())
            top = m.y() - height() - 5;
    }
    move(left, top);
}

void TMyHintWindow::HideHint()
{
    hide();
}

void TMyHintWindow::ShowHint()
{
    show();
    raise();
}

// Flips at the right and bottom edges as ShowText does, but starts exactly at the given point,
// without an offset from it.
void TMyHintWindow::MoveTo(int x, int y)
{
    int left = x, top = y;
    if (ParentForm()) {
        if (left + width() > ParentForm()->width())
            left = x - width() - 20;
        if (top + height() > ParentForm()->height())
            top = y - height() - 5;
    }
    move(left, top);
}

// Deletion waits for the event loop, so a handler of this window that is still running can finish
// first.
void TMyHintWindow::Release()
{
    deleteLater();
}

TFixableHintWindow::TFixableHintWindow(QWidget* parentForm)
    : TMyHintWindow(parentForm)
{
    // The base class disables itself; this kind has to receive mouse events.
    setEnabled(true);
    // A child of the form, not of the hint, so that it can lie beside the hint without being
    // clipped. The destructor therefore deletes it explicitly.
    m_pinButton = new QToolButton(parentForm);
    m_pinButton->setObjectName(QStringLiteral("FFixIt") + QString::number(++g_buttonSerial));
    m_pinButton->setAutoRaise(true);
    fillWith(m_pinButton, infoColor());
    m_pinButton->hide();
    m_pinButton->resize(0, 0);
    // The show, hide and move code works on m_sideButton, which lets a derived class put another
    // button in this place.
    m_sideButton = m_pinButton;
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(HintHidePauseMs);
    connect(m_hideTimer, &QTimer::timeout, this, [this] { HidePinButton(); });
    connect(m_pinButton, &QToolButton::clicked, this, [this] {
        if (EventsEnabled())
            PinButtonClick();
    });
    // The label covers nearly the whole hint, so the mouse enters it rather than the frame; the
    // filter catches that.
    m_image->installEventFilter(this);
    LockEvents(true);
}

TFixableHintWindow::~TFixableHintWindow()
{
    delete m_pinButton;
}

void TFixableHintWindow::DrawPinGlyph()
{
    QPixmap pm(16, 16);
    pm.fill(infoColor());
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    if (m_pinned) {
        // Pushed in: the pin seen from the side, point down.
        p.drawRect(5, 1, 5, 6);
        p.drawLine(3, 7, 12, 7);
        p.drawLine(7, 8, 7, 14);
    } else {
        // Loose: the pin lying, point left.
        p.drawRect(8, 5, 6, 5);
        p.drawLine(8, 3, 8, 12);
        p.drawLine(1, 7, 7, 7);
    }
    p.end();
    m_pinButton->setIcon(QIcon(pm));
    m_pinButton->setIconSize(QSize(16, 16));
}

void TFixableHintWindow::ShowPinButton()
{
    if (!isVisible() || !ParentForm() || !ParentForm()->isVisible() || m_sideButton->isVisible())
        return;
    // Placed before the hint is widened, since the position comes from the old width. A hint at x
    // 100, 80 wide and 20 high puts the button at 179 with width 21; the hint then grows to 100
    // wide and both end at the same pixel.
    m_sideButton->setGeometry(x() + width() - 1, y(), height() + 1, height());
    resize(width() + height(), height());
    m_sideButton->show();
    m_sideButton->raise();
    if (m_hideTimer)
        m_hideTimer->start();
    DrawPinGlyph();
}

void TFixableHintWindow::HidePinButton()
{
    if (isVisible() && ParentForm() && ParentForm()->isVisible() && m_sideButton->isVisible()) {
        // Takes off exactly what ShowPinButton added, which holds only if the height has not
        // changed in between. Text with another line count must therefore be laid out after this
        // call.
        resize(width() - height(), height());
        m_sideButton->hide();
    }
    if (m_hideTimer)
        m_hideTimer->stop();
}

void TFixableHintWindow::PinButtonClick()
{
    QCoreApplication::processEvents();
    QWidget* parent = ParentForm();
    if (parent) {
        parent->setFocus();
        // The form takes no input while the pin state changes; it is enabled again at the end.
        parent->setEnabled(false);
    }
    if (m_pinned) {
        // Cleared before HideHint(false), which would otherwise return at once for a pinned hint.
        m_pinned = false;
        DrawPinGlyph();
        HideHint(false);
    } else {
        m_pinned = true;
        DrawPinGlyph();
    }
    if (parent)
        parent->setEnabled(true);
}

void TFixableHintWindow::HideHint(bool force)
{
    if (m_pinned && !force)
        return;
    // Must come before hide(): the button is removed and the width restored only while the hint is
    // still visible.
    HidePinButton();
    hide();
    // Forgotten so that the same text is laid out and placed anew next time instead of being
    // skipped by ShowText.
    m_lastText.clear();
}

void TFixableHintWindow::ShowText(const QString& text, bool keepPosition)
{
    if (text == m_lastText)
        return;
    m_lastText = text;
    // Brings the window back to its plain width before the new text sets another size; hiding the
    // button afterwards would cut into the new width.
    HidePinButton();
    TMyHintWindow::ShowText(text, keepPosition);
    move(x() - 10, y());
    ShowPinButton();
}

void TFixableHintWindow::ShowHint(bool noPin)
{
    if (isVisible()) {
        // An already visible hint may have been moved, so the button, which is no child of it, is
        // brought along to its right end.
        if (m_sideButton->isVisible())
            m_sideButton->move(x() + width() - m_sideButton->width(), y());
        return;
    }
    show();
    raise();
    if (noPin)
        HidePinButton();
    else
        ShowPinButton();
}

void TFixableHintWindow::SetFixedPosition(bool pinned, int left, int top, bool absolute)
{
    m_pinned = pinned;
    // Unless absolute, top is counted from the parent's own y; left is taken as it is.
    move(left, top + (absolute || !ParentForm() ? 0 : ParentForm()->y()));
    DrawPinGlyph();
}

// False adds a lock and true removes one, so pairs nest and an inner unlock leaves the outer lock
// in force. The count never drops below zero, which lets constructors end with a surplus unlock;
// reset drops all locks at once.
void TFixableHintWindow::LockEvents(bool unlock, bool reset)
{
    if (!unlock) {
        ++m_lockCount;
        return;
    }
    --m_lockCount;
    if (reset || m_lockCount < 0)
        m_lockCount = 0;
}

void TFixableHintWindow::enterEvent(QEnterEvent* event)
{
    TMyHintWindow::enterEvent(event);
    if (EventsEnabled())
        ShowPinButton();
}

bool TFixableHintWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_image && event->type() == QEvent::Enter && EventsEnabled())
        ShowPinButton();
    return TMyHintWindow::eventFilter(watched, event);
}

TFixableComment::TFixableComment(QWidget* parentForm)
    : TFixableHintWindow(parentForm)
{
    LockEvents(false);
    // A comment's button goes when the mouse leaves or editing starts, not after a pause. The
    // inherited methods test the timer for null for this reason.
    delete m_hideTimer;
    m_hideTimer = nullptr;
    // Keeps an unforced HideHint from closing the comment; the close button forces it.
    m_pinned = true;
    m_pinButton->hide();
    setFocusPolicy(Qt::ClickFocus);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo"));
    m_memo->setFrameStyle(QFrame::NoFrame);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->document()->setDocumentMargin(0);
    fillWith(m_memo, infoColor());
    fillWith(m_memo->viewport(), infoColor());
    QPalette pal = m_memo->palette();
    // Text keeps its normal colour while the editor is disabled.
    pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Active, QPalette::Text));
    m_memo->setPalette(pal);
    QFont font = ToQFont(CommentFont());
    // Without a usable point size in the comment font, the editor's own size is kept.
    if (CommentFont().PointSize <= 0)
        font.setPointSizeF(m_memo->font().pointSizeF());
    m_memo->setFont(font);
    m_memo->setPlainText(QStringLiteral("Enter a comment here!"));
    m_memo->setReadOnly(true);
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_memo->toPlainText().size() > CommentMaxLength) {
            // Setting the shortened text would otherwise emit textChanged again from within its
            // own handler.
            const QSignalBlocker block(m_memo);
            m_memo->setPlainText(m_memo->toPlainText().left(CommentMaxLength));
            m_memo->moveCursor(QTextCursor::End);
        }
        if (EventsEnabled())
            AdjustSize(false);
    });

    m_closeButton = new QToolButton(parentForm);
    m_closeButton->setObjectName(QStringLiteral("FCloseIt") + QString::number(++g_buttonSerial));
    m_closeButton->setAutoRaise(true);
    m_closeButton->resize(15, 15);
    m_closeButton->setIcon(crossGlyph());
    m_closeButton->setIconSize(QSize(14, 14));
    fillWith(m_closeButton, infoColor());
    m_closeButton->hide();
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        if (EventsEnabled())
            CloseButtonClick();
    });
    // From here the inherited code shows, hides and moves the close button; the pin button stays
    // hidden.
    m_sideButton = m_closeButton;

    setGeometry(0, 0, CommentWidth, 60);
    m_memo->setGeometry(3, 3, width() - 6, height() - 6);
    m_image->setGeometry(0, 0, width(), height());
    m_image->show();
    m_memo->installEventFilter(this);
    m_memo->viewport()->installEventFilter(this);
    LockEvents(true);
}

TFixableComment::~TFixableComment()
{
    delete m_closeButton;
}

bool TFixableComment::AnyCommentEditing()
{
    return g_commentEditing;
}

// Blank text is ignored and the former text stays. With signals blocked the window is not resized
// here; ShowAt does that itself afterwards.
void TFixableComment::SetText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    const QSignalBlocker block(m_memo);
    m_memo->setPlainText(text);
    m_lastText = text;
}

// Wrapping is off, so one text block is one visible line. An index out of range gives an empty
// string.
QString TFixableComment::GetLine(int index) const
{
    if (index < 0 || index >= LineCount())
        return QString();
    return m_memo->document()->findBlockByNumber(index).text();
}

int TFixableComment::LineCount() const
{
    return m_memo->document()->blockCount();
}

// NaN leaves the former value in place.
void TFixableComment::SetXValue(double value)
{
    if (!std::isnan(value))
        m_xValue = value;
}

void TFixableComment::SetYValue(double value)
{
    if (!std::isnan(value))
        m_yValue = value;
}

// A coordinate of -1 is replaced by the mouse's, each on its own. Text that is not blank is shown
// read-only; blank text opens the editor on what it already holds.
void TFixableComment::ShowAt(int x, int y, const QString& text)
{
    LockEvents(false);
    const QPoint m = MouseInParent();
    move(x == -1 ? m.x() : x, y == -1 ? m.y() : y);
    SetText(text);
    show();
    raise();
    LockEvents(true);
    if (!text.trimmed().isEmpty()) {
        LockEvents(false);
        m_editing = false;
        m_memo->setReadOnly(true);
        AdjustSize(false);
        m_lastText = m_memo->toPlainText();
        if (isEnabled())
            setFocus();
        g_commentEditing = false;
        LockEvents(true);
    } else {
        StartEditing();
    }
}

void TFixableComment::StartEditing()
{
    g_commentEditing = true;
    // The flag and the enabling above also apply to a comment already in editing; the rest must
    // run once, or selectAll would select the text again on each click and the next key would
    // replace it.
    m_memo->setEnabled(true);
    if (m_editing)
        return;
    LockEvents(false);
    m_memo->resize(width() - 6, m_memo->height());
    m_memo->setReadOnly(false);
    m_memo->setFocus();
    // Set before AdjustSize, which then uses the full width and a spare line, and it keeps
    // ShowPinButton from bringing the close button back.
    m_editing = true;
    m_memo->selectAll();
    HidePinButton();
    resize(CommentWidth, height());
    AdjustSize(false);
    LockEvents(true);
}

void TFixableComment::StoreText()
{
    // Moving the focus to the frame below takes it from the editor, whose FocusOut would call this
    // method again; the lock makes the event filter ignore it.
    LockEvents(false);
    if (m_editing) {
        // Cleared first so that AdjustSize shrinks the comment to its text.
        m_editing = false;
        m_memo->moveCursor(QTextCursor::End);
        AdjustSize(false);
        if (isEnabled() && isVisible())
            setFocus();
    }
    m_lastText = m_memo->toPlainText();
    update();
    g_commentEditing = false;
    LockEvents(true);
}

void TFixableComment::AdjustSize(bool extraLine)
{
    QString text = m_memo->toPlainText();
    // Blank text is measured as one letter so the box never collapses; other text gets a trailing
    // space as room at its end.
    text = text.trimmed().isEmpty() ? QStringLiteral("W") : text + QLatin1Char(' ');
    int w = 0, breaks = 0;
    QString widest;
    MeasureMultilineText(text, m_memo->font(), w, widest, breaks);
    const int h = QFontMetrics(m_memo->font()).lineSpacing();
    int lines = LineCount();
    if (!extraLine)
        lines = std::max(lines, 1);
    // A text 80 wide gives 88, one of 125 would need 133 and is held to 130. Editing always takes
    // 130, so the box does not change width while typing.
    const int newWidth = m_editing || w + 8 > CommentWidth ? CommentWidth : w + 8;
    if (m_editing)
        ++lines;
    if (extraLine)
        ++lines;
    // The window's width includes a visible close button, while the editor below gets only
    // newWidth.
    const int sideWidth = m_sideButton->isVisible() ? m_sideButton->width() : 0;
    resize(newWidth + sideWidth, height());
    // With a line spacing of 15, two lines need 2 * 15 + 8 = 38, or 53 while editing with its
    // spare line.
    if (height() != lines * h + 8) {
        resize(width(), lines * h + 8);
        update();
    }
    m_memo->setGeometry(3, 3, newWidth - 6, height() - 6);
    m_image->setGeometry(0, 0, width(), height());
}

void TFixableComment::CloseButtonClick()
{
    // Forced because comments count as pinned; listeners to Closed find the comment already
    // hidden.
    HideHint(true);
    Q_EMIT Closed();
}

void TFixableComment::ShowPinButton()
{
    if (!isVisible() || !ParentForm() || !ParentForm()->isVisible() || m_sideButton->isVisible() || m_editing)
        return;
    // Positioned from the width before it grows by the button's width; HidePinButton takes the
    // same amount off again.
    m_sideButton->move(x() + width() - 1, y());
    resize(width() + m_sideButton->width(), height());
    m_image->setGeometry(0, 0, width(), height());
    m_sideButton->show();
    m_sideButton->raise();
}

void TFixableComment::HidePinButton()
{
    if (!m_sideButton->isVisible())
        return;
    resize(width() - m_sideButton->width(), height());
    m_image->setGeometry(0, 0, width(), height());
    m_sideButton->hide();
}

void TFixableComment::LockEvents(bool unlock, bool reset)
{
    TFixableHintWindow::LockEvents(unlock, reset);
}

void TFixableComment::RealignCloseButton()
{
    if (m_sideButton->isVisible())
        m_sideButton->move(x() + width() - m_sideButton->width(), y());
    m_memo->update();
}

void TFixableComment::mousePressEvent(QMouseEvent* event)
{
    TFixableHintWindow::mousePressEvent(event);
    if (EventsEnabled())
        StartEditing();
}

void TFixableComment::leaveEvent(QEvent* event)
{
    TFixableHintWindow::leaveEvent(event);
    // Over the close button the mouse has not left the comment.
    if (EventsEnabled() && !m_sideButton->underMouse())
        HidePinButton();
}

bool TFixableComment::eventFilter(QObject* watched, QEvent* event)
{
    // While locked, events still reach their widgets; only the comment's own reactions are left
    // out.
    if (!EventsEnabled())
        return QObject::eventFilter(watched, event);
    if (watched == m_image && event->type() == QEvent::MouseButtonPress) {
        StartEditing();
        return false;
    }
    if (watched == m_memo || watched == m_memo->viewport()) {
        switch (event->type()) {
        case QEvent::Enter:
            ShowPinButton();
            break;
        case QEvent::MouseButtonPress:
            StartEditing();
            break;
        case QEvent::FocusOut:
            StoreText();
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
                break;
            // Only these three modifiers ask for a new line. The keypad's Enter carries a modifier
            // of its own, which is not in the mask, so it stores like Return.
            if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
                // Makes room before the line exists, so the editor need not scroll. Two lines in
                // editing get 2 + 1 + 1 = 4; after the insertion the textChanged handler counts 3
                // + 1 and keeps that height.
                AdjustSize(true);
                m_memo->textCursor().insertText(QStringLiteral("\n"));
                return true;
            }
            QString text = m_memo->toPlainText();
            // Trailing line breaks are cut before storing, so they add no empty lines to the box.
            while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            if (text != m_memo->toPlainText()) {
                const QSignalBlocker block(m_memo);
                m_memo->setPlainText(text);
            }
            StoreText();
            m_memo->setReadOnly(true);
            // Swallows the key; otherwise the editor would handle it as well.
            return true;
        }
        default:
            break;
        }
        return false;
    }
    return TFixableHintWindow::eventFilter(watched, event);
}

void SetCommentVisible(TFixableComment* comment, bool visible)
{
    if (!comment)
        return;
    // Showing or hiding can send enter, leave and focus events; locked, they neither bring up the
    // close button nor store the text.
    comment->LockEvents(false);
    if (visible) {
        comment->show();
        comment->HidePinButton();
    } else {
        comment->hide();
    }
    comment->LockEvents(true);
}

} // namespace kivo
