/*
 * Shows one frameless picture with the texts painted into it and fades it with a timer. The
 * constructor lays out hidden labels that serve only as models of text, font, colour and place;
 * ShowAbout draws them into a freshly rendered picture, fits the window to it and starts the fade.
 * FadeStep moves m_fade in both directions, and m_closing tells it whether the end means staying
 * or closing. closeEvent turns the first close of a faded-in window into a fade-out and lets the
 * later one through.
 */
#include "app/widgets/startup/AboutWindow.h"

#include "app/widgets/startup/StartPictures.h"
#include "core/ProgramServices.h"
#include "core/widgets/WidgetServices.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

namespace kivo {

namespace {

const QString kAboutPicture = QStringLiteral(":/app/KivoAbout.svg");
// The three library captions stand one line apart: the line height and 3 pixels.
constexpr int kLineHeight = 18;
constexpr int kLineStep = kLineHeight + 3;

// The pointer clears itself when the window is deleted, so the next ShowAboutForm builds a new
// one.
QPointer<TAboutWindow>& aboutForm()
{
    static QPointer<TAboutWindow> form;
    return form;
}

} // namespace

TAboutWindow::TAboutWindow(const TAboutTexts& texts, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_texts(texts)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About KIVO"));
    // An accepted close deletes the object, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("ICxKivoAbout"));

    struct Place {
        const char* name;
        QString text;
        QRect rect;
        bool bold;
    };
    // With a step of 21 the three library rows start at 190, 211 and 232; the last ends at 250,
    // which leaves 30 pixels before the reader row.
    const int top = 190;
    const Place places[] = {
        {"LProgVersion", QStringLiteral("Program Version:"), {24, 118, 150, kLineHeight}, true},
        {"LVersion", m_texts.Version, {180, 118, 270, kLineHeight}, true},
        {"LBuild", QStringLiteral("Build:"), {24, 118 + kLineStep, 150, kLineHeight}, false},
        {"LBuildNo", m_texts.BuildNumber, {180, 118 + kLineStep, 290, kLineHeight}, false},
        {"LMapping", QStringLiteral("Data base mapping:"), {24, top, 150, kLineHeight}, false},
        {"LCurveFit", QStringLiteral("Curve fitting library:"), {24, top + kLineStep, 150, kLineHeight}, false},
        {"LMathLib", QStringLiteral("Maths library:"), {24, top + 2 * kLineStep, 150, kLineHeight}, false},
        {"LMappingVersion", m_texts.MapVersion, {180, top, 270, kLineHeight}, false},
        {"LCurveFitVersion", m_texts.CurveFitVersion, {180, top + kLineStep, 270, kLineHeight}, false},
        {"LMathLibVersion", m_texts.MathLibVersion, {180, top + 2 * kLineStep, 270, kLineHeight}, false},
        {"LReaderName", QStringLiteral("Reader family: "), {24, 280, 150, kLineHeight}, false},
        {"LRName", m_texts.ReaderName, {180, 280, 270, kLineHeight}, true},
        {"LPreliminary", QString::fromLatin1(PreliminaryText), {24, 306, 200, kLineHeight}, true},
    };
    for (const Place& p : places) {
        auto* label = new QLabel(p.text, this);
        label->setObjectName(QLatin1String(p.name));
        label->setGeometry(p.rect);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont font = label->font();
        font.setBold(p.bold);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(0x0d, 0x3b, 0x66));
        label->setPalette(palette);
        label->hide();
        // The LPreliminary label exists in either case and can be found by Label, but it is
        // painted only when the texts say so.
        if (qstrcmp(p.name, "LPreliminary") != 0 || m_texts.Preliminary)
            m_drawn.push_back(label);
    }
    m_fadeTimer.setInterval(FadeIntervalMs);
    connect(&m_fadeTimer, &QTimer::timeout, this, &TAboutWindow::FadeStep);
}

TAboutWindow::~TAboutWindow() = default;

// The names are the object names given in the constructor; an unknown one gives null.
QLabel* TAboutWindow::Label(const char* name) const
{
    return findChild<QLabel*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TAboutWindow::ShowAbout(bool fadeIn)
{
    m_fadeTimer.stop();
    // Shown again while it fades out: it stays.
    m_closing = false;
    // closeEvent reads this later: a window shown without a fade also closes without one.
    m_fadedIn = fadeIn;
    QPixmap picture = RenderStartPicture(kAboutPicture, this);
    DrawLabelTexts(picture, std::vector<const QLabel*>(m_drawn.begin(), m_drawn.end()));
    m_picture->setPixmap(picture);
    // The size is taken in logical pixels: at a device ratio of 2, a pixmap of 960 by 800 gives a
    // label of 480 by 400.
    m_picture->resize(picture.deviceIndependentSize().toSize());
    setFixedSize(m_picture->size());
    move(CentredOnMainForm(size()));
    m_fade = fadeIn ? AboutFadeIn() : TOpacityFade(255, 1, 255);
    // Set before show, so the window does not flash up at its previous opacity.
    setWindowOpacity(m_fade.Opacity());
    show();
    RaiseWindow(this);
    setFocus();
    if (fadeIn)
        m_fadeTimer.start();
}

void TAboutWindow::FadeStep()
{
    m_fade.Step();
    setWindowOpacity(m_fade.Opacity());
    if (!m_fade.Done())
        return;
    // The timer must stop before close is called, because closeEvent refuses a close while the
    // timer runs and m_closing is set.
    m_fadeTimer.stop();
    if (m_closing)
        close();
}

// Any mouse button closes. A second click during the fade-out reaches closeEvent and is ignored
// there, so it does not cut the fade short.
void TAboutWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    close();
}

void TAboutWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        close();
    else if (event->key() == Qt::Key_F1)
        ShowHelpTopic(HelpContext);
    else
        QWidget::keyPressEvent(event);
}

void TAboutWindow::closeEvent(QCloseEvent* event)
{
    // A window that faded in fades out first, then closes for good.
    if (m_fadedIn && !m_closing) {
        m_closing = true;
        m_fade = AboutFadeOut();
        m_fadeTimer.start();
        event->ignore();
        return;
    }
    // Reached by further close requests during the fade-out. The close from FadeStep passes, as
    // the timer is stopped by then.
    if (m_fadeTimer.isActive() && m_closing) {
        event->ignore();
        return;
    }
    m_fadeTimer.stop();
    QWidget::closeEvent(event);
}

// If the window is already open, the same one is kept and its fade-in starts again.
void ShowAboutForm()
{
    if (!aboutForm())
        aboutForm() = new TAboutWindow();
    aboutForm()->ShowAbout(true);
}

TAboutWindow* AboutForm()
{
    return aboutForm();
}

} // namespace kivo
