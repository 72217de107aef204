/*
 * Holds the list of template buttons together with a pool of image slots, and tells its observers
 * about changes through one signal. Adding takes the lowest free slot and deleting gives it back,
 * so a button keeps its picture while its index moves. SetEnabledStates remembers the listed
 * templates and the signed state, and buttons added or changed later take their enabled state from
 * there. Restoring goes through the same delete and add methods with signals held back.
 */
#include "app/mainwindow/commands/TemplateButtons.h"

#include "core/GlobalPaths.h"
#include "core/NameRules.h"
#include "core/StringUtils.h"
#include "core/settings/ProgramOptions.h"

namespace kivo {

namespace {

// The member pointer lets names and captions share one loop, so both texts have their entries at
// the same positions. RestoreTemplateButtons relies on that to pair them again.
QString joined(const std::vector<TTemplateButton>& buttons, QString TTemplateButton::*field)
{
    QString text;
    for (const TTemplateButton& button : buttons)
        text += QLatin1Char(';') + button.*field;
    return text;
}

} // namespace

TTemplateButtons::TTemplateButtons(QObject* parent)
    : QObject(parent)
{
    RegisterValidObject(this);
}

TTemplateButtons::~TTemplateButtons()
{
    UnregisterValidObject(this);
}

bool TTemplateButtons::IsStorableText(const QString& text)
{
    return !text.contains(QLatin1Char(';')) && IsShownName(text);
}

bool TTemplateButtons::HasFreeSlot() const
{
    for (bool used : m_slotUsed)
        if (!used)
            return true;
    return false;
}

int TTemplateButtons::IndexOfTemplate(const QString& templateName) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_buttons[size_t(i)].TemplateName == templateName)
            return i;
    return -1;
}

int32_t TTemplateButtons::ImageIndex(int index) const
{
    // The index is checked first because At throws outside the list; a bad index and a button
    // without slot both end at the first image.
    const int32_t slot = IsValidIndex(index) ? At(index).ImageSlot : -1;
    return FirstButtonImage + (slot >= 0 ? slot : 0);
}

QString TTemplateButtons::ShownCaption(int index) const
{
    return IsValidIndex(index) && GetProgramOptions().ShowQuickCaptions ? At(index).Caption : QString();
}

bool TTemplateButtons::AddTemplateButton(const QString& templateName, const QString& caption)
{
    if (templateName.isEmpty() || !IsStorableText(templateName) || !IsStorableText(caption))
        return false;
    TTemplateButton button;
    button.TemplateName = templateName;
    button.Caption = caption;
    button.Hint = QStringLiteral("Assign template '") + templateName + QStringLiteral("' to test run.");
    button.Enabled = !m_runSigned && m_listed.contains(templateName);
    // The lowest free slot wins: with slots 0, 1 and 2 taken and 1 given back, the next button
    // gets 1. If none is free, ImageSlot stays at -1.
    for (int slot = 0; slot < MaxButtons; ++slot)
        if (!m_slotUsed[size_t(slot)]) {
            m_slotUsed[size_t(slot)] = true;
            button.ImageSlot = slot;
            break;
        }
    m_buttons.push_back(std::move(button));
    emit Changed();
    return true;
}

void TTemplateButtons::DeleteTemplateButton(int index)
{
    if (!IsValidIndex(index))
        return;
    // Read before the erase, after which the index would mean the following button or none.
    const int32_t slot = At(index).ImageSlot;
    if (slot >= 0 && slot < MaxButtons)
        m_slotUsed[size_t(slot)] = false;
    m_buttons.erase(m_buttons.begin() + index);
    emit Changed();
}

// The image slot stays, so the button keeps its picture. All checks come before the first write,
// so a refused change leaves the button as it was.
bool TTemplateButtons::ChangeTemplateButton(int index, const QString& templateName, const QString& caption)
{
    if (!IsValidIndex(index) || templateName.isEmpty() || !IsStorableText(templateName) || !IsStorableText(caption))
        return false;
    TTemplateButton& button = m_buttons[size_t(index)];
    button.TemplateName = templateName;
    button.Enabled = !m_runSigned && m_listed.contains(templateName);
    button.Caption = caption;
    button.Hint = QStringLiteral("Assign Template '") + templateName + QLatin1Char('\'');
    emit Changed();
    return true;
}

void TTemplateButtons::SetEnabledStates(const QStringList& listedTemplates, bool runSigned)
{
    m_listed = listedTemplates;
    m_runSigned = runSigned;
    bool changed = false;
    // Signals only if at least one button really switched; a menu update that finds the same state
    // stays silent.
    for (TTemplateButton& button : m_buttons) {
        const bool enabled = !runSigned && listedTemplates.contains(button.TemplateName);
        changed = changed || enabled != button.Enabled;
        button.Enabled = enabled;
    }
    if (changed)
        emit Changed();
}

QString TTemplateButtons::CollectNames() const
{
    return joined(m_buttons, &TTemplateButton::TemplateName);
}

QString TTemplateButtons::CollectCaptions() const
{
    return joined(m_buttons, &TTemplateButton::Caption);
}

void TTemplateButtons::RestoreTemplateButtons(const QString& names, const QString& captions)
{
    const QStringList nameList = SplitText(names, QLatin1Char(';'));
    if (nameList.isEmpty())
        return;
    const QStringList captionList = SplitText(captions, QLatin1Char(';'));
    {
        // Each delete and add would emit Changed, and observers would see half a list. The block
        // ends before the emit below, which would otherwise be swallowed too.
        const QSignalBlocker held(this);
        while (Count() > 0)
            DeleteTemplateButton(0);
        // Names ";A;B" with captions ";X" give button A the caption X and button B its own name.
        for (int i = 0; i < nameList.size(); ++i)
            AddTemplateButton(nameList[i], i < captionList.size() ? captionList[i] : nameList[i]);
    }
    emit Changed();
}

} // namespace kivo
