#pragma once
// The boxes a walk raises: each answered with one of its buttons, drawn from the step's number, and kept with its
// answer so that the walk judges what the user was told.

#include "core/boxes/MessageBoxes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <random>
#include <vector>

namespace kivo::walk {

// What the program told the user: a box, or an error it recorded (shown or only logged).
struct TTold {
    bool Box = true; // false: an error the error manager recorded
    QString Caption; // a box's caption; an error's sender
    QString Text; // a box's text; an error's text for the user (its message when it has none)
    int Icon = ICON_NONE;
    QStringList Buttons;
    QString Answer; // the caption of the button pressed; empty when none was
    bool Shown = true; // false: an error only logged, never shown to the user
    QString Line() const;
};

// Answers each box with one of the buttons it offers, drawn from the step's number; password boxes go to the
// installation's handler (cancelled unless a step queued an entry).
class TWalkBoxes : public IMessageBoxHandler {
public:
    explicit TWalkBoxes(IMessageBoxHandler& passwords)
        : m_passwords(passwords)
    { }
    void Seed(uint32_t seed) { m_rng.seed(seed); }
    TMessageBoxAnswer Show(const TMessageBoxRequest& request) override;
    int Shown = 0;
    QString Last;
    QHash<QString, QString> Forced; // box caption -> the caption of the button pressed
    std::vector<TTold> Told; // the boxes shown since the walker last took them

private:
    IMessageBoxHandler& m_passwords;
    TScopedInstall<IMessageBoxHandler> m_install {MessageBoxHandlerInstance(), this};
    std::mt19937 m_rng;
};

} // namespace kivo::walk
