#include "core/ProgramServices.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/widgets/ZEPGuiComponents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Two fields in a shown, active window, so the focus can move between them; beeps are counted.
class EntryField : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        field = new TZEPNumberEntryField;
        other = new TZEPNumberEntryField;
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        SetBeepHandler([this] { ++beeps; });
    }
    void TearDown() override { SetBeepHandler(nullptr); }

    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Types the text into the field and presses Enter.
    void enter(const QString& text)
    {
        field->setText(text);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &key);
    }

    QWidget window;
    TZEPNumberEntryField* field = nullptr;
    TZEPNumberEntryField* other = nullptr;
    int beeps = 0;
};

} // namespace

// Parsing, limits and revert are the rule's (tests/core/NumberEntryRuleTest.cpp); these tests cover what the
// window adds: what the field shows, the change signal, beeps and the focus.

TEST_F(EntryField, ShowsItsNumberRightAligned)
{
    EXPECT_EQ(field->text(), "0");
    EXPECT_TRUE(field->alignment() & Qt::AlignRight);
    field->SetMaximumValue(10.0);
    field->SetValue(250.0);
    EXPECT_EQ(field->text(), "250"); // a written value is not limited
    field->SetValue(QString());
    EXPECT_EQ(field->text(), "");
}

TEST_F(EntryField, EnterNotifiesAcceptedChangesOnly)
{
    int changed = 0;
    const QMetaObject::Connection counting
        = QObject::connect(field, &TZEPNumberEntryField::EditValueChanged, [&changed] { ++changed; });
    const auto disconnect = qScopeGuard([&counting] { QObject::disconnect(counting); });
    field->SetMinimumValue(0.0);
    field->SetMaximumValue(100.0);
    focus(field);
    enter("150");
    EXPECT_EQ(field->text(), "100"); // the limit is shown
    EXPECT_EQ(changed, 1);
    enter("100");
    EXPECT_EQ(changed, 1); // unchanged: no notification
    enter("-3");
    enter("12.5");
    EXPECT_EQ(field->FloatValue(), 12.5);
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(beeps, 0);
}

TEST_F(EntryField, WrongInputIsToldBeepsAndKeepsTheFocus)
{
    ScopedScriptedMessageBoxes boxes;
    int changed = 0;
    const QMetaObject::Connection counting
        = QObject::connect(field, &TZEPNumberEntryField::EditValueChanged, [&changed] { ++changed; });
    const auto disconnect = qScopeGuard([&counting] { QObject::disconnect(counting); });
    field->SetAllowFloat(false);
    focus(field);
    enter("12.7");
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(changed, 1);

    enter("abc");
    EXPECT_FALSE(field->IsValid());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(field->text(), "12"); // the last accepted entry
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, "Wrong Input Value!");
    EXPECT_TRUE(boxes.Last().Text.startsWith("\"abc\" is not a number.")) << boxes.Last().Text.toStdString();
    EXPECT_EQ(boxes.Last().Icon, ICON_STOP);
    // Leaving with letters typed is refused: the field takes the focus back.
    field->setText("x1");
    focus(other);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(field->IsValid());
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(boxes.Count(), 2);

    // An accepted entry mends the field and notifies even when the number did not change.
    enter("12");
    EXPECT_TRUE(field->IsValid());
    EXPECT_EQ(changed, 2);
}

TEST_F(EntryField, WrongInputMayLeaveWhenAllowedAndStaysMarked)
{
    ScopedScriptedMessageBoxes boxes;
    field->SetAllowLeaveEntryOnWrongInput(true);
    field->SetClearWrongInput(true);
    focus(field);
    enter("1,2,3");
    EXPECT_FALSE(field->IsValid());
    EXPECT_EQ(field->text(), "");
    focus(other);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(field->IsValid()); // the red frame stays until a valid entry
    focus(field);
    enter("7");
    EXPECT_TRUE(field->IsValid());
}

TEST_F(EntryField, OwnerFormatsTheDisplayAndMayRefuseWithAMessage)
{
    ScopedScriptedMessageBoxes boxes;
    field->OnGetFormatedValue
        = [](QObject*, const QVariant& v, QString& text) { text = QString::number(v.toDouble(), 'f', 2) + " nm"; };
    field->OnValidateEntry = [](QObject* sender, QString& error, bool& refused) {
        const auto* f = static_cast<TZEPNumberEntryField*>(sender);
        if (f->FloatValue() > 900) {
            error = "Wavelength too large";
            refused = true;
        }
    };
    focus(other);
    int lost = 0;
    // Disconnected before `lost` goes out of scope: the field loses its focus again when the fixture closes it.
    const QMetaObject::Connection counting
        = QObject::connect(field, &TZEPNumberEntryField::AfterFocusLost, [&lost] { ++lost; });
    const auto disconnect = qScopeGuard([&counting] { QObject::disconnect(counting); });
    field->SetValue(450.0);
    EXPECT_EQ(field->text(), "450.00 nm");
    focus(field);
    EXPECT_EQ(field->text(), "450"); // the raw number while editing
    field->setText("500");
    focus(other);
    EXPECT_EQ(field->text(), "500.00 nm");
    EXPECT_EQ(lost, 1);

    focus(field);
    enter("950");
    EXPECT_FALSE(field->IsValid());
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, "Wrong Input Value!");
    EXPECT_EQ(boxes.Last().Text, "Wavelength too large");
    EXPECT_EQ(boxes.Last().Icon, ICON_STOP);
    EXPECT_EQ(field->text(), "500");
    EXPECT_EQ(field->Value().toDouble(), 500.0); // a refused entry does not change the value
}
