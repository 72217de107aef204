#pragma once
// The start window: a picture with the program version that fades in while the program starts. Its labels are
// never shown; their texts are drawn into the picture. The main window closes it when it is first shown.

#include "app/startup/StartWindowTexts.h"

#include <QTimer>
#include <QWidget>

class QLabel;

namespace kivo {

class TKivoStartImageWindow : public QWidget {
    Q_OBJECT

public:
    explicit TKivoStartImageWindow(
        const TProgramVersion& version = ReadProgramVersion(false), QWidget* parent = nullptr);
    ~TKivoStartImageWindow() override;

    // Draws the texts into the picture, shows the window in front and fades it in.
    void ShowSplash();

    QLabel* Picture() const { return m_picture; }
    QLabel* VersionLabel() const { return m_version; }
    QLabel* PreliminaryLabel() const { return m_preliminary; }
    bool Fading() const { return m_fadeTimer.isActive(); }

private:
    void FadeStep();

    TStartImageTexts m_texts;
    TOpacityFade m_fade = StartWindowFade();
    QTimer m_fadeTimer;
    QLabel* m_picture = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_preliminary = nullptr;
    QLabel* m_debug = nullptr;
};

// The program's one start window: shown by the start-up, closed and freed when the main window first shows.
void ShowStartImageForm();
void CloseStartImageForm();
TKivoStartImageWindow* StartImageForm();

} // namespace kivo
