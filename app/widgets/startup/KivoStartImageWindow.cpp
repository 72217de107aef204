/*
 * Builds the picture window that fades in at start-up and keeps one shared instance of it. The
 * constructor prepares hidden labels that carry text, font, colour and place. ShowSplash paints
 * the chosen ones into the rendered picture, sizes and centres the window and starts the timer
 * that drives FadeStep. The free functions reach the window through one QPointer, which turns null
 * when the window is deleted, so a later show builds a new one.
 */
#include "app/widgets/startup/KivoStartImageWindow.h"

#include "app/widgets/startup/StartPictures.h"
#include "core/widgets/WidgetServices.h"

#include <QLabel>
#include <QPointer>

namespace kivo {

namespace {

const QString kSplashPicture = QStringLiteral(":/app/KivoSplash.svg");

QPointer<TKivoStartImageWindow>& startImageForm()
{
    static QPointer<TKivoStartImageWindow> form;
    return form;
}

QLabel* hiddenLabel(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->hide();
    return label;
}

} // namespace

// Raised once, not kept on top: the login and the boxes of the start come up over it.
TKivoStartImageWindow::TKivoStartImageWindow(const TProgramVersion& version, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_texts(MakeStartImageTexts(version))
{
    setObjectName(QStringLiteral("KivoStartImageForm"));
    // Closing only schedules the deletion: the shared QPointer turns null when the event loop has
    // carried it out, not when close() returns.
    setAttribute(Qt::WA_DeleteOnClose);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("ICxSplash"));
    m_version = hiddenLabel(this, "LVersion", QStringLiteral("Version: ---"), QRect(30, 232, 420, 22));
    m_preliminary = hiddenLabel(this, "LPreliminary", QString::fromLatin1(PreliminaryText), QRect(30, 258, 200, 22));
    QFont bold = m_preliminary->font();
    bold.setBold(true);
    m_preliminary->setFont(bold);
    m_debug = hiddenLabel(this, "LDebug", QString(), QRect(250, 258, 200, 22));
    m_version->setText(m_texts.Version);
    m_fadeTimer.setInterval(StartFadeIntervalMs);
    connect(&m_fadeTimer, &QTimer::timeout, this, &TKivoStartImageWindow::FadeStep);
}

TKivoStartImageWindow::~TKivoStartImageWindow() = default;

void TKivoStartImageWindow::ShowSplash()
{
    m_picture->hide();
    QPixmap picture = RenderStartPicture(kSplashPicture, this);
    std::vector<const QLabel*> texts {m_version};
    if (m_texts.Preliminary)
        texts.push_back(m_preliminary);
    DrawLabelTexts(picture, texts);
    m_picture->setPixmap(picture);
    // The pixmap counts device pixels, the widget logical ones: 900 x 600 at a ratio of 1.5 gives
    // a label of 600 x 400.
    m_picture->resize(picture.deviceIndependentSize().toSize());
    setFixedSize(m_picture->size());
    // Centring works from the window's size, so it has to follow setFixedSize.
    move(CentredOnMainForm(size()));
    m_picture->show();
    m_fade = StartWindowFade();
    // The first opacity is set before show(), otherwise the window would flash up at full opacity
    // before the fade.
    setWindowOpacity(m_fade.Opacity());
    show();
    RaiseWindow(this);
    m_fadeTimer.start();
}

void TKivoStartImageWindow::FadeStep()
{
    m_fade.Step();
    setWindowOpacity(m_fade.Opacity());
    // Fading() reads the timer, so stopping it is also what reports the end of the fade.
    if (m_fade.Done())
        m_fadeTimer.stop();
}

void ShowStartImageForm()
{
    if (!startImageForm())
        startImageForm() = new TKivoStartImageWindow();
    startImageForm()->ShowSplash();
}

void CloseStartImageForm()
{
    if (startImageForm())
        startImageForm()->close();
}

TKivoStartImageWindow* StartImageForm()
{
    return startImageForm();
}

} // namespace kivo
