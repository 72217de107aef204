#include "tools/kivo-walk/Boxes.h"

namespace kivo::walk {

QString TTold::Line() const
{
    QString text = Text;
    text.replace(QLatin1Char('\r'), QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char('|'));
    return Box ? QStringLiteral("box \"%1\" (icon %2, %3 -> %4): %5")
                     .arg(Caption)
                     .arg(Icon)
                     .arg(Buttons.join(QLatin1Char('/')), Answer.isEmpty() ? QStringLiteral("none") : Answer, text)
               : QStringLiteral("%1 of %2: %3")
                     .arg(Shown ? QStringLiteral("error") : QStringLiteral("logged error"), Caption, text);
}

TMessageBoxAnswer TWalkBoxes::Show(const TMessageBoxRequest& request)
{
    ++Shown;
    Last = request.Text.left(200);
    TTold told {true, request.Caption, request.Text, request.Icon, request.Buttons, {}, true};
    // Questions with buttons of their own captions too (Save All / Save None / Ask Each / Cancel).
    const bool question = request.Kind == TBoxKind::MessageBox || request.Kind == TBoxKind::DefMessageBox;
    TMessageBoxAnswer answer;
    if (!question || request.PasswordButton > 0 || request.Verifier) {
        answer = m_passwords.Show(request);
    } else {
        answer.PressedButton = request.Buttons.isEmpty() ? -1 : int(m_rng() % uint32_t(request.Buttons.size())) + 1;
        // A step that answers a box itself: the button of that caption, when the box offers it.
        if (const qsizetype forced = request.Buttons.indexOf(Forced.value(request.Caption)); forced >= 0)
            answer.PressedButton = int(forced) + 1;
    }
    told.Answer = request.Buttons.value(answer.PressedButton - 1);
    Told.push_back(told);
    return answer;
}

} // namespace kivo::walk
