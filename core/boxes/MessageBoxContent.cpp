/*
 * Turns a box request into plain data that a widget can lay out. MessageBoxContent sets title and
 * icon, stacks the items by box kind, then derives each button's caption and roles from its place
 * in the list. No state is kept between calls.
 */
#include "core/boxes/MessageBoxContent.h"

namespace kivo {

namespace {

// The icons 16, 32, 48, 64 and 80 are the pictures 0 to 4; 0 shows the stop picture.
int iconIndexOf(int icon)
{
    // ICON_WARNING gives 48 / 16 - 1 = 2. Zero needs its own case, since the formula would yield
    // -1.
    return icon == ICON_DEFAULT ? 0 : icon / 16 - 1;
}

void addLines(TMessageBoxContent& c, const QStringList& lines)
{
    for (const QString& line : lines)
        c.Items.push_back({TBoxItemKind::TextLine, line});
}

} // namespace

TMessageBoxContent MessageBoxContent(const TMessageBoxRequest& r)
{
    TMessageBoxContent c;
    c.Title = r.Caption;
    // The comment box gets no icon whatever the request says; index 0 is then only a filler, so
    // WithIcon decides.
    c.WithIcon = r.Icon != ICON_NONE && r.Kind != TBoxKind::TextAlignmentBox;
    c.IconIndex = c.WithIcon ? iconIndexOf(r.Icon) : 0;

    switch (r.Kind) {
    case TBoxKind::MessageBox:
    case TBoxKind::DefMessageBox:
        addLines(c, r.Lines);
        break;
    case TBoxKind::DefMessageBoxWithGrid:
        c.Items.push_back({TBoxItemKind::WrappedText, r.Text});
        if (r.Grid)
            c.Items.push_back({TBoxItemKind::Grid, QString()});
        break;
    case TBoxKind::TextAlignmentBox:
        addLines(c, r.Lines);
        c.Items.push_back({TBoxItemKind::Memo, r.StartText});
        c.Items.push_back({TBoxItemKind::TextLine, QStringLiteral("Text alignment:")});
        c.Items.push_back({TBoxItemKind::AlignmentChoice, QString()});
        for (const auto& [caption, alignment] :
            {std::pair {"Left", taLeftJustify}, {"Center", taCenter}, {"Right", taRightJustify}})
            c.AlignmentChoices.push_back({QLatin1String(caption), alignment, r.Alignment == alignment});
        break;
    case TBoxKind::PasswordBox:
        addLines(c, r.Lines);
        c.WithPassword = true;
        break;
    }

    c.DefaultButton = r.DefaultButton;
    c.CancelButton = r.CancelButton;
    for (int i = 0; i < r.Buttons.size(); ++i) {
        TBoxButton b;
        b.Caption = r.Buttons[i];
        b.ShownCaption = ButtonCaptionWithAccelerator(b.Caption);
        // i counts from 0 and the request from 1, so a request value of 0 matches no button.
        b.IsDefault = i + 1 == r.DefaultButton;
        b.IsCancel = i + 1 == r.CancelButton;
        b.ChecksPassword = i + 1 == r.PasswordButton;
        // Matched by caption, so the text must stay equal to the one ZEPTextAlignmentBox passes.
        b.ChoosesFont = r.Kind == TBoxKind::TextAlignmentBox && b.Caption == QLatin1String("Font...");
        c.Buttons.push_back(b);
    }
    return c;
}

} // namespace kivo
