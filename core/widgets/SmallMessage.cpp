#include "core/widgets/SmallMessage.h"

#include "core/widgets/WidgetServices.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace kivo {

namespace {

constexpr int BoxWidth = 294;
constexpr int WaitBoxHeight = 73;
constexpr int ProgressBoxHeight = 112;
constexpr int AbortBoxHeight = 138;

void showDefaultCursor()
{
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::ArrowCursor);
}

} // namespace

TFMessageWindow::TFMessageWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("Place Title Here"));
    m_message = new QLabel(QStringLiteral("Place Text here"), this);
    m_message->setObjectName(QStringLiteral("LMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setGeometry(0, 0, BoxWidth, 49);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setGeometry(7, 55, 279, std::max(18, m_bar->sizeHint().height()));
    m_cancel = new QPushButton(QStringLiteral("Abort"), this);
    m_cancel->setObjectName(QStringLiteral("BCancel"));
    m_cancel->setToolTip(QStringLiteral("Abort current process"));
    m_cancel->setGeometry((BoxWidth - 80) / 2, m_bar->geometry().bottom() + 1 + 8, 80, 25);
    m_cancel->installEventFilter(this);
    connect(m_cancel, &QPushButton::clicked, this, &TFMessageWindow::BCancelClick);
    m_bar->hide();
    m_cancel->hide();
    setFixedSize(BoxWidth, WaitBoxHeight);
}

void TFMessageWindow::BCancelClick()
{
    if (!m_cancel->isVisible())
        return;
    m_message->setText(QStringLiteral("Abort process... please wait!"));
    m_message->repaint();
    m_aborted = true;
    m_cursorSaved = false; // the operation's hourglass is gone for good
    showDefaultCursor();
    QCoreApplication::processEvents();
}

bool TFMessageWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Over the button the hourglass would hide it: the default cursor shows while the mouse is there.
    if (watched == m_cancel && QApplication::overrideCursor()) {
        if (event->type() == QEvent::Enter) {
            m_savedCursor = QApplication::overrideCursor()->shape();
            m_cursorSaved = true;
            QApplication::changeOverrideCursor(Qt::ArrowCursor);
        } else if (event->type() == QEvent::Leave && m_cursorSaved) {
            QApplication::changeOverrideCursor(m_savedCursor);
            m_cursorSaved = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFMessageWindow::PlaceBox()
{
    QPoint p = CentredOnMainForm(size());
    if (m_topPosition >= 0)
        p.setY(m_topPosition);
    move(p);
    if (isActiveWindow())
        RaiseWindow(this);
}

void TFMessageWindow::SetTopPosition(int32_t top)
{
    if (top < 0)
        top = -1;
    if (top == m_topPosition)
        return;
    m_topPosition = top;
    PlaceBox();
    QCoreApplication::processEvents();
}

void TFMessageWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceBox();
}

TFProgressMessageWindow::TFProgressMessageWindow(QWidget* owner, bool withAbort)
    : TFMessageWindow(owner)
{
    m_bar->show();
    m_cancel->setVisible(withAbort);
    setFixedSize(BoxWidth, withAbort ? AbortBoxHeight : ProgressBoxHeight);
}

void TFProgressMessageWindow::SetBarPosition(int percent)
{
    // A repaint and an event pass cost more than a fast loop's step: the box follows at most every interval (the
    // first move at once), which still sees an Abort click in time.
    if (m_lastRepaint.isValid() && m_lastRepaint.elapsed() < m_repaintInterval)
        return;
    m_lastRepaint.start();
    m_bar->setValue(std::clamp(percent, 0, 100));
    PlaceBox();
    repaint();
    // The caller's loop sees the Abort click only through this.
    QCoreApplication::processEvents();
}

namespace {

class TQtProgressView : public IProgressBoxView {
public:
    explicit TQtProgressView(TFMessageWindow* box)
        : m_box(box)
    { }
    ~TQtProgressView() override
    {
        if (m_box) {
            m_box->close();
            delete m_box.data();
        }
    }
    void SetBarPosition(int percent) override
    {
        if (auto* p = qobject_cast<TFProgressMessageWindow*>(m_box.data()))
            p->SetBarPosition(percent);
    }
    void SetTopPosition(int32_t top) override
    {
        if (m_box)
            m_box->SetTopPosition(top);
    }
    bool Aborted() const override { return m_box && m_box->Aborted(); }
    void SetText(const QString& text) override
    {
        if (m_box)
            m_box->LMessage()->setText(text);
    }

private:
    QPointer<TFMessageWindow> m_box;
};

} // namespace

TQtProgressBoxHandler::~TQtProgressBoxHandler()
{
    SetWaitCursor(false);
}

std::unique_ptr<IProgressBoxView> TQtProgressBoxHandler::ShowBox(const TProgressBoxRequest& r)
{
    QWidget* owner = MainForm();
    TFMessageWindow* box = r.WithBar ? new TFProgressMessageWindow(owner, r.WithAbort) : new TFMessageWindow(owner);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowTitle(r.Title);
    box->LMessage()->setText(r.Text);
    box->show();
    QCoreApplication::processEvents();
    return std::make_unique<TQtProgressView>(box);
}

void TQtProgressBoxHandler::SetWaitCursor(bool on)
{
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_cursorPushes;
        return;
    }
    for (; m_cursorPushes > 0; --m_cursorPushes)
        QApplication::restoreOverrideCursor();
}

} // namespace kivo
