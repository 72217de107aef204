/*
 * Runs the real reload, template, reset and layout commands against fakes that write what reaches
 * them as text. The fakes hold a reference to the same list, so a test can check the order of
 * steps across dialogs, managers and window. TemplateSettingsFactory enters itself as the
 * program's settings factory, hands out its two managers and creates the dialogs, keeping a
 * pointer to the latest of each kind. A test sets the answers in the public fields, runs a
 * command, confirms the dialog by hand where there is one, and then reads the list.
 */
#pragma once
// The main window's template, reset and layout commands over the started program: a scripted template manager,
// a layout manager that records and can change the chain's layout, recording template dialogs, and the window's
// take-down calls, all writing into the fixture's one list of calls.

#include "app/mainwindow/commands/LayoutCommands.h"
#include "app/mainwindow/commands/SettingsReset.h"
#include "app/mainwindow/commands/TemplateCommands.h"
#include "app/mainwindow/testruns/TestRunReload.h"
#include "core/widgets/GuiRegistry.h"
#include "engine/EngineState.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <pugixml.hpp>

#include <functional>
#include <map>

namespace kivo::test {

class ScriptedTemplateManager : public THeadlessTemplateManager {
public:
    explicit ScriptedTemplateManager(QStringList& calls)
        : Calls(calls)
    { }
    // Only a reference: the list belongs to someone else and has to outlive this object. The other
    // fakes here hold it in the same way.
    QStringList& Calls;
    QStringList Names; // listed and existing
    QStringList Unreadable; // existing, but they do not load
    // This and OpenAnswer are returned as they stand by SaveSettingsFromTemplate and
    // ApplyTemplateOnOpen, so a test sets them before it runs the command.
    int32_t AssignAnswer = 6;
    int32_t OpenAnswer = 0;
    bool Resetting = false;
    bool Clearing = false;

    void LoadTemplates(TMessTypID, bool hasCycles, bool) override
    {
        Calls << QStringLiteral("load templates%1").arg(hasCycles ? " kinetic" : "");
    }
    QStringList GetTemplateNames() const override { return Names; }
    bool TemplateExists(const QString& name, bool) override
    {
        return Names.contains(name) || Unreadable.contains(name);
    }
    std::unique_ptr<TTemplateXMLFile> LoadTemplateFile(const QString& name, bool, bool) override
    {
        // A name in Unreadable passes TemplateExists but gets null here, so a command can be shown
        // a template that is there and still fails to load.
        if (!Names.contains(name))
            return nullptr;
        return std::make_unique<TTemplateXMLFile>(name, ttProtocol);
    }
    int32_t ApplyTemplateOnOpen(const QString&, TSettingsType, const TIDString& id, TMessTypID, bool, bool) override
    {
        // The text holds the state at the moment of the call. For id 2, during a reload with the
        // reset flag set, it reads "apply on open 2 reloading resetting", which shows that the
        // flags were set before the run was opened and not only at some time.
        Calls << QStringLiteral("apply on open %1%2%3%4")
                     .arg(id.ID1, IsReloadingTestRun() ? " reloading" : "", Resetting ? " resetting" : "",
                         Clearing ? " clearing" : "");
        return OpenAnswer;
    }
    int32_t SaveSettingsFromTemplate(TTemplateXMLFile* file, TSettingsType, const TIDString& id, TMessTypID, bool,
        const TCellArray&, bool withLayout, pugi::xml_node layout) override
    {
        // A null layout node adds nothing. Template T for id 2 with a layout and a node named L
        // gives "settings from T for 2 with layout node L".
        Calls << QStringLiteral("settings from %1 for %2%3").arg(file->Name, id.ID1, withLayout ? " with layout" : "")
                + (layout ? QStringLiteral(" node ") + QString::fromUtf8(layout.attribute("Name").value()) : QString());
        return AssignAnswer;
    }
    std::unique_ptr<TTemplateXMLFile> CreateTemplateFromTestRun(
        TSettingsType, const TIDString& id, TTemplateType, bool, TMessTypID) override
    {
        Calls << "template from run " + id.ID1;
        return std::make_unique<TTemplateXMLFile>(QString(), ttProtocol);
    }
    bool SaveTemplateAs(TTemplateXMLFile*, const QString& name, const QString& description, bool) override
    {
        Calls << "save template " + name + ": " + description;
        return true;
    }
    void SetSettingsReset(bool resetting, bool clearing) override
    {
        // Not written to the list; the flags show in the next "apply on open" text instead. They
        // stay set until the caller turns them off with another call.
        Resetting = resetting;
        Clearing = clearing;
    }
};

// The layout manager: a user layout is one "Layout" node named by UserLayout; ApplyChange plays a changed layout
// applied to the bound chain between the two callbacks.
class ScriptedLayouts : public RecordingLayouts {
public:
    using RecordingLayouts::RecordingLayouts;
    QString UserLayout; // empty: the protocol's
    std::function<void()> Before;
    std::function<void()> After;
    void SetCallbacks(std::function<void()> before, std::function<void()> after) override
    {
        // The base class gets its copies first. After the moves below, the two parameters can no
        // longer be relied on to hold the callbacks.
        RecordingLayouts::SetCallbacks(before, after);
        Before = std::move(before);
        After = std::move(after);
    }
    bool IsUserLayout() const override { return !UserLayout.isEmpty(); }
    void SaveLayoutToNode(pugi::xml_node node, bool, bool, bool) override
    {
        Calls << QStringLiteral("layout saved");
        // With the protocol's layout the node gets no child at all, so the absence of "Layout" is
        // what tells the two cases apart when the node is read later.
        if (!UserLayout.isEmpty())
            node.append_child("Layout").append_attribute("Name") = UserLayout.toUtf8().constData();
    }
    void LoadLayoutFromNode(pugi::xml_node node, int32_t shape, double width, bool changed) override
    {
        // pugixml answers a null node or a missing attribute with an empty text, so such a node
        // leads back to the protocol's layout and IsUserLayout turns false.
        UserLayout = QString::fromUtf8(node.attribute("Name").value());
        Calls << QStringLiteral("layout restored %1 shape %2 width %3%4")
                     .arg(UserLayout)
                     .arg(shape)
                     .arg(width)
                     .arg(changed ? " changed" : "");
    }
    void Clear() override
    {
        UserLayout.clear();
        Calls << QStringLiteral("layout cleared");
    }
    void ShowChangeLayoutDialog(bool) override { Calls << QStringLiteral("change layout dialog"); }
    void ShowCreateLayoutDialog() override { Calls << QStringLiteral("create layout dialog"); }
    void ShowAssignLayoutDialog(bool) override { Calls << QStringLiteral("assign layout dialog"); }
    void ShowManageLayoutsDialog() override { Calls << QStringLiteral("manage layouts"); }
    // The manager applies a changed layout: the callbacks around the change.
    void ApplyChange(const std::function<void()>& change)
    {
        // Before runs while the old layout still stands, and After when the change is done. Each
        // of the three may be unset, so this also works if no callbacks were registered.
        if (Before)
            Before();
        if (change)
            change();
        if (After)
            After();
    }
};

// A template dialog the test confirms by hand.
class ScriptedTemplateDialog : public ITemplateDialog {
public:
    ScriptedTemplateDialog(QStringList& calls, int mode, const QString& name)
        : Calls(calls)
        , Mode(mode)
        , Name(name)
    { }
    QStringList& Calls;
    int Mode;
    QString Name;
    QString EnteredName;
    QString Description;
    QString ButtonName;
    QStringList DescriptionLines;
    QString Preselected;
    std::unique_ptr<TTemplateXMLFile> Selected;
    std::function<void(ITemplateDialog&)> OnConfirm;

    void SetOnConfirm(std::function<void(ITemplateDialog&)> handler) override { OnConfirm = std::move(handler); }
    QString GetTemplateName() const override { return EnteredName; }
    QString GetDescription() const override { return Description; }
    QString GetButtonName() const override { return ButtonName; }
    // The dialog keeps the file; the pointer holds until the next Confirm or the end of the
    // dialog.
    TTemplateXMLFile* GetSelectedTemplate() const override { return Selected.get(); }
    void SetDescriptionLines(const QStringList& lines) override { DescriptionLines = lines; }
    void SelectTemplateByName(const QString& name) override { Preselected = name; }
    void Show() override { Calls << QStringLiteral("template dialog %1 '%2'").arg(Mode).arg(Name); }
    // The user chose a template (and a caption) and pressed OK.
    void Confirm(const QString& templateName, const QString& caption = QString())
    {
        // The fields are filled before the handler is called, because the handler reads the choice
        // back through the getters. The handler must have been set by then: calling an empty
        // std::function throws.
        Selected = std::make_unique<TTemplateXMLFile>(templateName, ttProtocol);
        EnteredName = templateName;
        ButtonName = caption;
        OnConfirm(*this);
    }
};

class ScriptedMicroplateView : public IMicroplateViewDialog {
public:
    explicit ScriptedMicroplateView(QStringList& calls)
        : Calls(calls)
    { }
    QStringList& Calls;
    // Holds the last state passed in; a test reads it through the factory's LayoutView.
    bool ChangeEnabled = true;
    void SetChangeLayoutEnabled(bool enabled) override { ChangeEnabled = enabled; }
    void Show() override { Calls << QStringLiteral("layout view"); }
    void Close() override { }
};

class TemplateSettingsFactory : public THeadlessSettingsFactory {
public:
    explicit TemplateSettingsFactory(QStringList& calls)
        : Calls(calls)
        , Layouts(calls)
        , Templates(calls)
    { }
    QStringList& Calls;
    ScriptedLayouts Layouts;
    ScriptedTemplateManager Templates;
    // Null until a dialog is created, then a plain pointer into an object that the caller of
    // CreateTemplateDialog owns. It must not be used after that owner has let the dialog go; the
    // same goes for LayoutView.
    ScriptedTemplateDialog* LastDialog = nullptr;
    ScriptedMicroplateView* LayoutView = nullptr;
    ILayoutManager& GetLayoutManager() override { return Layouts; }
    ITemplateManager& GetTemplateManager() override { return Templates; }
    std::unique_ptr<ITemplateDialog> CreateTemplateDialog(
        const QString& name, bool, TMessTypID, TTemplateDialogMode mode) override
    {
        // The raw pointer is taken before the return hands the ownership over.
        auto dialog = std::make_unique<ScriptedTemplateDialog>(Calls, int(mode), name);
        LastDialog = dialog.get();
        return dialog;
    }
    std::unique_ptr<IMicroplateViewDialog> CreateMicroplateViewDialog() override
    {
        auto view = std::make_unique<ScriptedMicroplateView>(Calls);
        LayoutView = view.get();
        return view;
    }

private:
    // Declared last, so that the factory is entered in the slot after its managers are built and
    // is destroyed first, and no one can reach them through it too early or too late.
    TScopedGuiSlot<ISettingsFactory> m_install {Gui().Settings, this};
};

// The window's side of a reload. Its lines stand in the same list as those of the managers, so a
// test can tell whether the window was taken down before or after a template or layout was
// applied.
class RecordingReloadWindow : public IRunReloadWindow {
public:
    explicit RecordingReloadWindow(QStringList& calls)
        : Calls(calls)
    { }
    QStringList& Calls;
    void HideWorkingPanel() override { Calls << QStringLiteral("hide working panel"); }
    void CloseKineticRangeDialog() override { Calls << QStringLiteral("close range dialog"); }
    void UncheckCrosshairBoxes() override { Calls << QStringLiteral("crosshair boxes off"); }
    void ClearPlateSelection() override { Calls << QStringLiteral("clear plate selection"); }
    void HoldProcessInfo(bool held) override
    {
        Calls << (held ? QStringLiteral("hold info") : QStringLiteral("release info"));
    }
    void ReloadManagerWindowIfShown() override { Calls << QStringLiteral("reload manager list"); }
    void RefreshLegendAndViews() override { Calls << QStringLiteral("refresh views"); }
};

// The base class is complete before the members here are built, which is why pages, views, charts
// and commands can be handed on in the initializers. One reload object is shared by the template,
// reset and layout commands.
struct TemplateFixture : MainWindowFixture {
    TemplateFixture()
        : templateFactory(pages.Calls)
        , window(pages.Calls)
        , reload(pages, views, window, charts.Charts, workflow, *activation, *lifecycle)
        , templates(commands, reload)
        , reset(pages, reload)
        , layouts(pages, views, commands, workflow, *activation, *lifecycle, reload)
    { }
    ScriptedTemplateManager& Templates() { return templateFactory.Templates; }
    ScriptedLayouts& Layouts() { return templateFactory.Layouts; }
    // Needs a dialog that a command has opened and still keeps; before the first one the pointer
    // is null.
    ScriptedTemplateDialog& Dialog() { return *templateFactory.LastDialog; }
    QStringList CallsFrom(const QString& first) const
    {
        // Cuts off what the set-up wrote before the step of interest. The entry must match as a
        // whole: from "b" the list a, b, c gives b, c, and a text that does not occur gives an
        // empty list.
        const qsizetype at = pages.Calls.indexOf(first);
        return at < 0 ? QStringList() : pages.Calls.mid(at);
    }

    // Members are built in this order, whatever the order of the initializers. The factory comes
    // first so that it is in its slot when the commands are built, and reload comes before the
    // three that take it; moving them would pass on references to objects not built yet.
    TemplateSettingsFactory templateFactory;
    RecordingReloadWindow window;
    TTestRunReload reload;
    TTemplateCommands templates;
    TSettingsReset reset;
    TLayoutCommands layouts;
};

} // namespace kivo::test
