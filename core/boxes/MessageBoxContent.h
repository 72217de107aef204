#pragma once
// What a program-wide box shows, computed from its request without a widget: the icon, the stacked text and
// controls, and the buttons with their accelerators, default and cancel roles. The Qt handler
// (core/widgets/ZEPCommonDialog.h) only lays this out.

#include "core/boxes/MessageBoxes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kivo {

struct TBoxButton {
    QString Caption; // as given ("Help" opens the help topic)
    QString ShownCaption; // with its accelerator ("Save &All")
    bool IsDefault = false;
    bool IsCancel = false; // Escape presses it
    bool ChecksPassword = false; // closes only for an accepted password
    bool ChoosesFont = false; // opens the font dialog and keeps the box open
    friend bool operator==(const TBoxButton&, const TBoxButton&) = default;
};

// One object of the stacked text area, top to bottom.
enum class TBoxItemKind {
    TextLine, // a label of one line
    WrappedText, // one word-wrapped label (the grid box's text)
    Grid, // the caller's grid
    Memo, // the comment editor
    AlignmentChoice, // the radio buttons Left, Center, Right
};

struct TBoxItem {
    TBoxItemKind Kind = TBoxItemKind::TextLine;
    QString Text;
    friend bool operator==(const TBoxItem&, const TBoxItem&) = default;
};

struct TAlignmentChoice {
    QString Caption;
    int Alignment = taLeftJustify;
    bool Checked = false;
    friend bool operator==(const TAlignmentChoice&, const TAlignmentChoice&) = default;
};

struct TMessageBoxContent {
    QString Title;
    bool WithIcon = false; // false: no icon and no room for one
    int IconIndex = 0; // a picture of the dialog icons; outside them the room stays empty
    std::vector<TBoxItem> Items;
    std::vector<TAlignmentChoice> AlignmentChoices; // with an AlignmentChoice item
    bool WithPassword = false; // the masked entry under the items
    std::vector<TBoxButton> Buttons;
    int DefaultButton = 0; // 1-based, 0 none
    int CancelButton = 0; // 1-based, 0 none
};

TMessageBoxContent MessageBoxContent(const TMessageBoxRequest& request);

} // namespace kivo
