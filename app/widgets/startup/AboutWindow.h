#pragma once
// The about window "About KIVO": a picture with the program's version and build, the versions of the mapping
// and of the curve-fit libraries and the reader family drawn into it. It fades in; a click anywhere (or Escape)
// closes it, fading out. One at a time, referenced program-wide.

#include "app/startup/StartWindowTexts.h"

#include <QTimer>
#include <QWidget>

#include <vector>

class QLabel;

namespace kivo {

class TAboutWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int HelpContext = 9000;
    // Fade steps are small: one every few milliseconds.
    static constexpr int FadeIntervalMs = 4;

    explicit TAboutWindow(const TAboutTexts& texts = ReadAboutTexts(), QWidget* parent = nullptr);
    ~TAboutWindow() override;

    void ShowAbout(bool fadeIn);

    QLabel* Picture() const { return m_picture; }
    QLabel* Label(const char* name) const;
    bool Fading() const { return m_fadeTimer.isActive(); }
    bool Closing() const { return m_closing; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FadeStep();

    TAboutTexts m_texts;
    bool m_fadedIn = false;
    bool m_closing = false;
    TOpacityFade m_fade = AboutFadeIn();
    QTimer m_fadeTimer;
    QLabel* m_picture = nullptr;
    std::vector<QLabel*> m_drawn;
};

// The Help menu's About: creates the window once and brings it to the front.
void ShowAboutForm();
TAboutWindow* AboutForm();

} // namespace kivo
