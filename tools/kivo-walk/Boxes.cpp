#include "tools/kivo-walk/Boxes.h"

namespace kivo::walk {

TMessageBoxAnswer TWalkBoxes::Show(const TMessageBoxRequest& request)
{
    ++Shown;
    Last = request.Text.left(200);
    // Questions with buttons of their own captions too (Save All / Save None / Ask Each / Cancel).
    const bool question = request.Kind == TBoxKind::MessageBox || request.Kind == TBoxKind::DefMessageBox;
    if (!question || request.PasswordButton > 0 || request.Verifier)
        return m_passwords.Show(request);
    TMessageBoxAnswer answer;
    answer.PressedButton = request.Buttons.isEmpty() ? -1 : int(m_rng() % uint32_t(request.Buttons.size())) + 1;
    // A step that answers a box itself: the button of that caption, when the box offers it.
    if (const qsizetype forced = request.Buttons.indexOf(Forced.value(request.Caption)); forced >= 0)
        answer.PressedButton = int(forced) + 1;
    return answer;
}

} // namespace kivo::walk
