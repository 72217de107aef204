#pragma once
// Small pieces the page widgets of the calculation dialog share: showing a box state, labels with buddies, the
// input box's focus as input slot 1, and taking a page's place in its group box.

#include "calcdialogs/pages/PageControls.h"

#include <QObject>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QRadioButton;

namespace kivo {

class TCalculationsDialog;

// The box shows the state; its signals are held back meanwhile.
void ShowCombo(QComboBox* box, const TComboState& state);
// The box shows these entries with that one selected (-1: none).
void ShowComboItems(QComboBox* box, const QStringList& items, int index);
// A page that another page of the shown dialog hides is refreshed when it is shown: each Apply refills the pages'
// lists of contents, a thousand entries on a large plate, that nobody sees meanwhile. True (pending set) when the
// refresh waits for the page's show event.
bool RefreshWhenShown(const QWidget* page, bool& pending);
// A page whose refresh waits for its show event while another page of the shown dialog hides it.
class TRefreshWhenShownPage : public QWidget {
public:
    using QWidget::QWidget;
    virtual void Refresh() = 0;

protected:
    void showEvent(QShowEvent* event) override;
    // True when the refresh waits for the show event; the refresh returns at once then.
    bool RefreshLater() { return RefreshWhenShown(this, m_refreshPending); }

private:
    bool m_refreshPending = false;
};
QComboBox* NamedCombo(QWidget* parent, const char* name);
// A box placed at a fixed place and width (no layout around it) keeps that width when its entries change.
QComboBox* PlacedCombo(QWidget* parent, const char* name);
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent, const char* name);
QRadioButton* Radio(const QString& text, QButtonGroup* group, int id, QWidget* parent);
// The button of that id checked; none when there is no such button.
void CheckButton(QButtonGroup* group, int id);

// An input box of a page: its focus, by mouse or keyboard, makes it the dialog's input slot 1.
class TInputSlotFilter : public QObject {
public:
    TInputSlotFilter(TProcessPageController& page, QObject* parent)
        : QObject(parent)
        , m_page(page)
    { }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TProcessPageController& m_page;
};

// The page's widget takes the place of the placeholder in the group box of that page.
void PlaceInGroup(TCalculationsDialog& dialog, int index, QWidget* widget);

template <class Widget, class Page> void AttachPage(TCalculationsDialog& dialog, int index, Page& page)
{
    auto* widget = new Widget(page, nullptr);
    PlaceInGroup(dialog, index, widget);
    widget->Refresh();
}

} // namespace kivo
