/*
 * Stands in for the print dialog and for the page output during a generator run. Two scoped
 * objects put factories into slots of Gui(). A dialog made there fills its list from its
 * arguments, and its modal show runs the test's script at once, which may change the list and the
 * options that the getters report. Parts go through short-lived views into one sink, so the
 * hand-overs can still be read after the run. A scoped object must outlive the use of whatever its
 * factory made, because those objects refer back to it.
 */
#pragma once
// The print pages dialog scripted by a test (its list kept as the dialog keeps it, its modal show running the
// script) and a page sink of fixed part sizes that records what the generator hands over.

#include "core/PrintTargets.h"
#include "output/PrintContracts.h"

#include <QImage>
#include <QPicture>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kivo::test {

class ScriptedPrintDialog : public IKivoPrintDialog {
public:
    // Header and footer are kept as plain pointers and not owned, so the tables behind the
    // arguments must outlive their use here.
    explicit ScriptedPrintDialog(const TPrintDialogArgs& args)
        : Args(args)
        , m_header(args.Header)
        , m_footer(args.Footer)
    {
        // As the dialog opens: one entry of each selected kind and sub-kind.
        if (!args.Kinds)
            return;
        // A kind comes before its sub-kinds, and a sub-kind is listed even if its parent is not
        // selected. With the parent and subs 0 and 2 selected, the list gets three entries, with
        // sub-indexes -1, 0 and 2.
        for (const auto& kind : *args.Kinds) {
            if (kind->Selected)
                AddPrintObject(kind.get(), QString(), -1, -1, -1, -1, -1, nullptr);
            for (int i = 0; i < kind->SubCount(); ++i)
                if (kind->GetSub(i)->Selected)
                    AddPrintObject(kind->GetSub(i), kind->Name + QLatin1Char(' '), i, -1, -1, -1, -1, nullptr);
        }
    }

    struct Item {
        QString Text;
        std::unique_ptr<TPrintObj> Object; // nullptr for a page break
    };

    TPrintDialogArgs Args;
    std::vector<Item> Items;
    bool IsLandscape = false;
    bool OrientationNotified = false;
    bool Fit = true;
    bool FitVisible = true;
    bool Rows = false;
    bool RowsVisible = true;
    int Destinations = 3;
    int CurrentDestination = 0;
    QString Html, Pdf, DefaultName;
    std::function<void(ScriptedPrintDialog&)> Script;
    int Shown = 0;

    void AddPrintObject(TPrintObjSetting* kind, const QString& prefix, int32_t subIndex, int32_t left, int32_t top,
        int32_t width, int32_t height, const TCommentSettings* comment) override
    {
        auto object = CreatePrintObject(kind, prefix, subIndex, left, top, width, height, comment);
        const QString text = object->EntryText();
        Items.push_back({text, std::move(object)});
        // A sub-kind counts for itself and for its parent, so a parent's count covers its own
        // entries plus those of its subs. Taking an entry out of Items does not lower either
        // count.
        ++kind->Count;
        if (kind->Parent)
            ++kind->Parent->Count;
    }
    void AddPageBreak() override { Items.push_back({QString::fromLatin1(PageBreakText), nullptr}); }
    bool Landscape() const override { return IsLandscape; }
    void SetLandscape(bool landscape, bool notify) override
    {
        IsLandscape = landscape;
        // Once a caller has asked for notification this stays true; a later silent change does not
        // clear it.
        OrientationNotified = OrientationNotified || notify;
    }
    bool FitCharts() const override { return Fit; }
    bool FitChartsVisible() const override { return FitVisible; }
    void SetFitCharts(bool on) override { Fit = on; }
    bool RowTables() const override { return Rows; }
    bool RowTablesVisible() const override { return RowsVisible; }
    void SetRowTables(bool on) override { Rows = on; }
    int DestinationCount() const override { return Destinations; }
    int Destination() const override { return CurrentDestination; }
    void SetDestination(int index) override { CurrentDestination = index; }
    QString HTMLFolder() const override { return Html; }
    QString PDFFolder() const override { return Pdf; }
    void SetFolders(const QString& htmlFolder, const QString& pdfFolder) override
    {
        Html = htmlFolder;
        Pdf = pdfFolder;
    }
    void SetDefaultFileName(const QString& name) override { DefaultName = name; }
    // A replacement table wins over the one from the arguments. After ReplaceHeader with no table
    // both pointers are null, so the answer is nullptr.
    THeaderFooterTable* Header() const override { return m_newHeader ? m_newHeader.get() : m_header; }
    THeaderFooterTable* Footer() const override { return m_newFooter ? m_newFooter.get() : m_footer; }
    // Ownership passes to the caller and the slot is left empty, so a second call gives nullptr,
    // as does a call when nothing was replaced.
    std::unique_ptr<THeaderFooterTable> TakeHeader() override { return std::move(m_newHeader); }
    std::unique_ptr<THeaderFooterTable> TakeFooter() override { return std::move(m_newFooter); }
    int EntryCount() const override { return int(Items.size()); }
    // The index is not checked; callers must stay within 0 and EntryCount() - 1.
    QString EntryText(int index) const override { return Items[size_t(index)].Text; }
    TPrintObj* Entry(int index) const override { return Items[size_t(index)].Object.get(); }
    void ShowModal() override
    {
        // Counted before the script runs, so the script already sees its own showing, and a show
        // without a script counts too.
        ++Shown;
        if (Script)
            Script(*this);
    }

    // As the header and footer dialog would: a new table, or none.
    void ReplaceHeader(std::unique_ptr<THeaderFooterTable> table)
    {
        // Dropping the original is what lets a null table mean "no header"; otherwise Header()
        // would fall back to the old one.
        m_header = nullptr;
        m_newHeader = std::move(table);
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const Item& item : Items)
            texts << item.Text;
        return texts;
    }

private:
    THeaderFooterTable* m_header;
    THeaderFooterTable* m_footer;
    std::unique_ptr<THeaderFooterTable> m_newHeader;
    std::unique_ptr<THeaderFooterTable> m_newFooter;
};

// Installs a factory of scripted dialogs for its lifetime; the last dialog made stays readable.
class ScopedScriptedPrintDialogs {
public:
    explicit ScopedScriptedPrintDialogs(std::function<void(ScriptedPrintDialog&)> prepare = {})
        : m_slot(Gui().PrintDialog, [this, prepare](const TPrintDialogArgs& args) -> std::unique_ptr<IKivoPrintDialog> {
            auto dialog = std::make_unique<ScriptedPrintDialog>(args);
            // Runs after the constructor has filled the list and before the script is wrapped
            // below, so this is the place to set Script. One assigned later through Last replaces
            // the wrapper, and Texts is then not updated.
            if (prepare)
                prepare(*dialog);
            Last = dialog.get();
            ++Made;
            // What the test reads after the run is copied before the generator frees the dialog.
            dialog->Script = [this, script = dialog->Script](ScriptedPrintDialog& d) {
                if (script)
                    script(d);
                Texts = d.Texts();
            };
            return dialog;
        })
    { }
    // The factory and the wrapped script both capture this object's address, so a copy would leave
    // them writing to the original.
    ScopedScriptedPrintDialogs(const ScopedScriptedPrintDialogs&) = delete;
    ScopedScriptedPrintDialogs& operator=(const ScopedScriptedPrintDialogs&) = delete;

    ScriptedPrintDialog* Last = nullptr; // valid only while the run lasts
    int Made = 0;
    QStringList Texts; // the list when the dialog closed

private:
    // Declared last, so it is built after the members that the factory writes to and is destroyed
    // before them.
    TScopedGuiMaker<TPrintDialogFactory> m_slot;
};

// Parts of a fixed size; each hand-over recorded; a page limit after so many parts.
class FakePartSink : public IPrintPartSink {
public:
    // AddPart fills Part and leaves Picture empty and Size invalid; AddPicture fills Picture and
    // Size and leaves Part null.
    struct Handed {
        QImage Part;
        QPicture Picture;
        QSize Size;
        QString Title;
        int UsedHeight = 0;
        bool ClosePage = false;
    };

    FakePartSink(QSize area, QSize part)
        : Area(area)
        , Part(part)
    { }

    QSize Area;
    QSize Part;
    int PixelsPerInch = 96;
    // Counts images and pictures together. With a limit of 2 the third hand-over gets prPageLimit,
    // is not recorded, and leaves position and pageIndex untouched.
    int Limit = 1000;
    std::vector<Handed> Handovers;
    // The position reported for the next hand-over. The sink does not advance it, so it stays the
    // same until a test changes it.
    int NextY = 0;

    int TargetPixelsPerInch(int) const override { return PixelsPerInch; }
    void GetPrintableAreaSize(int, int& width, int& height) override
    {
        width = Area.width();
        height = Area.height();
    }
    QSize PartSize(int, int) override { return Part; }
    QImage NewPart(int, int) override
    {
        // A part size without width or height yields a null image, which lets a test play a sink
        // that has no part to give.
        if (Part.isEmpty())
            return {};
        QImage image(Part, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so without the fill whatever is not drawn on would
        // vary between runs.
        image.fill(Qt::white);
        return image;
    }
    int AddPart(QImage part, const QString& title, int usedHeight, bool closePage, double, int& position,
        int& pageIndex) override
    {
        if (int(Handovers.size()) >= Limit)
            return prPageLimit;
        position = NextY;
        // Taken before the push, so it is zero-based and equals the index in Handovers. Each
        // hand-over thus reports a page of its own, whatever closePage says.
        pageIndex = int(Handovers.size());
        Handovers.push_back({std::move(part), QPicture(), QSize(), title, usedHeight, closePage});
        return prPlaced;
    }
    int AddPicture(const QPicture& picture, QSize size, const QString& title, int usedHeight, bool closePage, double,
        int& position, int& pageIndex) override
    {
        if (int(Handovers.size()) >= Limit)
            return prPageLimit;
        position = NextY;
        pageIndex = int(Handovers.size());
        Handovers.push_back({QImage(), picture, size, title, usedHeight, closePage});
        return prPlaced;
    }
};

// Installs a factory that hands out views of one sink for its lifetime.
class ScopedFakePartSink {
public:
    ScopedFakePartSink(QSize area, QSize part)
        : Sink(area, part)
        , m_slot(Gui().PrintPartSink,
              [this](TZEPPrinter*) -> std::unique_ptr<IPrintPartSink> { return std::make_unique<Forward>(Sink); })
    { }
    ScopedFakePartSink(const ScopedFakePartSink&) = delete;
    ScopedFakePartSink& operator=(const ScopedFakePartSink&) = delete;

    FakePartSink Sink;

private:
    // The factory must give away a unique_ptr, while the test keeps the sink. This view is what
    // gets freed; the records stay in Sink, shared by all views.
    class Forward : public IPrintPartSink {
    public:
        explicit Forward(FakePartSink& sink)
            : m_sink(sink)
        { }
        int TargetPixelsPerInch(int target) const override { return m_sink.TargetPixelsPerInch(target); }
        void GetPrintableAreaSize(int target, int& width, int& height) override
        {
            m_sink.GetPrintableAreaSize(target, width, height);
        }
        QSize PartSize(int neededHeight, int target) override { return m_sink.PartSize(neededHeight, target); }
        QImage NewPart(int neededHeight, int target) override { return m_sink.NewPart(neededHeight, target); }
        int AddPart(QImage part, const QString& title, int usedHeight, bool closePage, double scale, int& position,
            int& pageIndex) override
        {
            return m_sink.AddPart(std::move(part), title, usedHeight, closePage, scale, position, pageIndex);
        }
        int AddPicture(const QPicture& picture, QSize size, const QString& title, int usedHeight, bool closePage,
            double scale, int& position, int& pageIndex) override
        {
            return m_sink.AddPicture(picture, size, title, usedHeight, closePage, scale, position, pageIndex);
        }

    private:
        FakePartSink& m_sink;
    };
    // Declared after Sink, so the factory goes away before the sink its views refer to.
    TScopedGuiMaker<TPrintPartSinkFactory> m_slot;
};

} // namespace kivo::test
