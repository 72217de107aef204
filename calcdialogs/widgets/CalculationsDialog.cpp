/*
 * Draws the calculations dialog and passes the user's actions to its controller, which sets pages,
 * captions and the Apply button. The constructor builds one tab with a group box for each entry of
 * CalculationPages, so tab indexes, m_sheets and m_groups agree. m_settingPage marks page changes
 * made by code, and the tab handler reports only the others. Mouse moves over the tab bar and the
 * group boxes reach eventFilter, which shows or hides a timed hint. The Close button and the
 * window's close event both end in FinishClose.
 */
#include "calcdialogs/widgets/CalculationsDialog.h"

#include "core/ProgramServices.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/HintWindows.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOption>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kivo {

namespace {

// The hint disappears after twice the hint pause.
constexpr int TabHintMilliseconds = 2 * 2500;

// Tabs on the left with level captions, one row each: rotated captions fit no more than two tabs into the
// dialog's height, level ones fit them all and stay readable.
class TSideTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        // A tab on the west side is measured tall and narrow. Turned, 24 by 110 becomes 110 wide,
        // and the height is one text line plus 6, so 16 gives 22.
        QSize size = QTabBar::tabSizeHint(index);
        size.transpose();
        size.setHeight(fontMetrics().height() + 6);
        return size;
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    // Tabs one above the other: up and down walk them as left and right do.
    void keyPressEvent(QKeyEvent* event) override
    {
        // QTabBar moves only on left and right, so the key goes in as a changed copy. The accepted
        // flag is copied back; otherwise an unused key wouldn't be passed on to the parent.
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            QKeyEvent turned(event->type(), event->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                event->modifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()));
            QTabBar::keyPressEvent(&turned);
            event->setAccepted(turned.isAccepted());
            return;
        }
        QTabBar::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
            // The style draws a west tab's label turned; turned back around the tab's centre it reads level.
            const QPoint centre = option.rect.center();
            // A tab 110 by 22 gets a rectangle 22 by 110 around the same centre. Turning the
            // painter by 90 degrees there cancels the style's own turn and makes the label cover
            // the 110 by 22 area again.
            QSize turned = option.rect.size();
            turned.transpose();
            option.rect = QRect(QPoint(), turned);
            option.rect.moveCenter(centre);
            // Saved for each tab, or the next shape would be drawn turned as well.
            painter.save();
            painter.translate(centre);
            painter.rotate(90);
            painter.translate(-centre);
            painter.drawControl(QStyle::CE_TabBarTabLabel, option);
            painter.restore();
        }
    }
};

class TSideTabWidget : public QTabWidget {
public:
    explicit TSideTabWidget(QWidget* parent)
        : QTabWidget(parent)
    {
        // Qt wants a custom tab bar in place before the first page is added, which doing it in the
        // constructor ensures.
        setTabBar(new TSideTabBar(this));
        setTabPosition(QTabWidget::West);
    }
};

// The controller's captions are plain words; each button answers to Alt and its first letter.
QString CalcDialogButtonText(const QString& caption)
{
    return caption.contains(QLatin1Char('&')) || caption.isEmpty() ? caption : QLatin1Char('&') + caption;
}

} // namespace

TCalculationsDialog::TCalculationsDialog(TCalculationController& controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("Calculations"));
    setWindowTitle(QStringLiteral("Define Calculations..."));
    setModal(false);
    resize(794, 372);

    m_pages = new TSideTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PCCalculations"));
    m_pages->setUsesScrollButtons(true);
    // Mouse tracking delivers moves without a pressed button; the hints depend on them.
    m_pages->tabBar()->setMouseTracking(true);
    m_pages->tabBar()->installEventFilter(this);
    for (int i = 0; i < CalculationPageCount; ++i) {
        const TCalculationPageDef& def = CalculationPages[size_t(i)];
        auto* sheet = new QWidget;
        sheet->setObjectName(QString::fromUtf8(def.SheetName));
        auto* group = new QGroupBox(QLatin1Char(' ') + QString::fromUtf8(def.Caption) + QLatin1Char(' '), sheet);
        group->setObjectName(QStringLiteral("GB") + QString::fromUtf8(def.SheetName).mid(1));
        group->setMouseTracking(true);
        group->installEventFilter(this);
        auto* placeholder = new QLabel(group);
        placeholder->setObjectName(QStringLiteral("LPlaceholder") + QString::number(i));
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->addWidget(placeholder);
        groupLayout->addStretch();
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->addWidget(group);
        m_pages->addTab(sheet, QString::fromUtf8(def.Caption));
        m_sheets[size_t(i)] = sheet;
        m_groups[size_t(i)] = group;
    }
    // Hiding keeps the tab's index, so the other pages keep their numbers.
    m_pages->setTabVisible(DifferentiationPageIndex, false);

    m_apply = new QPushButton(QStringLiteral("&Apply"), this);
    m_apply->setObjectName(QStringLiteral("BApply"));
    m_apply->setEnabled(false);
    m_apply->setToolTip(QStringLiteral("Apply the changes"));
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("BHelp"));
    m_cancel = new QPushButton(QStringLiteral("&Close"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    // Buttons in a QDialog are auto-default at first, so a focused Help or Close would take Enter
    // away from Apply.
    m_apply->setAutoDefault(false);
    m_help->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    // Enter applies the page from any of its fields.
    m_apply->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_help);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    // Narrow margins leave the tabs the height of the dialog.
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    setTabOrder(m_pages, m_apply);
    setTabOrder(m_apply, m_help);
    setTabOrder(m_help, m_cancel);

    connect(m_apply, &QPushButton::clicked, this, [this] { m_controller.ApplyClick(); });
    connect(m_help, &QPushButton::clicked, this, [this] { ShowHelpTopic(m_helpContext); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { FinishClose(); });
    // Connected after the tabs are added, so the change to the first page while building doesn't
    // reach the controller.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_settingPage)
            m_controller.PageChanging(index);
    });

    m_hint = new TMyHintWindow(this);
    m_hint->hide();
    RestoreBounds(this, QStringLiteral("Calculations"));
}

TCalculationsDialog::~TCalculationsDialog()
{
    HideTabHint();
}

void TCalculationsDialog::ShowForm()
{
    show();
    // Showing alone doesn't bring an open dialog forward, and this one isn't modal, so it can lie
    // behind other windows.
    raise();
    activateWindow();
}

void TCalculationsDialog::FinishClose()
{
    // The test lets FormClosed run once for each showing, whichever way the dialog is closed, and
    // only after the form is hidden.
    if (!isVisible())
        return;
    HideTabHint();
    hide();
    m_controller.FormClosed();
}

void TCalculationsDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    FinishClose();
}

void TCalculationsDialog::SetCaptions(
    const QString& form, const QString& apply, const QString& applyHint, const QString& cancel)
{
    setWindowTitle(form);
    m_apply->setText(CalcDialogButtonText(apply));
    m_apply->setToolTip(applyHint);
    m_cancel->setText(CalcDialogButtonText(cancel));
}

void TCalculationsDialog::SetApplyEnabled(bool enabled)
{
    m_apply->setEnabled(enabled);
}

void TCalculationsDialog::SetTabsVisible(bool visible)
{
    m_pages->tabBar()->setVisible(visible);
}

void TCalculationsDialog::SetActivePage(int index)
{
    // setCurrentIndex emits currentChanged before it returns; the flag keeps the controller from
    // getting its own change back as the user's.
    m_settingPage = true;
    m_pages->setCurrentIndex(index);
    m_settingPage = false;
}

void TCalculationsDialog::SetSheetEnabled(int index, bool enabled)
{
    // The tab bar leaves a tab that is disabled for another one; the controller's page stays the shown one (the
    // command states disable every page before enabling the allowed ones, on every input change).
    const int current = m_pages->currentIndex();
    // The former value is put back at the end rather than false, so a call made while the flag is
    // already set doesn't end it early.
    const bool setting = std::exchange(m_settingPage, true);
    m_pages->setTabEnabled(index, enabled);
    // If page 2 is shown and gets disabled, the bar may go to 3; this returns it to 2, disabled as
    // it is.
    if (m_pages->currentIndex() != current)
        m_pages->setCurrentIndex(current);
    m_settingPage = setting;
}

bool TCalculationsDialog::IsSheetEnabled(int index) const
{
    return m_pages->isTabEnabled(index);
}

void TCalculationsDialog::SetTabVisible(int index, bool visible)
{
    if (index == DifferentiationPageIndex)
        visible = false; // never a tab of its own
    m_pages->setTabVisible(index, visible);
}

bool TCalculationsDialog::IsTabVisible(int index) const
{
    return m_pages->isTabVisible(index);
}

void TCalculationsDialog::SetSheetCaption(int index, const QString& caption, const QString& groupCaption)
{
    m_pages->setTabText(index, caption);
    m_groups[size_t(index)]->setTitle(groupCaption);
}

void TCalculationsDialog::ShowTabHint(int index)
{
    if (!m_hintTimer) {
        // Made at the first hint and owned by the hint window. Single shot: after 2 * 2500 = 5000
        // ms it hides the hint once.
        m_hintTimer = new QTimer(m_hint);
        m_hintTimer->setObjectName(QStringLiteral("TabHintTimer"));
        m_hintTimer->setSingleShot(true);
        m_hintTimer->setInterval(TabHintMilliseconds);
        connect(m_hintTimer, &QTimer::timeout, this, [this] { HideTabHint(); });
    }
    // Further moves over the same tab neither redraw the hint nor restart the timer. HideTabHint
    // sets the index to -1, so the same tab can show its hint again later.
    if (index == m_hintIndex)
        return;
    m_hintTimer->start();
    m_hintIndex = index;
    const QRect tab = m_pages->tabBar()->tabRect(index);
    const QPoint at = m_pages->tabBar()->mapTo(this, QPoint(tab.right(), tab.top()));
    m_hint->ShowText(TabHintText(index, m_pages->tabText(index)), true);
    m_hint->MoveTo(at.x(), at.y());
    m_hint->ShowHint();
}

void TCalculationsDialog::HideTabHint()
{
    m_hint->HideHint();
    // No timer exists until the first hint, yet mouse moves and closing can come here earlier.
    if (m_hintTimer)
        m_hintTimer->stop();
    m_hintIndex = -1;
}

bool TCalculationsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == m_pages->tabBar()) {
            // tabAt gives -1 where no tab lies, which hides the hint just as a move over a group
            // box does.
            const int index = m_pages->tabBar()->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index >= 0 && m_pages->isTabVisible(index))
                ShowTabHint(index);
            else
                HideTabHint();
        } else {
            HideTabHint();
        }
    }
    // The event goes on to the base class, so the tab bar still handles its own mouse moves.
    return QDialog::eventFilter(watched, event);
}

} // namespace kivo
