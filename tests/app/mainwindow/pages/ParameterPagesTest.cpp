/*
 * Runs the parameter pages against fake controllers that write their name and action to one shared
 * list. ParamFactory puts itself into the GUI's slot for view factories, so the controllers the
 * pages create are the fakes. PagesFixture supplies the hooks, which write to the same list or set
 * plain flags. Because the list is shared, comparing it checks both the calls and their order.
 */
#include "app/mainwindow/pages/ParameterPages.h"

#include "app/mainwindow/pages/PageSwitch.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "views/HeadlessViews.h"
#include "views/ViewsFactory.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kivo;
using namespace kivo::test;

namespace {

class ParamFake : public THeadlessParamViewController {
public:
    explicit ParamFake(QString name, QStringList& calls)
        : Name(std::move(name))
        , Calls(calls)
    { }
    QString Name;
    QStringList& Calls;
    std::function<void(const QString&)> OnComment;
    bool Fails = false; // resize and export raise
    void Build(const TParameterList* parameters, bool) override { Calls << Name + (parameters ? " build" : " empty"); }
    void Resize() override
    {
        Calls << Name + " resize";
        if (Fails)
            throw std::runtime_error("resize failed");
    }
    void ExportToExcel(const THeaderInfo& header) override
    {
        // The suffix betrays a note that is still in the header: the fixture's header always
        // carries one, so a plain "protocol excel" means it was emptied on the way.
        Calls << Name + " excel" + (header.DisplayModeNote.isEmpty() ? "" : " with note");
        if (Fails)
            throw std::runtime_error("export failed");
    }
    void SetOnCommentChanged(std::function<void(const QString&)> handler) override { OnComment = std::move(handler); }
};

class ParamFactory : public THeadlessViewsFactory {
public:
    QStringList Calls;
    ParamFake* Protocol = nullptr;
    std::unique_ptr<IParamViewController> CreateProtocolViewController() override
    {
        auto c = std::make_unique<ParamFake>("protocol", Calls);
        Protocol = c.get();
        return c;
    }
    std::unique_ptr<IParamViewController> CreateTechParamViewController() override
    {
        return std::make_unique<ParamFake>("hidden", Calls);
    }
    std::unique_ptr<IParamViewController> CreateUserParamViewController() override
    {
        return std::make_unique<ParamFake>("user", Calls);
    }

private:
    // Comes after Calls and Protocol, so both exist when the slot receives this object and are
    // destroyed only after it.
    TScopedGuiSlot<IViewsFactory> m_install {Gui().Views, this};
};

struct PagesFixture {
    ParamFactory factory;
    QStringList& calls = factory.Calls;
    bool locked = false;
    bool hourglass = false;
    TProcessChain* chain = nullptr;
    // Has to stay the last data member: the hooks capture this, and pages is then built after and
    // destroyed before the factory, list and flags they use.
    TParameterPages pages {Hooks()};
    TParameterPagesHooks Hooks()
    {
        TParameterPagesHooks h;
        h.SetDeleteShortcuts = [this](bool del) { calls << (del ? "del on" : "del off"); };
        h.ViewsLocked = [this] { return locked; };
        h.SetViewsLocked = [this](bool on) { locked = on; };
        h.HeaderInfo = [] {
            TSpectrumHeaderInfo header;
            header.DisplayModeNote = "Absorbance values are displayed as OD";
            return std::optional<TSpectrumHeaderInfo>(header);
        };
        h.CurrentChain = [this] { return chain; };
        h.SetHourglass = [this](bool on) { hourglass = on; };
        return h;
    }
};

TEST(ParameterPages, DelBelongsToTheProtocolPageWhileItShows)
{
    PagesFixture f;
    EXPECT_TRUE(f.pages.DeleteKeyFree());
    f.pages.PageShown(TPageIndex::Protocol);
    EXPECT_FALSE(f.pages.DeleteKeyFree());
    // These two steps together may add only one "del on"; a second switch would break the exact
    // list below.
    f.pages.PageShown(TPageIndex::HiddenParameters);
    f.pages.ProtocolHidden();
    EXPECT_TRUE(f.pages.DeleteKeyFree());
    EXPECT_EQ(f.calls, (QStringList {"del off", "del on"}));
}

TEST(ParameterPages, ResizeOnlyWhenVisibleAndExportsWithoutTheAbsorbanceNote)
{
    PagesFixture f;
    f.pages.Resized(TPageIndex::Protocol, false);
    // A visible page still skips the resize while the views are locked; once unlocked, the same
    // call logs it and leaves the lock off.
    f.locked = true;
    f.pages.Resized(TPageIndex::Protocol, true);
    EXPECT_FALSE(f.calls.contains("protocol resize"));
    f.locked = false;
    f.pages.Resized(TPageIndex::Protocol, true);
    EXPECT_FALSE(f.locked) << "unlocked after";
    // The false that held back the protocol page does not hold back this one, hence "hidden
    // resize" in the list.
    f.pages.Resized(TPageIndex::HiddenParameters, false);
    f.pages.ExportProtocol();
    f.pages.ExportHiddenParameters();
    EXPECT_EQ(f.calls, (QStringList {"protocol resize", "hidden resize", "protocol excel", "hidden excel"}));
}

// A failing re-layout or export leaves neither the views locked nor the hourglass on.
TEST(ParameterPages, FailuresUnlockTheViewsAndRestoreTheCursor)
{
    PagesFixture f;
    // Makes the page create its controller, since factory.Protocol is null before that and Fails
    // could not be set.
    f.pages.Protocol();
    ASSERT_TRUE(f.factory.Protocol);
    f.factory.Protocol->Fails = true;
    EXPECT_THROW(f.pages.Resized(TPageIndex::Protocol, true), std::runtime_error);
    EXPECT_FALSE(f.locked);
    EXPECT_THROW(f.pages.ExportProtocol(), std::runtime_error);
    EXPECT_FALSE(f.hourglass);
    EXPECT_EQ(f.calls, (QStringList {"protocol resize", "protocol excel"}));
}

TEST(ParameterPages, FillAndTheCommentOfTheCurrentRun)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    PagesFixture f;
    f.pages.Fill(window.Current(), false);
    EXPECT_EQ(f.calls, (QStringList {"protocol build", "hidden build"}));
    f.calls.clear();
    // Without a chain the controllers are still built, but with null parameters, which the fakes
    // log as "empty". The user page shows up here with true, but not above with false.
    f.pages.Fill(nullptr, true);
    EXPECT_EQ(f.calls, (QStringList {"protocol empty", "hidden empty", "user empty"}));

    ASSERT_TRUE(f.factory.Protocol && f.factory.Protocol->OnComment);
    f.factory.Protocol->OnComment("no chain: ignored");
    f.chain = window.Current();
    f.factory.Protocol->OnComment("checked twice");
    EXPECT_EQ(window.Current()->Comment(), "checked twice");
}

} // namespace
