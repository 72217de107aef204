/*
 * Builds the automatic-mode window and passes its button clicks to a controller that the window
 * owns. The controller is given the main window to work on and this window as the view it reports
 * to through SetCaption, SetVersionText, SetStatus and Minimise. Create makes the window, shows it
 * minimised and minimises the rest of the application with it. The two labels that the view
 * methods write to exist only after the constructor has made them, and the controller is destroyed
 * before they are.
 */
#include "app/widgets/AutoModeClass.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace kivo {

TAutoModeClass::TAutoModeClass(IAutoModeMainWindow& main, const QString& logFile, QWidget* parent)
    : QWidget(parent)
    , m_log(logFile)
{
    // The view passed here is only half built: m_version and m_status are still null, so the
    // controller must not set texts from its own constructor. m_log is declared before
    // m_controller and therefore outlives it.
    m_controller = std::make_unique<TAutoModeController>(main, *this, m_log);
    setObjectName(QStringLiteral("AutoModeClass"));

    m_version = new QLabel(QStringLiteral("Program version: x.xx.xxx.xxx"), this);
    m_version->setObjectName(QStringLiteral("LVersion"));
    auto* running = new QLabel(QStringLiteral("Application is running in automatic mode."), this);
    running->setObjectName(QStringLiteral("cxLabel1"));
    QFont bold = running->font();
    bold.setBold(true);
    running->setFont(bold);
    auto* hint = new QLabel(
        QStringLiteral("Please close the application first and run it in normal mode to evaluate test runs!"), this);
    hint->setObjectName(QStringLiteral("cxLabel2"));
    hint->setWordWrap(true);

    auto button = [this](const char* name, const QString& text, void (TAutoModeController::*action)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, action] { (m_controller.get()->*action)(); });
        return b;
    };
    QPushButton* proceed = button("BContinue", QStringLiteral("Continue"), &TAutoModeController::Continue);
    QPushButton* close = button("BClose", QStringLiteral("Close Application"), &TAutoModeController::CloseApplication);
    QPushButton* help = button("BHelp", QStringLiteral("Help"), &TAutoModeController::ShowHelp);
    auto* showLog = new QPushButton(QStringLiteral("Show Log"), this);
    showLog->setObjectName(QStringLiteral("BLog"));
    connect(showLog, &QPushButton::clicked, this, [this] { m_controller->ShowLog(); });

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("AutoModeStatus"));
    status->setSizeGripEnabled(false);
    m_status = new QLabel(status);
    m_status->setObjectName(QStringLiteral("AutoModeStatusText"));
    status->addWidget(m_status, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {proceed, close, help, showLog})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_version);
    layout->addWidget(running);
    layout->addWidget(hint);
    layout->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(status);
    setTabOrder(proceed, close);
    setTabOrder(close, help);
    setTabOrder(help, showLog);
    proceed->setDefault(true);
    proceed->setFocus();
}

std::unique_ptr<TAutoModeClass> TAutoModeClass::Create(IAutoModeMainWindow& main)
{
    auto window = std::make_unique<TAutoModeClass>(main);
    // Setting the state before show() keeps the window from appearing at normal size first.
    // Minimise() then also takes down the other visible top-level windows.
    window->setWindowState(Qt::WindowMinimized);
    window->show();
    window->Minimise();
    return window;
}

TAutoModeClass::~TAutoModeClass()
{
    // The child widgets are deleted later, by the QWidget destructor, so a status text sent while
    // the controller stops still finds its label.
    m_controller.reset();
}

void TAutoModeClass::SetVersionText(const QString& text)
{
    m_version->setText(text);
}

void TAutoModeClass::SetStatus(const QString& text, bool connected)
{
    m_status->setText(text);
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, connected ? QColor(0, 128, 0) : QColor(Qt::red));
    m_status->setPalette(palette);
}

void TAutoModeClass::Minimise()
{
    showMinimized();
    // showMinimized() would also show a hidden window, so windows that are not visible are left
    // out.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->showMinimized();
}

void TAutoModeClass::RestoreWindow()
{
    showNormal();
    raise();
    activateWindow();
}

} // namespace kivo
