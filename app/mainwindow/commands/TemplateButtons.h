#pragma once
// The user's template buttons ("quick start buttons"): at most six, each bound to one template and showing one of
// six button images. The ribbon and the classic button row show them through this model and follow its change
// signal; a button's index is its tag. The list is the program user's: the settings group "TemplateButtons"
// (settings/UserSettingsGroups) collects and restores it through the form host, joining names and captions with ";".

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace kivo {

struct TTemplateButton {
    QString TemplateName;
    QString Caption;
    QString Hint;
    int32_t ImageSlot = -1; // 0..5, -1 none
    bool Enabled = false; // its template is listed for the current run, which is not signed
};

class TTemplateButtons : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxButtons = 6;
    // Large image 9 + slot shows a button; the drop-down items show 11 (delete) and 10 (change).
    static constexpr int32_t FirstButtonImage = 9;
    static constexpr int32_t DeleteItemImage = 11;
    static constexpr int32_t ChangeItemImage = 10;
    static constexpr int32_t SmallButtonImage = 30;
    static inline const QString DeleteItemCaption = QStringLiteral("Delete Template Button");
    static inline const QString DeleteItemHint = QStringLiteral("Delete template button.");
    static inline const QString ChangeItemCaption = QStringLiteral("Change Assigned Template...");
    static inline const QString ChangeItemHint = QStringLiteral("View and change assigned template.");

    explicit TTemplateButtons(QObject* parent = nullptr);
    ~TTemplateButtons() override;

    int Count() const { return int(m_buttons.size()); }
    // Index = tag.
    const std::vector<TTemplateButton>& Buttons() const { return m_buttons; }
    const TTemplateButton& At(int index) const { return m_buttons.at(size_t(index)); }
    bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }
    bool HasFreeSlot() const;
    // -1 when no button uses the template.
    int IndexOfTemplate(const QString& templateName) const;
    // The large image of the button: 9 + its slot, 9 without one.
    int32_t ImageIndex(int index) const;
    // The caption the bars show: empty unless the option "ShowQuickCaptions" is on.
    QString ShownCaption(int index) const;

    // The stored texts join names and captions with ";", so neither may hold one; and both are shown as they are.
    static bool IsStorableText(const QString& text);

    // Appends a button on the first free image slot; an empty or unstorable name adds nothing (false).
    bool AddTemplateButton(const QString& templateName, const QString& caption);
    // An index outside the list does nothing; the later buttons move down one place, taking their new index.
    void DeleteTemplateButton(int index);
    bool ChangeTemplateButton(int index, const QString& templateName, const QString& caption);
    // Enabled per button: its template is listed and the run is not signed.
    void SetEnabledStates(const QStringList& listedTemplates, bool runSigned);
    // The option "ShowQuickCaptions" changed: the bars show the captions again.
    void CaptionOptionChanged() { emit Changed(); }

    // ";A;B": the empty text with ";" and each name (caption) appended.
    QString CollectNames() const;
    QString CollectCaptions() const;
    // Nothing when the names text gives no list; otherwise every button goes and each non-empty name is added with
    // the caption at its position, or its name where the captions text is shorter.
    void RestoreTemplateButtons(const QString& names, const QString& captions);

signals:
    void Changed();

private:
    std::vector<TTemplateButton> m_buttons;
    std::array<bool, MaxButtons> m_slotUsed {};
    // The templates the last menu update listed: a button added later is enabled by them.
    QStringList m_listed;
    bool m_runSigned = false;
};

} // namespace kivo
