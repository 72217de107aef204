#include "core/boxes/MessageBoxContent.h"
#include "core/Manager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;

namespace {

// Answers every box with its default button and keeps what the Qt handler would lay out.
class ContentRecorder : public IMessageBoxHandler {
public:
    TMessageBoxAnswer Show(const TMessageBoxRequest& request) override
    {
        Last = MessageBoxContent(request);
        return {};
    }
    TMessageBoxContent Last;
};

// "caption[d][c][p][f]": default, cancel, checks the password, chooses the font.
QStringList buttonsOf(const TMessageBoxContent& c)
{
    QStringList list;
    for (const TBoxButton& b : c.Buttons)
        list << b.ShownCaption + (b.IsDefault ? "[d]" : "") + (b.IsCancel ? "[c]" : "")
                + (b.ChecksPassword ? "[p]" : "") + (b.ChoosesFont ? "[f]" : "");
    return list;
}

QStringList itemsOf(const TMessageBoxContent& c)
{
    QStringList list;
    for (const TBoxItem& i : c.Items) {
        switch (i.Kind) {
        case TBoxItemKind::TextLine:
            list << "text:" + i.Text;
            break;
        case TBoxItemKind::WrappedText:
            list << "wrap:" + i.Text;
            break;
        case TBoxItemKind::Grid:
            list << "grid";
            break;
        case TBoxItemKind::Memo:
            list << "memo:" + i.Text;
            break;
        case TBoxItemKind::AlignmentChoice:
            list << "alignment";
            break;
        }
    }
    return list;
}

} // namespace

TEST(MessageBoxContent, EachKindOfBoxGetsItsIconItemsAndButtons)
{
    ContentRecorder recorder;
    TScopedInstall<IMessageBoxHandler> installed(MessageBoxHandlerInstance(), &recorder);
    const TGridFactory grid = [](QObject*) -> QObject* { return nullptr; };
    struct Case {
        const char* name;
        std::function<void()> show;
        int icon; // -1: no icon
        QStringList items;
        QStringList buttons;
        int defaultButton, cancelButton;
    };
    const Case cases[] = {
        {"yes/no/cancel", [] { ZEPMessageBox(nullptr, "one\rtwo", "Q", MB_YESNOCANCEL, ICON_QUESTION); }, 1,
            {"text:one", "text:two"}, {"&Yes[d]", "&No", "&Cancel[c]"}, 1, 3},
        {"abort is default and cancel", [] { ZEPMessageBox(nullptr, "x", "W", MB_ABORTRETRYIGNORE, ICON_WARNING); }, 2,
            {"text:x"}, {"&Abort[d][c]", "&Retry", "&Ignore"}, 1, 1},
        {"yes/no has no cancel", [] { ZEPMessageBox(nullptr, "x", "I", MB_YESNO, ICON_INFORMATION); }, 3, {"text:x"},
            {"&Yes[d]", "&No"}, 1, 0},
        {"ok/cancel", [] { ZEPMessageBox(nullptr, "x", "I", MB_OKCANCEL, ICON_INFORMATION); }, 3, {"text:x"},
            {"&OK[d]", "&Cancel[c]"}, 1, 2},
        {"retry/cancel", [] { ZEPMessageBox(nullptr, "x", "I", MB_RETRYCANCEL, ICON_WARNING); }, 2, {"text:x"},
            {"&Retry[d]", "&Cancel[c]"}, 1, 2},
        {"unknown set is OK", [] { ZEPMessageBox(nullptr, "x", "I", 42, ICON_QUESTION); }, 1, {"text:x"}, {"&OK[d]"}, 1,
            0},
        {"icon 0 shows the stop picture", [] { ZEPMessageBox(nullptr, "x", "E", MB_OK, ICON_DEFAULT); }, 0, {"text:x"},
            {"&OK[d]"}, 1, 0},
        {"no icon, empty text is one line", [] { ZEPMessageBox(nullptr, "", "E", MB_OK, ICON_NONE); }, -1, {"text:"},
            {"&OK[d]"}, 1, 0},
        {"icon outside the pictures", [] { ZEPMessageBox(nullptr, "x", "E", MB_OK, 160); }, 9, {"text:x"}, {"&OK[d]"},
            1, 0},
        {"caption buttons: the last cancels",
            [] { ZEPDefMessageBox(nullptr, "Save?\r", "S", "Save All#Save None#Ask Each#Cancel", ICON_QUESTION); }, 1,
            {"text:Save?", "text:"}, {"Save &All[d]", "Save &None", "Ask &Each", "&Cancel[c]"}, 1, 4},
        {"one caption button", [] { ZEPDefMessageBox(nullptr, "x", "S", "Close", ICON_NONE); }, -1, {"text:x"},
            {"&Close[d]"}, 1, 0},
        {"grid box",
            [&grid] {
                ZEPDefMessageBoxWithGrid(
                    nullptr, {"A", "B"}, grid, {"Use stored", "Cancel"}, "G", "Long\rtext", ICON_WARNING, -1);
            },
            2, {"wrap:Long\rtext", "grid"}, {"Use &stored[d]", "&Cancel[c]"}, 1, 2},
        {"grid box without grid", [] { ZEPDefMessageBoxWithGrid(nullptr, {}, {}, {"OK"}, "G", "t", ICON_NONE, -1); },
            -1, {"wrap:t"}, {"&OK[d]"}, 1, 0},
        {"comment box",
            [] {
                QString text;
                int alignment = taCenter;
                TFontRec font;
                ZEPTextAlignmentBox(nullptr, "Comment:", "C", text, -1, "Start", 100, alignment, font);
            },
            -1, {"text:Comment:", "memo:Start", "text:Text alignment:", "alignment"},
            {"&OK[d]", "&Font...[f]", "&Cancel[c]"}, 1, 3},
        {"password box", [] { ZEPPasswordBox(nullptr, "Password:", "P", -1, [](const QString&) { return false; }); }, 4,
            {"text:Password:"}, {"&OK[d][p]", "&Cancel[c]"}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Last = {};
        c.show();
        const TMessageBoxContent& got = recorder.Last;
        EXPECT_EQ(got.WithIcon, c.icon >= 0);
        if (c.icon >= 0) {
            EXPECT_EQ(got.IconIndex, c.icon);
        }
        EXPECT_EQ(itemsOf(got), c.items);
        EXPECT_EQ(buttonsOf(got), c.buttons);
        EXPECT_EQ(got.DefaultButton, c.defaultButton);
        EXPECT_EQ(got.CancelButton, c.cancelButton);
        EXPECT_EQ(got.WithPassword, QString(c.name) == "password box");
    }
    EXPECT_EQ(recorder.Last.Title, "P");
}

TEST(MessageBoxContent, CommentBoxChecksTheGivenAlignment)
{
    for (int alignment : {taLeftJustify, taRightJustify, taCenter}) {
        TMessageBoxRequest r;
        r.Kind = TBoxKind::TextAlignmentBox;
        r.Alignment = alignment;
        const TMessageBoxContent c = MessageBoxContent(r);
        ASSERT_EQ(c.AlignmentChoices.size(), 3u);
        const std::vector<TAlignmentChoice> expected {{"Left", taLeftJustify, alignment == taLeftJustify},
            {"Center", taCenter, alignment == taCenter}, {"Right", taRightJustify, alignment == taRightJustify}};
        EXPECT_EQ(c.AlignmentChoices, expected) << alignment;
    }
}
