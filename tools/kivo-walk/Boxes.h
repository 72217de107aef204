#pragma once
// The boxes a walk raises: each answered with one of its buttons, drawn from the step's number.

#include "core/boxes/MessageBoxes.h"

#include <QHash>
#include <QString>

#include <random>

namespace kivo::walk {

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

private:
    IMessageBoxHandler& m_passwords;
    TScopedInstall<IMessageBoxHandler> m_install {MessageBoxHandlerInstance(), this};
    std::mt19937 m_rng;
};

} // namespace kivo::walk
