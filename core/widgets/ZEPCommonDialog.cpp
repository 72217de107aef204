/*
 * Builds message boxes from hand-placed widgets instead of Qt layouts and runs them for the
 * message-box service. TQtMessageBoxHandler::Show turns a request into items, adds them to the
 * dialog, then the buttons, then the password field, and runs the box modally. Each added object
 * is stacked in the text area and may widen or heighten the box; each button may widen it and
 * recentres the bottom row. A press runs the button's own action and leaves the box open, or
 * checks the password, or records its number and closes. That recorded number becomes the answer.
 */
#include "core/widgets/ZEPCommonDialog.h"

#include "core/ProgramServices.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/WidgetServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace kivo {

namespace {

// The shapes in drawIcon use fixed coordinates meant for this size, so a change here alone would
// leave the cross, the triangle and the key where they are.
constexpr int IconSize = 38;
constexpr int ButtonGap = 6;
constexpr int MinButtonWidth = 75;

// The widest a line of text may run before it wraps: what reads well, and never wider than the screen allows
// beside the icon.
int maxTextWidth(const QWidget* box, const QFontMetrics& metrics)
{
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    const int screenRoom = screen ? screen->availableGeometry().width() * 3 / 4 - IconSize - 40 : 600;
    // On a 1920-pixel screen the room is 1440 - 38 - 40 = 1362; with an average character of 7
    // pixels the limit is 630, so the smaller value wins. The floor of 120 keeps a tiny screen
    // from giving a useless or negative width.
    return std::max(120, std::min(screenRoom, metrics.averageCharWidth() * 90));
}

QWidget* parentFor(QWidget* parent)
{
    // Over the dialog in front when it asks, never behind it over the main window.
    return parent ? parent : DialogOwner();
}

// Paints on a transparent square, so an index without a case gives a blank picture of full size
// rather than a null one.
QPixmap drawIcon(int index)
{
    QPixmap pm(IconSize, IconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(2, 2, IconSize - 4, IconSize - 4);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(24);
    p.setFont(f);
    switch (index) {
    case diStop:
        p.setBrush(QColor(200, 30, 30));
        p.setPen(QPen(QColor(120, 0, 0), 1.5));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(26, 26));
        p.drawLine(QPointF(26, 12), QPointF(12, 26));
        break;
    case diQuestion:
    case diInformation:
        p.setBrush(QColor(30, 90, 200));
        p.setPen(QPen(QColor(10, 40, 120), 1.5));
        p.drawEllipse(r);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, index == diQuestion ? QStringLiteral("?") : QStringLiteral("i"));
        break;
    case diWarning: {
        QPainterPath tri;
        tri.moveTo(19, 2);
        tri.lineTo(36, 35);
        tri.lineTo(2, 35);
        tri.closeSubpath();
        p.setBrush(QColor(250, 200, 20));
        p.setPen(QPen(QColor(120, 90, 0), 1.5));
        p.drawPath(tri);
        p.setPen(Qt::black);
        p.drawText(QRectF(2, 8, 34, 28), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    case diPassword:
        p.setBrush(QColor(220, 170, 40));
        p.setPen(QPen(QColor(110, 80, 0), 1.5));
        p.drawEllipse(QRectF(3, 11, 16, 16));
        p.drawRect(QRectF(17, 17, 18, 4));
        p.drawRect(QRectF(29, 21, 3, 6));
        p.drawRect(QRectF(24, 21, 3, 4));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(8, 16, 6, 6));
        break;
    default:
        break;
    }
    return pm;
}

} // namespace

// Shared by all boxes and read at each refusal, so a change also affects a box that is already
// open.
int TZEPDialog::PasswordRetryStepMs = 500;
int TZEPDialog::PasswordRetryMaxMs = 5000;

// Both hooks start empty. Show then uses QFontDialog for the font and goes straight to running the
// box.
std::function<bool(QFont&, QWidget*)> TQtMessageBoxHandler::ChooseFont;
std::function<void(TZEPDialog*)> TQtMessageBoxHandler::BeforeShow;

// The null pixmap for an index out of range is what the constructor tests to put a blank picture
// in its place.
QPixmap TZEPDialog::DialogIcon(int index)
{
    if (index < 0 || index >= DialogIconCount)
        return QPixmap();
    return drawIcon(index);
}

// A null bitmap gives a box without an icon place, with the text area starting at x 10.
TZEPDialog::TZEPDialog(QWidget* parent, const QPixmap& bitmap, int helpContext)
    : QDialog(parentFor(parent))
    , m_helpContext(helpContext)
{
    ResetLayout(bitmap);
}

TZEPDialog::TZEPDialog(QWidget* parent, int iconIndex, int helpContext)
    : QDialog(parentFor(parent))
    , m_helpContext(helpContext)
{
    // An index outside the pictures gives an empty icon, but the box still has its icon place.
    QPixmap pm = DialogIcon(iconIndex);
    if (pm.isNull()) {
        pm = QPixmap(IconSize, IconSize);
        pm.fill(Qt::transparent);
    }
    ResetLayout(pm);
}

TZEPDialog::~TZEPDialog() = default;

// Creates the text area and the picture label and sets the starting size, so it has to run before
// anything is added. Both constructors call it once; another call would create a second pair of
// child widgets.
void TZEPDialog::ResetLayout(const QPixmap& bitmap)
{
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::Dialog);
    m_textArea = new QWidget(this);
    m_textArea->setObjectName(QStringLiteral("TextAreaPanel"));
    m_imagePlace = new QLabel(this);
    m_imagePlace->setObjectName(QStringLiteral("ImagePlace"));
    // The probe is only measured. The button height must be known before the first button exists,
    // because UpdateLayout reserves the button row from the first object on.
    QPushButton probe(QStringLiteral("&OK"));
    m_buttonHeight = std::max(25, probe.sizeHint().height());

    move(0, 0);
    m_textIndent = 0;
    m_pressedButton = -1;
    m_bitmap = bitmap;
    if (!bitmap.isNull()) {
        m_imagePlace->setPixmap(bitmap);
        m_imagePlace->setGeometry(4, 8, bitmap.width(), bitmap.height());
        m_imagePlace->show();
        m_iconWidth = bitmap.width();
        SetClientSize(bitmap.width() + 8, bitmap.height() + 38);
        // QRect::right() is one less than x plus width, hence the + 1: a 38-pixel picture at x 4
        // has its right at 41, and the text area starts at 50.
        m_textArea->setGeometry(m_imagePlace->geometry().right() + 1 + 8, 8, 0, 4);
    } else {
        m_imagePlace->hide();
        m_imagePlace->setGeometry(0, 0, 0, 0);
        m_iconWidth = 0;
        SetClientSize(150, 100);
        m_textArea->setGeometry(10, 8, 0, 4);
    }
}

// Moves the buttons vertically but keeps their x, so a caller that changes the width has to call
// ArrangeButtons afterwards.
void TZEPDialog::SetClientSize(int width, int height)
{
    setFixedSize(width, height);
    // The buttons are anchored to the bottom.
    for (QPushButton* b : m_buttons)
        b->move(b->x(), height - m_buttonHeight - 4);
}

// Stacks a control below the earlier ones and returns its index among all objects, from 0. A
// height of 0 means the control's present height, so callers size the control first. After objects
// 20 and 30 high, the next one goes to y = 24 + 34 = 58.
int TZEPDialog::AddObject(uint8_t kind, QWidget* control, bool centered, int height)
{
    m_objects.push_back({kind, control, centered, height ? height : control->height()});
    int top = 0;
    for (size_t i = 0; i + 1 < m_objects.size(); ++i)
        top += m_objects[i].Height + 4;
    // Here the text area takes ownership of a control made without a parent, such as the alignment
    // row. Qt hides a widget that gets a new parent, so show() has to follow.
    control->setParent(m_textArea);
    control->move(m_textIndent, top);
    control->show();
    FitWidth(control);
    UpdateLayout(false);
    return int(m_objects.size()) - 1;
}

// Widens the text area to hold the control, then the box around it; neither shrinks here. With a
// 38-pixel icon and a text area of 200 the box needs 38 + 200 + 18 = 256, which leaves 6 pixels to
// the right of the text area starting at 50.
void TZEPDialog::FitWidth(QWidget* control)
{
    const int iconWidth = m_iconWidth;
    const int right = control->x() + control->width();
    if (right > m_textArea->width())
        m_textArea->resize(right, m_textArea->height());
    if (width() < iconWidth + m_textArea->width() + 18) {
        SetClientSize(iconWidth + m_textArea->width() + 18, height());
        ArrangeButtons();
    }
}

// Fits the height to the lowest object or the password field. Without `force` the box can only
// grow; with it, the height is set to what is needed even if that is less, and the picture is
// centred again.
void TZEPDialog::UpdateLayout(bool force)
{
    int areaHeight = 4;
    for (const TDialogObject& o : m_objects)
        areaHeight = std::max(areaHeight, o.Control->y() + 4 + o.Height + 4);
    if (m_passwordEdit)
        areaHeight = std::max(areaHeight, m_passwordEdit->y() + m_passwordEdit->height() + 4);
    m_textArea->resize(m_textArea->width(), areaHeight);
    // One label 20 high at y 0 gives an area of 28, and with buttons of 25 the need is 28 + 8 + 4
    // + 25 + 4 = 69. A box with a 38-pixel icon is already 76 high, so it keeps its height and the
    // text is centred at (76 - 29 - 28) / 2 = 9.
    const int needed = areaHeight + 8 + 4 + m_buttonHeight + 4;
    const int aboveButtons = m_buttonHeight + 4;
    if (needed > height() || force) {
        m_textArea->move(m_textArea->x(), 8);
        SetClientSize(width(), needed);
        m_imagePlace->move(m_imagePlace->x(), (height() - aboveButtons - m_imagePlace->height()) / 2);
    } else {
        m_textArea->move(m_textArea->x(), (height() - aboveButtons - areaHeight) / 2);
    }
}

int TZEPDialog::AddTextLine(const QString& text, bool centered)
{
    auto* label = new QLabel(m_textArea);
    // Plain text makes a message that contains markup characters appear as written instead of
    // being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(text);
    const QFontMetrics fm(label->font());
    const int w = std::max(fm.horizontalAdvance(QLatin1Char(' ') + text + QLatin1Char(' ')), label->sizeHint().width());
    // A long line wraps at words rather than running off the screen.
    if (const int most = maxTextWidth(this, fm); w > most) {
        // Wrapping must be on before heightForWidth is asked, or the height would not cover the
        // wrapped lines.
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->resize(most, label->heightForWidth(most));
        return AddObject(dokLabel, label, centered, 0);
    }
    label->resize(w, label->sizeHint().height());
    return AddObject(dokLabel, label, centered, 0);
}

// The buttons share the text area as parent, so Qt treats them as one exclusive group: checking
// one unchecks the others.
int TZEPDialog::AddRadioButton(const QString& caption, bool checked, bool centered)
{
    auto* radio = new QRadioButton(QLatin1Char(' ') + caption, m_textArea);
    radio->setChecked(checked);
    const QFontMetrics fm(radio->font());
    // The 25 pixels leave room for the round mark beside the text; the size hint wins where the
    // style needs more.
    radio->resize(
        std::max(fm.horizontalAdvance(radio->text()) + 25, radio->sizeHint().width()), radio->sizeHint().height());
    return AddObject(dokRadioButton, radio, centered, 0);
}

int TZEPDialog::AddCheckBox(const QString& caption, bool checked, bool centered)
{
    auto* box = new QCheckBox(QLatin1Char(' ') + caption, m_textArea);
    box->setChecked(checked);
    box->resize(box->sizeHint());
    return AddObject(dokCheckBox, box, centered, 0);
}

QLineEdit* TZEPDialog::AddEdit(const QString& startText, bool centered)
{
    auto* edit = new QLineEdit(startText, m_textArea);
    // 150 is just a starting width: ArrangeButtons stretches an edit that is not centred to the
    // text area's right edge.
    edit->resize(150, edit->sizeHint().height());
    AddObject(dokEdit, edit, centered, 0);
    return edit;
}

// A negative maxLength means no limit, while 0 keeps the memo empty. The limit applies to the
// start text as well as to later typing and pasting.
QTextEdit* TZEPDialog::AddMemo(const QString& startText, const TFontRec& font, bool centered, int maxLength)
{
    auto* memo = new QTextEdit(m_textArea);
    memo->setAcceptRichText(false);
    memo->setFont(ToQFont(font));
    QPalette pal = memo->palette();
    // A QFont carries no colour, so the record's colour goes into the palette, and Show reads it
    // back from there for the answer.
    pal.setColor(QPalette::Text, ToQColor(font.Color));
    memo->setPalette(pal);
    memo->setPlainText(startText);
    memo->resize(200, 100);
    if (maxLength >= 0) {
        if (memo->toPlainText().size() > maxLength)
            memo->setPlainText(memo->toPlainText().left(maxLength));
        QObject::connect(memo, &QTextEdit::textChanged, memo, [memo, maxLength] {
            const QString text = memo->toPlainText();
            if (text.size() <= maxLength)
                return;
            // Text over the limit is cut at the end, not where it was typed. With a limit of 5 and
            // "abcde", typing x after "ab" gives "abxcde", which becomes "abxcd" with the cursor
            // still at 3. The position is saved first because setPlainText resets the cursor.
            QTextCursor c = memo->textCursor();
            const int pos = std::min(c.position(), maxLength);
            // Without the blocker, setPlainText would emit textChanged and enter this handler
            // again.
            const QSignalBlocker block(memo);
            memo->setPlainText(text.left(maxLength));
            c = memo->textCursor();
            c.setPosition(pos);
            memo->setTextCursor(c);
        });
    }
    AddObject(dokEdit, memo, centered, 0);
    return memo;
}

// A null control adds nothing and returns -1, which is no valid object index.
int TZEPDialog::AddControl(QWidget* control, bool centered)
{
    if (!control)
        return -1;
    return AddObject(dokControl, control, centered, 0);
}

// Keeps the plain caption beside the one with the accelerator, because the overload below
// recognises "Help" by the plain one.
int TZEPDialog::AddButton(const QString& caption, bool isDefault, bool isCancel, bool checksPassword)
{
    TBoxButton b;
    b.Caption = caption;
    b.ShownCaption = ButtonCaptionWithAccelerator(caption);
    b.IsDefault = isDefault;
    b.IsCancel = isCancel;
    b.ChecksPassword = checksPassword;
    return AddButton(b);
}

// Button numbers start at 1, and number n uses entry n - 1 of m_buttons, m_checksPassword and
// m_actions. The three vectors therefore have to grow together, and the returned number is what
// SetButtonAction, ClickButton and PressedButton work with.
int TZEPDialog::AddButton(const TBoxButton& def)
{
    const int n = int(m_buttons.size()) + 1;
    auto* button = new QPushButton(def.ShownCaption, this);
    button->setObjectName(QStringLiteral("FButtons") + QString::number(n));
    button->setProperty("tag", n);
    const QString shown = button->text();
    // The widest of three measures wins: a 12-character caption asks for 84 pixels, more than the
    // minimum of 75, unless the size hint is larger still.
    button->resize(std::max({MinButtonWidth, 7 * int(shown.size()), button->sizeHint().width()}), m_buttonHeight);
    button->move(0, height() - m_buttonHeight - 4);
    button->setDefault(def.IsDefault);
    button->setAutoDefault(def.IsDefault);
    if (def.IsCancel)
        m_cancelButton = n;
    m_buttons.push_back(button);
    m_checksPassword.push_back(def.ChecksPassword);
    m_actions.emplace_back();
    // Having an action, the Help button opens the topic and leaves the box open.
    if (def.Caption == QLatin1String("Help"))
        m_actions.back() = [this] { ShowHelpTopic(m_helpContext); };
    connect(button, &QPushButton::clicked, this, [this, n] { ButtonClicked(n); });
    button->show();

    // The row needs a gap on both ends and between buttons: two of 75 take 6 + 81 + 81 = 168. A
    // box of 150 without an icon is widened to 168, and its text area becomes 168 - 18 = 150.
    int row = ButtonGap;
    for (QPushButton* b : m_buttons)
        row += b->width() + ButtonGap;
    if (width() < row) {
        const int iconWidth = m_iconWidth;
        SetClientSize(row, height());
        m_textArea->resize(width() - iconWidth - 18, m_textArea->height());
    }
    ArrangeButtons();
    return n;
}

// A button with an action no longer closes the box or checks the password; an empty function gives
// it that behaviour back. Numbers out of range are ignored.
void TZEPDialog::SetButtonAction(int button, std::function<void()> action)
{
    if (button >= 1 && button <= int(m_actions.size()))
        m_actions[size_t(button - 1)] = std::move(action);
}

// Centres the button row and then fits the objects to the text area, so it has to run again after
// a change of width. Two buttons of 75 in a box of 300 start at (300 - 150 - 6) / 2 = 72 and at 72
// + 81 = 153.
void TZEPDialog::ArrangeButtons()
{
    int sum = 0;
    for (QPushButton* b : m_buttons)
        sum += b->width();
    int left = (width() - sum - (int(m_buttons.size()) - 1) * ButtonGap) / 2;
    for (QPushButton* b : m_buttons) {
        b->move(left, height() - m_buttonHeight - 4);
        left += b->width() + ButtonGap;
    }
    // Centred objects are centred inside the text area, so they never reach past it.
    for (const TDialogObject& o : m_objects) {
        // An object that is not centred is stretched to the right edge of the text area, and one
        // that is already wider keeps its width.
        if (o.Centered)
            o.Control->move(std::max(0, (m_textArea->width() - o.Control->width()) / 2), o.Control->y());
        else
            o.Control->resize(std::max(o.Control->width(), m_textArea->width() - o.Control->x()), o.Control->height());
    }
    if (m_passwordEdit)
        m_passwordEdit->resize(m_textArea->width(), m_passwordEdit->height());
}

// Counts radio buttons alone, so the result differs from the index AddRadioButton returned: with a
// label, a radio button and a checked radio button it is 1, not 2. The alignment row is a single
// control object, so its buttons do not count. -1 means none is checked.
int TZEPDialog::GetCheckedRadioIndex() const
{
    int index = 0;
    for (const TDialogObject& o : m_objects) {
        if (o.Kind != dokRadioButton)
            continue;
        if (static_cast<QRadioButton*>(o.Control)->isChecked())
            return index;
        ++index;
    }
    return -1;
}

// The numbers count check boxes alone, in the order they were added; other objects in between do
// not shift them.
std::vector<int> TZEPDialog::GetCheckedBoxes() const
{
    std::vector<int> checked;
    int index = 0;
    for (const TDialogObject& o : m_objects) {
        if (o.Kind != dokCheckBox)
            continue;
        if (static_cast<QCheckBox*>(o.Control)->isChecked())
            checked.push_back(index);
        ++index;
    }
    return checked;
}

// Puts the field under the last object present, so call it after all objects are added: AddObject
// would not move it down. With the last object at y 24 and 20 high, it goes to 24 + 20 + 2 = 46.
void TZEPDialog::SetPassword(const TPasswordVerifier& verifier)
{
    m_verifier = verifier;
    m_passwordEdit = new QLineEdit(m_textArea);
    m_passwordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->installEventFilter(this);
    const int top = m_objects.empty() ? 0 : m_objects.back().Control->y() + m_objects.back().Height + 2;
    m_passwordEdit->setGeometry(0, top, m_textArea->width(), m_passwordEdit->sizeHint().height());
    m_passwordEdit->show();
    UpdateLayout(false);
}

// Uses click(), so a press from code takes the same path as one by mouse. A disabled button does
// nothing, which holds for the checking buttons during the wait after a refusal.
void TZEPDialog::ClickButton(int button)
{
    if (button >= 1 && button <= int(m_buttons.size()) && m_buttons[size_t(button - 1)]->isEnabled())
        m_buttons[size_t(button - 1)]->click();
}

void TZEPDialog::ButtonClicked(int n)
{
    const size_t i = size_t(n - 1);
    // The action is tested first, so a button that has one does not reach the password check even
    // if it is marked for it.
    if (m_actions[i]) {
        m_actions[i]();
        return;
    }
    if (m_checksPassword[i]) {
        CheckPassword(n);
        return;
    }
    m_pressedButton = n;
    done(QDialog::Accepted);
}

// Closes the box with button n when the verifier accepts the text, or when there is no password
// field. A field with an empty verifier refuses every text.
void TZEPDialog::CheckPassword(int n)
{
    if (m_passwordEdit && !(m_verifier && m_verifier(m_passwordEdit->text()))) {
        ++m_refused;
        Beep();
        QPalette pal = m_passwordEdit->palette();
        pal.setColor(QPalette::Base, Qt::red);
        m_passwordEdit->setPalette(pal);
        m_passwordEdit->clear();
        // Each refusal makes the next try wait a little longer.
        const int wait = std::min(m_refused * PasswordRetryStepMs, PasswordRetryMaxMs);
        m_lastWait = wait;
        // Only the field and the checking buttons are blocked, so the user can still cancel during
        // the wait.
        m_passwordEdit->setEnabled(false);
        for (size_t i = 0; i < m_buttons.size(); ++i)
            if (m_checksPassword[i])
                m_buttons[i]->setEnabled(false);
        // The dialog is the timer's context object, so the callback is dropped if the box is
        // destroyed before the wait ends.
        QTimer::singleShot(wait, this, [this] {
            m_passwordEdit->setEnabled(true);
            for (size_t i = 0; i < m_buttons.size(); ++i)
                if (m_checksPassword[i])
                    m_buttons[i]->setEnabled(true);
            m_passwordEdit->setFocus();
        });
        return;
    }
    m_pressedButton = n;
    done(QDialog::Accepted);
}

bool TZEPDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The first key after a refusal removes the red. The event is then passed on, so the key still
    // reaches the field.
    if (watched == m_passwordEdit && event->type() == QEvent::KeyPress)
        m_passwordEdit->setPalette(QPalette()); // back to the window colour
    return QDialog::eventFilter(watched, event);
}

// Runs on show because the box changes size with each added object, and centring needs the final
// size.
void TZEPDialog::PositionOnShow()
{
    move(CentredOnMainForm(size()));
    RaiseWindow(this);
    activateWindow();
    if (m_passwordEdit && m_passwordEdit->isVisible() && m_passwordEdit->isEnabled())
        m_passwordEdit->setFocus();
}

void TZEPDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PositionOnShow();
}

void TZEPDialog::closeEvent(QCloseEvent* event)
{
    // Whatever closed the dialog, only the pressed button tells the answer.
    event->accept();
    done(IDCANCEL);
}

void TZEPDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject the box on Escape by itself, so the key is caught before the base class
    // sees it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape presses the cancel button; without one it does nothing.
        if (m_cancelButton > 0)
            ClickButton(m_cancelButton);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Unlike the base version, wraps at a fixed width of 300 instead of measuring the text, and keeps
// at least 45 pixels of height for short ones.
int TZEPGridDialog::AddTextLine(const QString& text, bool centered)
{
    auto* label = new QLabel(TextAreaPanel());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(text);
    label->resize(300, std::max(45, label->heightForWidth(300)));
    return AddObject(dokLabel, label, centered, 0);
}

// A value without a case counts as left, as does a Qt alignment with neither the right nor the
// centre flag in FromQtAlignment.
Qt::Alignment ToQtAlignment(int alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

int FromQtAlignment(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return taRightJustify;
    if (alignment & Qt::AlignHCenter)
        return taCenter;
    return taLeftJustify;
}

namespace {

// The default text option applies to the whole document, not just the paragraph at the cursor. The
// property keeps the program's own value, which Show returns in the answer.
void setMemoAlignment(QTextEdit* memo, int alignment)
{
    QTextOption option = memo->document()->defaultTextOption();
    option.setAlignment(ToQtAlignment(alignment));
    memo->document()->setDefaultTextOption(option);
    memo->setProperty("alignment", alignment);
}

// Returns a row without a parent, sized here because AddObject takes its height from the widget.
// With a null memo the buttons appear but change nothing.
QWidget* alignmentRow(const std::vector<TAlignmentChoice>& choices, QTextEdit* memo)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const TAlignmentChoice& choice : choices) {
        auto* radio = new QRadioButton(QLatin1Char(' ') + choice.Caption, row);
        radio->setObjectName(choice.Caption);
        radio->setProperty("tag", choice.Alignment);
        // Checked before the signal is connected, so building the row does not touch the memo;
        // Show has already set its alignment.
        radio->setChecked(choice.Checked);
        if (memo)
            QObject::connect(radio, &QRadioButton::toggled, memo, [memo, tag = choice.Alignment](bool on) {
                // A change of choice fires toggled twice, for the button going off and the one
                // going on; only the second may set the alignment.
                if (on)
                    setMemoAlignment(memo, tag);
            });
        layout->addWidget(radio);
    }
    layout->addStretch(1);
    row->resize(row->sizeHint());
    return row;
}

} // namespace

TMessageBoxAnswer TQtMessageBoxHandler::Show(const TMessageBoxRequest& r)
{
    const TMessageBoxContent content = MessageBoxContent(r);
    // An owner that is null or not a widget becomes null here, and the dialog then picks its own
    // through DialogOwner.
    QWidget* owner = qobject_cast<QWidget*>(r.Owner);
    std::unique_ptr<TZEPDialog> dlg;
    if (r.Kind == TBoxKind::DefMessageBoxWithGrid)
        dlg = content.WithIcon ? std::make_unique<TZEPGridDialog>(owner, content.IconIndex, r.HelpContext)
                               : std::make_unique<TZEPGridDialog>(owner, QPixmap(), r.HelpContext);
    else
        dlg = content.WithIcon ? std::make_unique<TZEPDialog>(owner, content.IconIndex, r.HelpContext)
                               : std::make_unique<TZEPDialog>(owner, QPixmap(), r.HelpContext);
    dlg->setWindowTitle(content.Title);

    // Set by the Memo item and used by the alignment row and the font button, so the Memo item has
    // to come before the alignment choice.
    QTextEdit* memo = nullptr;
    for (const TBoxItem& item : content.Items) {
        switch (item.Kind) {
        case TBoxItemKind::TextLine:
        case TBoxItemKind::WrappedText:
            dlg->AddTextLine(item.Text, false);
            break;
        case TBoxItemKind::Grid:
            // The request's callback builds the grid inside the text area; a result that is not a
            // widget adds nothing to the box.
            if (auto* grid = qobject_cast<QWidget*>(r.Grid(dlg->TextAreaPanel())))
                dlg->AddControl(grid, false);
            break;
        case TBoxItemKind::Memo:
            memo = dlg->AddMemo(item.Text, r.Font, false, r.MaxLength);
            setMemoAlignment(memo, r.Alignment);
            break;
        case TBoxItemKind::AlignmentChoice:
            dlg->AddControl(alignmentRow(content.AlignmentChoices, memo), false);
            dlg->UpdateLayout(true);
            break;
        }
    }
    // The action is stored in the dialog it points to, so the raw pointer does not outlive its
    // target.
    TZEPDialog* d = dlg.get();
    for (const TBoxButton& button : content.Buttons) {
        const int n = dlg->AddButton(button);
        if (button.ChoosesFont && memo)
            dlg->SetButtonAction(n, [memo, d] {
                QFont font = memo->font();
                bool chosen = false;
                if (ChooseFont) {
                    chosen = ChooseFont(font, d);
                } else {
                    bool ok = false;
                    font = QFontDialog::getFont(&ok, memo->font(), d);
                    chosen = ok;
                }
                if (chosen)
                    memo->setFont(font);
            });
    }
    // Comes after all the items because the field is placed below the last of them.
    if (content.WithPassword)
        dlg->SetPassword(r.Verifier);

    if (BeforeShow)
        BeforeShow(dlg.get());
    dlg->exec();

    TMessageBoxAnswer a;
    // A box closed without a recorded press, for instance from the title bar, answers -1.
    a.PressedButton = dlg->PressedButton() > 0 ? dlg->PressedButton() : -1;
    // The edited text, font and alignment are returned for the first button alone; any other
    // answer leaves those fields as TMessageBoxAnswer initialises them.
    if (memo && a.PressedButton == 1) {
        a.ResultText = memo->toPlainText();
        a.Font = FromQFont(memo->font(), memo->palette().color(QPalette::Text));
        a.Alignment = memo->property("alignment").toInt();
    }
    return a;
}

} // namespace kivo
