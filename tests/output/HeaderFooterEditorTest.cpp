// The header and footer dialog's logic: cutting texts into pieces, in-place editing, field and picture insertion,
// rows, borders, disabling, OK and Cancel, and the ".KHF" exchange through scripted file dialogs in a temporary
// installation where nothing but the chosen archive is ever written.
#include "output/HeaderFooterEditor.h"

#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/errors/LogInterface.h"
#include "data/zip/ZipArchive.h"
#include "platform/FileFailureHook.h"
#include "tests/support/ProgramInstallationFixture.h"
#include "tests/support/RecordingLog.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Resolves "#PageTitle#" and "#PageNo#" as the generator would; other texts stay.
void resolveTitleAndPage(int32_t pageNo, int32_t, const QString& title, const QString& text, QString& result)
{
    // The title goes in first, so a "#PageNo#" inside a title would be resolved as well.
    result = text;
    result.replace(QStringLiteral("#PageTitle#"), title).replace(QStringLiteral("#PageNo#"), QString::number(pageNo));
}

// Gives null for a picture column, so callers that dereference the result directly need a cell
// known to hold text.
THeaderFooterTextCol* textCol(THeaderFooterCol* col)
{
    return dynamic_cast<THeaderFooterTextCol*>(col);
}

// A header of one row (left text given) and a footer of two rows.
std::unique_ptr<THeaderFooterTable> tableOf(const QString& left, int rows = 1)
{
    // Needs at least one row, because the text goes into row 0; the other cells stay as AddRow
    // made them.
    auto t = std::make_unique<THeaderFooterTable>(resolveTitleAndPage);
    for (int i = 0; i < rows; ++i)
        t->AddRow();
    textCol(t->GetRow(0)->FirstCol.get())->Text = left;
    return t;
}

// Tags other than left and center read the third column. A picture gives a marker text, so it
// can't be mistaken for an empty text cell.
QString firstText(const THeaderFooterTable* t, int row = 0, int tag = HFTagLeft)
{
    THeaderFooterTableRow* r = t->GetRow(row);
    THeaderFooterCol* col = tag == HFTagLeft ? r->FirstCol.get()
        : tag == HFTagCenter                 ? r->SecondCol.get()
                                             : r->ThirdCol.get();
    return textCol(col) ? textCol(col)->Text : QStringLiteral("<picture>");
}

// The blue rectangle covers x 5 to 24 and y 5 to 14, so the pixel (10, 10) that later tests probe
// is blue; on a lost or blank picture it would not be.
QImage picture300()
{
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(5, 5, 20, 10, Qt::blue);
    return image;
}

// Receives what OK hands over and owns it. Calls tells "never applied" apart from "applied with a
// null table", which is how a disabled footer arrives.
struct Applied {
    int Calls = 0;
    std::unique_ptr<THeaderFooterTable> Header;
    std::unique_ptr<THeaderFooterTable> Footer;
};

// Starts each test with a one-row header whose left cell mixes text and a placeholder, and a
// two-row footer with plain text.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.OnApply = [this](std::unique_ptr<THeaderFooterTable> h, std::unique_ptr<THeaderFooterTable> f) {
            ++applied.Calls;
            applied.Header = std::move(h);
            applied.Footer = std::move(f);
        };
        // Both tables die at the end of SetUp while the editor goes on using their contents, so
        // SetTables must copy them.
        const auto header = tableOf(QStringLiteral("word #PageNo#"));
        const auto footer = tableOf(QStringLiteral("Hello World"), 2);
        editor.SetTables(header.get(), footer.get());
    }
    THeaderFooterEditor editor {resolveTitleAndPage};
    Applied applied;
    // The first member picks the table, as in Table(bool): false is the header, true the footer.
    // Row numbers start at 0.
    const THFCell headerLeft {false, 0, HFTagLeft};
    const THFCell footerLeft {true, 0, HFTagLeft};
};

} // namespace

TEST(HeaderFooterPieces, CutAndJoin)
{
    using P = std::vector<THFPiece>;
    const THFPiece empty {false, QString()};
    struct Case {
        const char* Text;
        P Pieces;
        const char* Joined;
    };
    // A plain piece stands before, between and after placeholders, empty if need be, so two
    // adjacent placeholders give five pieces. Joining restores the text except after an unclosed
    // "#": that tail is dropped when cutting, and "a #open" comes back as "a ".
    const Case cases[] = {
        {"word #PageNo#", {{false, "word "}, {true, "#PageNo#"}, empty}, "word #PageNo#"},
        {"#PageNo##NoPages#", {empty, {true, "#PageNo#"}, empty, {true, "#NoPages#"}, empty}, "#PageNo##NoPages#"},
        {"", {empty}, ""},
        {"plain", {{false, "plain"}}, "plain"},
        {"a #open", {{false, "a "}, empty}, "a "},
        {"## x", {empty, {true, "##"}, {false, " x"}}, "## x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const P pieces = CutHFText(QString::fromUtf8(c.Text));
        EXPECT_EQ(pieces, c.Pieces);
        EXPECT_EQ(JoinHFPieces(pieces), QString::fromUtf8(c.Joined));
    }
    EXPECT_EQ(ShownHFFontSize(12), 12);
    EXPECT_EQ(ShownHFFontSize(13), 9);
    EXPECT_EQ(ShownHFFontSize(72), 72);
    const QStringList fields = THeaderFooterEditor::FieldDescriptions();
    // Stops before first() would run on an empty list. The count is fixed here, so a new field has
    // to be reflected in this number.
    ASSERT_EQ(fields.size(), 23);
    EXPECT_EQ(fields.first(), QStringLiteral("Page number"));
    EXPECT_EQ(THeaderFooterEditor::FieldCode(QStringLiteral("Title of the page")), QStringLiteral("#PageTitle#"));
    // An unknown description comes back unchanged, which is why inserting "xyz" further down puts
    // in those very letters.
    EXPECT_EQ(THeaderFooterEditor::FieldCode(QStringLiteral("not a field")), QStringLiteral("not a field"));
}

TEST_F(Editor, EditingCellsDeletingAPlaceholderAndOk)
{
    EXPECT_EQ(editor.CellCaption(headerLeft), QStringLiteral("word 1"));
    EXPECT_EQ(editor.State(headerLeft), THFCellState::Idle);
    editor.SelectCell(headerLeft);
    EXPECT_EQ(editor.State(headerLeft), THFCellState::Edited);
    EXPECT_TRUE(editor.EditorOpen());
    EXPECT_EQ(editor.Pieces(), (std::vector<THFPiece> {{false, "word "}, {true, "#PageNo#"}, {false, ""}}));
    EXPECT_EQ(editor.CurrentPiece(), 2) << "the last plain piece takes the keyboard";

    // Clicking a placeholder selects it as a whole; clicking a plain piece clears that selection,
    // and then there is nothing to delete.
    editor.ClickPiece(1);
    EXPECT_EQ(editor.SelectedPlaceholder(), 1);
    editor.ClickPiece(0);
    EXPECT_EQ(editor.SelectedPlaceholder(), -1);
    EXPECT_FALSE(editor.DeleteSelectedPlaceholder());
    editor.ClickPiece(1);
    EXPECT_TRUE(editor.DeleteSelectedPlaceholder());
    // Only the placeholder goes: "word " and the empty last piece remain as two separate pieces.
    EXPECT_EQ(editor.Pieces().size(), 2u);

    // Another cell commits the edit; the label then reads with the edited title.
    editor.SelectCell(footerLeft);
    EXPECT_EQ(firstText(editor.Table(false)), QStringLiteral("word "));
    EXPECT_EQ(editor.State(headerLeft), THFCellState::Idle);
    // A field code typed into a plain piece is stored as ordinary text and works as a placeholder
    // once the cell is committed.
    editor.SetPieceText(0, QStringLiteral("#PageTitle#"));
    // The footer cell is still being edited here, so Ok has to commit it before copying the
    // tables.
    editor.Ok();
    ASSERT_EQ(applied.Calls, 1);
    EXPECT_EQ(firstText(applied.Header.get()), QStringLiteral("word "));
    EXPECT_EQ(firstText(applied.Footer.get()), QStringLiteral("#PageTitle#"));
    EXPECT_EQ(editor.CellCaption(footerLeft), QStringLiteral("Page Titel"));
    EXPECT_NE(applied.Header.get(), editor.Table(false)) << "copies are handed";

    // A rebuild reads "Page Title" again.
    editor.SetTables(editor.Table(false), editor.Table(true));
    EXPECT_EQ(editor.CellCaption(footerLeft), QStringLiteral("Page Title"));
}

TEST_F(Editor, InsertingFieldsAtTheCaretOverASelectionAndIntoPictures)
{
    struct Case {
        const char* Name;
        int Start;
        int End;
        int Placeholder; // selected placeholder piece, -1 none
        const char* Field;
        const char* Text;
    };
    // Offsets count characters within piece 0. In "Hello World" 5 is just after "Hello", 6 to 11
    // covers "World", which the code then replaces, and 11 alone is the end of the text.
    const Case cases[] = {
        {"at the caret", 5, 5, -1, "Current date", "Hello#Date# World"},
        {"over a selection", 6, 11, -1, "Current date", "Hello #Date#"},
        {"at the start", 0, 0, -1, "Page number", "#PageNo#Hello World"},
        {"unknown text", 11, 11, -1, "xyz", "Hello Worldxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Run by hand for each case, because the previous insertion changed the footer text that
        // the offsets refer to.
        SetUp();
        editor.SelectCell(footerLeft);
        // The caret belongs to the open edit, so the cell has to be selected first.
        editor.SetCaret(0, c.Start, c.End);
        editor.InsertField(QString::fromUtf8(c.Field));
        EXPECT_TRUE(editor.EditorOpen()) << "the editor reopens on the new text";
        // Selecting no cell closes the edit and commits it, so the table can be read afterwards.
        editor.SelectCell(std::nullopt);
        EXPECT_EQ(firstText(editor.Table(true)), QString::fromUtf8(c.Text));
    }

    // A selected placeholder takes the code.
    editor.SelectCell(headerLeft);
    editor.ClickPiece(1);
    editor.InsertField(QStringLiteral("Current time"));
    // Cancel doesn't roll back the editor's own tables: the new code stays in the header. What
    // makes it a cancel is that OnApply isn't called.
    editor.Cancel();
    EXPECT_EQ(firstText(editor.Table(false)), QStringLiteral("word #Time#"));
    EXPECT_EQ(applied.Calls, 0);

    // A picture cell becomes a text cell with the code, opened for editing.
    editor.SelectCell(THFCell {true, 1, HFTagRight});
    // The picture replaces the text column of the selected cell. Such a cell is Selected, not
    // Edited, since it has no text to open an editor on.
    editor.InsertPicture(picture300(), 300);
    EXPECT_TRUE(editor.IsPicture({true, 1, HFTagRight}));
    EXPECT_EQ(editor.State({true, 1, HFTagRight}), THFCellState::Selected);
    EXPECT_FALSE(editor.EditorOpen());
    editor.InsertField(QStringLiteral("Page number"));
    EXPECT_EQ(editor.State({true, 1, HFTagRight}), THFCellState::Edited);
    // The first Escape just leaves the edit and keeps the inserted code; only the next one, with
    // nothing open, reports a cancel.
    editor.Escape();
    EXPECT_FALSE(editor.Selected());
    EXPECT_EQ(firstText(editor.Table(true), 1, HFTagRight), QStringLiteral("#PageNo#"));
    EXPECT_TRUE(editor.Escape()) << "without an edit Escape cancels";
}

TEST_F(Editor, RowsPicturesBordersDisablingAndDefaults)
{
    int rebuilds = 0;
    // Counts rebuild requests over the picture and row changes below; the check is a lower bound,
    // so extra rebuilds do no harm.
    editor.OnRebuild = [&] { ++rebuilds; };
    editor.SelectCell(THFCell {true, 1, HFTagCenter});
    editor.InsertPicture(picture300(), 300);
    // The tag decides what the button deletes: a cell tag clears that cell's picture, HFTagRow
    // removes the whole row.
    editor.RowButtonClick({true, 1, HFTagCenter});
    EXPECT_FALSE(editor.IsPicture({true, 1, HFTagCenter})) << "the picture's delete gives an empty text";
    EXPECT_EQ(firstText(editor.Table(true), 1, HFTagCenter), QString());
    editor.SelectCell(footerLeft);
    // Leaves an edit open in the row about to go. Row 1 then moves up to index 0, so committing
    // the edit after the removal would write "dropped" into the wrong row.
    editor.SetPieceText(0, QStringLiteral("dropped"));
    editor.RowButtonClick({true, 0, HFTagRow});
    EXPECT_EQ(editor.RowCount(true), 1) << "the row's own edit is dropped with it";
    editor.AddRow(false);
    EXPECT_EQ(editor.RowCount(false), 2);
    EXPECT_GE(rebuilds, 3);

    // Borders: all four lock "Framed", unchecking it clears them; pens follow.
    struct Step {
        int Border; // -1: Framed
        bool Checked;
        // Indexed by the hb constants, in the order left, top, bottom, right.
        std::array<bool, 4> Boxes;
        bool Framed;
    };
    // Each step starts from the state the one before it left, so the order matters. After the
    // fourth box the frame is complete and locked, and unchecking left has no effect until
    // "Framed" itself is unchecked.
    const Step steps[] = {
        {hbLeft, true, {true, false, false, false}, false},
        {hbTop, true, {true, true, false, false}, false},
        {hbBottom, true, {true, true, true, false}, false},
        {hbRight, true, {true, true, true, true}, true},
        {hbLeft, false, {true, true, true, true}, true}, // locked
        {-1, false, {false, false, false, false}, false},
        {-1, true, {true, true, true, true}, true},
    };
    for (const Step& s : steps) {
        if (s.Border < 0)
            editor.SetFramed(false, s.Checked);
        else
            editor.SetBorder(false, s.Border, s.Checked);
        const THFBorderBoxes& boxes = editor.Borders(false);
        EXPECT_EQ(boxes.Checked, s.Boxes) << s.Border << s.Checked;
        EXPECT_EQ(boxes.Framed, s.Framed);
        EXPECT_EQ(boxes.Locked, s.Framed);
        // The line styles must follow after each step, because the table, not the boxes, is what
        // gets handed over and exported.
        EXPECT_EQ(editor.Table(false)->LeftLine.Style, s.Boxes[hbLeft] ? psSolid : psClear);
        EXPECT_EQ(editor.Table(false)->BottomLine.Style, s.Boxes[hbBottom] ? psSolid : psClear);
    }
    // The arguments are the editor's own tables, so SetTables must copy them before it releases
    // the old ones.
    editor.SetTables(editor.Table(false), editor.Table(true));
    EXPECT_TRUE(editor.Borders(false).Framed) << "a rebuild reads the pens";
    // The steps changed the header alone; border boxes are kept per table.
    EXPECT_FALSE(editor.Borders(true).Checked[hbTop]);

    // "Disable Footer": OK hands none while the footer stays for the export.
    editor.SetDisabled(true, true);
    EXPECT_TRUE(editor.Table(true));
    // Disabling works at this point only: the footer is left out of what OnApply receives, while
    // Table and ExchangeDocument still give it.
    editor.Ok();
    EXPECT_TRUE(applied.Header);
    EXPECT_FALSE(applied.Footer);
    EXPECT_TRUE(editor.ExchangeDocument().contains("<Footer>\n    <HeaderFooterTable"));

    // Enabling a missing table gives an empty one.
    editor.TakeTables(nullptr, nullptr);
    // A table that is absent counts as disabled, although SetDisabled was never called for the
    // header.
    EXPECT_TRUE(editor.Disabled(false));
    editor.SetDisabled(false, false);
    ASSERT_TRUE(editor.Table(false));
    // The new table has no rows at all, so a row must be added before any cell can be addressed.
    EXPECT_EQ(editor.RowCount(false), 0);

    // Called with true for the footer and false for the header; the editor takes over the tables
    // returned.
    editor.DefaultTables = [](bool footer) { return tableOf(footer ? QStringLiteral("F") : QStringLiteral("H")); };
    editor.CreateDefaults();
    EXPECT_EQ(firstText(editor.Table(false)), QStringLiteral("H"));
    EXPECT_EQ(firstText(editor.Table(true)), QStringLiteral("F"));
    EXPECT_FALSE(editor.Disabled(true));
}

TEST(HeaderFooterPictures, ResolutionFromTheFile)
{
    TempDir dir;
    // Saves the BMP in memory so its header can be changed before it reaches the disk. Offset 38
    // is the horizontal resolution in dots per metre: 14 bytes of file header plus 24 into the
    // info header. Returns the path, so the case table can create its files inline.
    const auto bmp = [&](const QString& name, int dotsPerMetre) {
        QImage image = picture300();
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        // The writer may round the field: write it as the header stores it.
        qToLittleEndian<qint32>(dotsPerMetre, bytes.data() + 38);
        dir.WriteFile(name, bytes);
        return dir.FilePath(name);
    };
    struct Case {
        const char* Name;
        QString Path;
        bool Read;
        int Resolution;
    };
    QImage png = picture300();
    // The same density as the 300 dpi BMP, yet 96 is expected below: for a PNG the stored
    // resolution is not used.
    png.setDotsPerMeterX(11811);
    png.save(dir.FilePath(QStringLiteral("p.png")));
    // Has the right extension and first two bytes, so the picture must be refused because decoding
    // fails.
    dir.WriteFile(QStringLiteral("bad.bmp"), "BM not a picture");
    // 11811 dots per metre * 0.0254 = 299.9994 dots per inch, so the result has to be rounded;
    // cutting off the fraction would give 299. A stored 0 means no resolution and falls back to
    // 96.
    const Case cases[] = {
        {"300 dpi BMP", bmp(QStringLiteral("a.bmp"), 11811), true, 300},
        {"BMP without resolution", bmp(QStringLiteral("b.bmp"), 0), true, 96},
        {"PNG", dir.FilePath(QStringLiteral("p.png")), true, 96},
        {"broken", dir.FilePath(QStringLiteral("bad.bmp")), false, 0},
        {"missing", dir.FilePath(QStringLiteral("none.bmp")), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage image;
        int resolution = 0;
        EXPECT_EQ(LoadHFPicture(c.Path, image, resolution), c.Read);
        // After a failed read the image and resolution aren't looked at, so the 0 in those cases
        // is only a filler.
        if (c.Read) {
            EXPECT_EQ(resolution, c.Resolution);
            EXPECT_EQ(image.size(), QSize(60, 30));
            EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::blue));
        }
    }
}

namespace {

// A file that can't be opened reads as empty, the same as an empty file; where existence matters,
// look for the path in tree().
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives the exchange tests a temporary installation and an editor whose tables cover what an
// archive must carry: font settings, a picture, border lines and placeholders.
class HeaderFooterExchange : public ProgramInstallationFixture {
protected:
    void SetUp() override
    {
        // Has to come first: the directory that the following lines write to is set up by the base
        // fixture.
        ProgramInstallationFixture::SetUp();
        MainDir = QStringLiteral("C:\\Program\\");
        // The user's own file of the name the old program wrote and deleted.
        dir.WriteFile(QStringLiteral("Documents/KivoHeaderFooter.XML"), "mine");
        auto header = tableOf(QStringLiteral("#PageTitle# and text"), 2);
        auto* text = textCol(header->GetRow(0)->FirstCol.get());
        text->Font.Name = QStringLiteral("DejaVu Serif");
        text->Font.PointSize = 14;
        text->Font.Bold = true;
        text->Font.Color = 0x0000FF;
        auto logo = std::make_unique<THeaderFooterBmpCol>();
        logo->SetBitmap(picture300(), 300);
        // The assignment destroys the text column that AddRow put there and hands the picture
        // column to the row.
        header->GetRow(1)->ThirdCol = std::move(logo);
        header->TopLine.Style = psSolid;
        header->LeftLine.Style = psSolid;
        // The footer is a temporary that is gone after this statement, which works because
        // SetTables copies.
        editor.SetTables(header.get(), tableOf(QStringLiteral("Page #PageNo#")).get());
    }
    // Maps each file under the root, hidden ones included, to its bytes. Comparing two such maps
    // reveals a file that was created, removed or changed, including temporary files left behind.
    QMap<QString, QByteArray> tree() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, fileBytes(path));
        }
        return files;
    }
    // Imports the archive bytes; the tree must stay as it was apart from the archive itself.
    bool importBytes(const QByteArray& archive)
    {
        dir.WriteFile(QStringLiteral("In.KHF"), archive);
        const auto before = tree();
        // The answer must be queued before Import runs, since Import asks the file dialog at once.
        dialogs.EnqueueFile(native(QStringLiteral("In.KHF")));
        const bool read = editor.Import(nullptr);
        EXPECT_EQ(tree(), before);
        return read;
    }

    THeaderFooterEditor editor {resolveTitleAndPage};
    ScopedScriptedFileDialogs dialogs;
    RecordingLog log;
    // Declared after log and therefore destroyed before it, so the installed pointer never
    // outlives the object it points to.
    TScopedInstall<ILogManager> logInstall {LogManagerInstance(), &log};
};

} // namespace

TEST_F(HeaderFooterExchange, ExportThenImportRestoresBothTablesAndWritesOnlyTheArchive)
{
    const QByteArray document = editor.ExchangeDocument();
    EXPECT_TRUE(document.startsWith("<?xml version=\"1.0\""));
    EXPECT_LT(document.indexOf("<Header>"), document.indexOf("<Footer>"));

    const auto before = tree();
    // The chosen name has no extension; Export adds ".KHF", as the archive path below expects.
    dialogs.EnqueueFile(native(QStringLiteral("Out")));
    EXPECT_TRUE(editor.Export(nullptr));
    const TFileDialogRequest request = dialogs.Requests().back();
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.SuggestedName, native(QStringLiteral("Program/External/KivoHeaderFooter.KHF")));
    EXPECT_EQ(request.Filters, QStringList {QStringLiteral("ZEP Norimat header and footer file (*.KHF)")});
    auto after = tree();
    const QString arc = native(QStringLiteral("Out.KHF"));
    ASSERT_TRUE(after.contains(arc));
    // With the archive taken out, the two snapshots must be equal, so any other file touched by
    // the export fails the test.
    after.remove(arc);
    EXPECT_EQ(after, before) << "the documents folder keeps the user's file";

    THeaderFooterEditor other {resolveTitleAndPage};
    // Starts with a different header and no footer, so the import has to replace one table and
    // create the other.
    other.SetTables(tableOf(QStringLiteral("other")).get(), nullptr);
    dialogs.EnqueueFile(arc);
    EXPECT_TRUE(other.Import(nullptr));
    // Comparing the whole documents covers fonts, texts, borders and picture data in one go; the
    // checks after it look at the restored objects themselves.
    EXPECT_EQ(other.ExchangeDocument(), document);
    const auto* logo = dynamic_cast<THeaderFooterBmpCol*>(other.Table(false)->GetRow(1)->ThirdCol.get());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->Resolution, 300);
    EXPECT_EQ(logo->Bitmap.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_TRUE(other.Borders(false).Checked[hbTop]);
    EXPECT_FALSE(other.Disabled(true));
    EXPECT_EQ(fileBytes(native(QStringLiteral("Documents/KivoHeaderFooter.XML"))), "mine");
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(HeaderFooterExchange, ForeignDamagedAndMissingArchivesChangeNothing)
{
    const QByteArray kept = editor.ExchangeDocument();
    // A valid archive of the current document, used below as the source for the truncated one.
    const QByteArray good = ZipOneEntry(QString::fromLatin1(HeaderFooterEntryName), kept, QDateTime());
    struct Case {
        const char* Name;
        QByteArray Archive;
        const char* Says;
    };
    // The cases fail at different stages: finding the entry, unpacking, parsing the XML and
    // reading a table from it. Half of a ZIP file lacks the central directory, which stands at its
    // end.
    const Case cases[] = {
        {"another entry", ZipOneEntry(QStringLiteral("Other.XML"), kept, QDateTime()), "holds no entry"},
        {"truncated", good.left(good.size() / 2), "unzip of"},
        {"not an archive", "plain text", "unzip of"},
        {"a table that cannot be read",
            ZipOneEntry(QString::fromLatin1(HeaderFooterEntryName),
                "<HeaderAndFooterDefinition><Header/><Footer><HeaderFooterTable><HFRows><HFRowSettings>"
                "<FirstCol ColType=\"Bitmap\"><Bitmap>$424DXY</Bitmap></FirstCol></HFRowSettings></HFRows>"
                "</HeaderFooterTable></Footer></HeaderAndFooterDefinition>",
                QDateTime()),
            "cannot be read"},
        {"not XML", ZipOneEntry(QString::fromLatin1(HeaderFooterEntryName), "<Header", QDateTime()),
            "no well-formed XML"},
        // pugixml would read it as U+0000 and cut the text there.
        {"a reference that wraps around to U+0000",
            ZipOneEntry(QString::fromLatin1(HeaderFooterEntryName),
                QByteArray(kept).replace("and text", "and &#4294967296;text"), QDateTime()),
            "no well-formed XML"},
    };
    // If this text were absent, replace() would change nothing and the last case would hold a
    // perfectly good document.
    ASSERT_TRUE(kept.contains("and text"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Message boxes add up over the cases, so each round compares with the count at its own
        // start.
        const int shown = boxes.Count();
        EXPECT_FALSE(importBytes(c.Archive));
        // Both tables must survive a refusal, so an import may replace them only after the whole
        // document has been read.
        EXPECT_EQ(editor.ExchangeDocument(), kept);
        // Refused, and the user is told why.
        ASSERT_EQ(boxes.Count(), shown + 1);
        EXPECT_TRUE(boxes.Last().Text.contains(QLatin1String(c.Says))) << boxes.Last().Text.toStdString();
    }
    // A document without the root gives neither table.
    EXPECT_TRUE(importBytes(ZipOneEntry(QString::fromLatin1(HeaderFooterEntryName), "<Other/>", QDateTime())));
    // Well-formed XML with another root counts as read, not refused: the import returns true and
    // both tables are gone, which also makes the footer read as disabled.
    EXPECT_FALSE(editor.Table(false));
    EXPECT_TRUE(editor.Disabled(true));
}

TEST_F(HeaderFooterExchange, AFailedWriteKeepsTheOldArchive)
{
    dir.WriteFile(QStringLiteral("Old.KHF"), "old archive");
    const QString arc = native(QStringLiteral("Old.KHF"));
    {
        // Fails the rename that puts the finished archive in place of the old one. The block ends
        // the failure before the old file is read back.
        ScopedFileFailure failure(FileCall::Rename, 1);
        dialogs.EnqueueFile(arc);
        EXPECT_FALSE(editor.Export(nullptr));
    }
    // The old bytes survive only if the new archive is written under another name first; writing
    // straight into the target would already have destroyed them.
    EXPECT_EQ(fileBytes(arc), "old archive");
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Export Error"));
}
