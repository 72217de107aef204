/*
 * Drives the data access layer against files in a temporary installation and checks what is left
 * on disk, for quoted text tables, XML data packets and XML documents. The tests write a file by
 * hand or prepare a dataset, open, edit or post it through the layer, then read the file back past
 * the layer. Recorded errors are counted as part of the contract: a damaged file gives nullptr and
 * one error, a missing table gives nullptr and none, and EDatabaseError is thrown for a refused
 * field value or post. The lock test holds a table's lock while a second thread writes.
 */
#include "data/ASCIIAdapter.h"
#include "core/XMLDocument.h"
#include "data/DataAccessLayer.h"
#include "data/LogManager.h"
#include "platform/FileLock.h"
#include "tests/data/DalFixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

using namespace kivo;

namespace {

const QString kLogging = QStringLiteral("Logging");
// The header line a new log table starts with, byte for byte: quoted names, commas and a CR LF
// end. The tests build the expected file contents on it.
const QByteArray kLogHeader = "'Type','Entry','Detail','LoggedBy','Time'\r\n";

class ASCIIAdapterTest : public ::testing::Test {
protected:
    QString logFile(const char* table) const
    {
        return inst.Native(QStringLiteral("AppData/Local/KIVO/Log/") + QLatin1String(table) + QStringLiteral(".txt"));
    }
    QString systemFile(const QString& name) const { return inst.Native(QStringLiteral("Program/System/") + name); }
    // Replaces the whole table with the given bytes, past the layer and its lock; no line ends are
    // added or translated, which the tests of torn lines need.
    void writeLog(const QByteArray& text) const
    {
        QFile f(logFile("userlog"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // layer finds the installation and the recorders in place and goes away before them.
    test::TempInstallation inst;
    test::ScopedRecordingErrors errors;
    ScopedScriptedMessageBoxes boxes;
    test::ScopedDataAccessLayer dal;
};

// Tells a file replaced by a new one (new inode) from one written in place (same inode); 0 means
// the file could not be looked up.
ino_t inodeOf(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Collects one field over the records the dataset shows, and leaves it standing behind the last
// one.
QStringList texts(TDataSet* ds, const char* field)
{
    QStringList list;
    for (ds->First(); !ds->Eof(); ds->Next())
        list.append(ds->FieldByName(QLatin1String(field)).AsString());
    return list;
}

} // namespace

TEST(SplitQuotedLineTest, Values)
{
    struct Case {
        const char* line;
        QStringList values;
        bool wellFormed = true;
    };
    // A doubled quote inside a quoted value stands for one quote, so in the last case the comma
    // after it still belongs to the value: a',b and then c. A comma at the line end opens one
    // more, empty value, while an empty line has none. After a malformed value the rest of the
    // line is dropped, as 'a'x,'b' shows.
    const Case cases[] = {
        {"", {}},
        {"'a','b'", {"a", "b"}},
        {"'a,b','c'", {"a,b", "c"}},
        {"'','x'", {"", "x"}},
        {"plain,'q'", {"plain", "q"}},
        {"'a','b',", {"a", "b", ""}},
        {"'open", {"open"}, false},
        {"'a'x,'b'", {"a"}, false},
        {"no'quotes'here", {"noquoteshere"}},
        {"'it''s','x'", {"it's", "x"}},
        {"'''','''a'''", {"'", "'a'"}},
        {"'a'',b','c'", {"a',b", "c"}},
    };
    for (const Case& c : cases) {
        // Preset to the opposite of the expected answer, so the test fails if the function leaves
        // it unset.
        bool wellFormed = !c.wellFormed;
        EXPECT_EQ(SplitQuotedLine(QLatin1String(c.line), QLatin1Char(','), &wellFormed), c.values) << c.line;
        EXPECT_EQ(wellFormed, c.wellFormed) << c.line;
    }
    // CR and LF each become a space, which is why two spaces appear; a value can thus not break
    // its record into two lines.
    EXPECT_EQ(QuotedLine({"a", "two\r\nlines", ""}), QStringLiteral("'a','two  lines',''"));
    const QStringList quoted {"it's", "'", "a',b", "''"};
    EXPECT_EQ(QuotedLine(quoted), QStringLiteral("'it''s','''','a'',b',''''''"));
    EXPECT_EQ(SplitQuotedLine(QuotedLine(quoted)), quoted);
}

TEST_F(ASCIIAdapterTest, LogTableIsCreatedAndEachPostAppendsOneLine)
{
    // As the log manager does it: a prepared dataset names the fields, the table is created from it.
    std::unique_ptr<TDataSet> d
        = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omPrepare, DefaultSessionName, true);
    ASSERT_TRUE(d && d->Active());
    EXPECT_EQ(d->FieldCount(), 0);
    d->FieldDefs() = {TFieldDef {QStringLiteral("Type"), ftInteger}, TFieldDef {QStringLiteral("Entry"), ftString, 50},
        TFieldDef {QStringLiteral("Detail"), ftString, 254}, TFieldDef {QStringLiteral("LoggedBy"), ftString, 50},
        TFieldDef {QStringLiteral("Time"), ftDateTime}};
    ASSERT_TRUE(dal->CreateTableFromDataSet(d.get(), QStringLiteral("userlog"), false));
    EXPECT_EQ(test::ReadAll(logFile("userlog")), kLogHeader);

    std::unique_ptr<TDataSet> e
        = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omPrepare, DefaultSessionName, false);
    ASSERT_EQ(e->FieldCount(), 5);
    // The reopened table knows its fields from the header line, which holds names but no sizes;
    // text fields then get 254 characters.
    EXPECT_EQ(e->FieldDefs()[2], (TFieldDef {QStringLiteral("Detail"), ftString, 254}));
    e->Append();
    e->FieldByName(QStringLiteral("Type")).SetAsInteger(2);
    e->FieldByName(QStringLiteral("Entry")).SetAsString(QStringLiteral("Open"));
    e->FieldByName(QStringLiteral("Detail")).SetAsString(QStringLiteral("a;\rb;"));
    e->FieldByName(QStringLiteral("LoggedBy")).SetAsString(QStringLiteral("TLogManager"));
    e->Post();
    EXPECT_EQ(test::ReadAll(logFile("userlog")), kLogHeader + "'2','Open','a; b;','TLogManager',''\r\n");
    e->Append();
    // Cut to the field's 254 characters; the fields left unset are written as empty quoted values.
    e->FieldByName(QStringLiteral("Entry")).SetAsString(QString(300, QLatin1Char('x')));
    e->Post();
    EXPECT_EQ(test::ReadAll(logFile("userlog")),
        kLogHeader + "'2','Open','a; b;','TLogManager',''\r\n" + "'','" + QByteArray(254, 'x') + "','','',''\r\n");
    // Records in the file are not the prepared dataset's to change.
    e->First();
    e->Edit();
    e->FieldByName(QStringLiteral("Entry")).SetAsString(QStringLiteral("Changed"));
    // The refused Post leaves the dataset in its edit, so Cancel has to end it before the deletion
    // is tried. DeleteCurRec then answers false and records no error.
    EXPECT_THROW(e->Post(), EDatabaseError);
    e->Cancel();
    EXPECT_FALSE(dal->DeleteCurRec(e.get(), false));

    std::unique_ptr<TDataSet> all
        = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omOpen, DefaultSessionName, true);
    EXPECT_EQ(texts(all.get(), "LoggedBy"), (QStringList {"TLogManager", ""}));
    EXPECT_EQ(errors.Count(), 0);
}

// A last line without its line end is what a killed writer left. It can look whole (a cut just behind the first
// quote of a doubled one reads as a shorter value), so it is never read as a record; the next writer moves it
// into the side file and reports it, once.
TEST_F(ASCIIAdapterTest, TornLastLineIsSetAsideNeverReadAsARecord)
{
    const QByteArray whole = "'0','a','b','c','d'\r\n";
    const char* fragments[] = {
        "'1','x','y','z','t'", // cut just before the line end
        "'1','x','y','z','t'\r", // cut between CR and LF
        "'1','x','y", // cut inside a value
        "'1','x','y','z','it'", // cut behind the first quote of "it''s"
    };
    const QString side = logFile("userlog") + QStringLiteral(".torn");
    // Both ways of writing have to deal with the fragment: an append to the file, and a post into
    // an opened table, which rewrites it.
    for (bool rewrite : {false, true}) {
        for (const char* fragment : fragments) {
            SCOPED_TRACE(std::string(fragment) + (rewrite ? " (rewrite)" : " (append)"));
            // Starts each round without a side file or errors, so that the exact contents and the
            // count of 1 below belong to this fragment.
            QFile::remove(side);
            errors.Clear();
            writeLog(kLogHeader + whole + fragment);
            std::unique_ptr<TDataSet> reader
                = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omOpen, DefaultSessionName, !rewrite);
            ASSERT_TRUE(reader);
            // Reading skips the fragment silently; the report comes with the first write.
            EXPECT_EQ(reader->RecordCount(), 1);
            EXPECT_EQ(errors.Count(), 0);

            QByteArray expected = kLogHeader + whole;
            if (rewrite) {
                reader->Edit();
                reader->FieldByName(QStringLiteral("Entry")).SetAsString(QStringLiteral("e"));
                reader->Post();
                expected.replace("'a'", "'e'");
            } else {
                std::unique_ptr<TDataSet> writer
                    = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omPrepare, DefaultSessionName, false);
                for (const char* type : {"2", "3"}) { // the second append finds nothing to set aside
                    writer->Append();
                    writer->FieldByName(QStringLiteral("Type")).SetAsString(QLatin1String(type));
                    writer->Post();
                    expected += "'" + QByteArray(type) + "','','','',''\r\n";
                }
            }
            EXPECT_EQ(test::ReadAll(logFile("userlog")), expected);
            // The side file gets the fragment unchanged plus a line end, so the one cut between CR
            // and LF ends in CR CR LF.
            EXPECT_EQ(test::ReadAll(side), QByteArray(fragment) + "\r\n");
            ASSERT_EQ(errors.Count(), 1);
            EXPECT_TRUE(errors.Last().Message.contains(QLatin1String("incomplete line")))
                << errors.Last().Message.toStdString();
        }
    }
}

TEST_F(ASCIIAdapterTest, TableWithoutAWholeHeaderLineGetsOne)
{
    // The first append of a new table, killed: not even its header line is whole.
    writeLog("'Type','En");
    // The log entry goes through the ordinary append: it sets the cut header aside, writes a whole
    // one and then its own line.
    std::unique_ptr<TDataSet> entry = TLogDataSet::OpenLogEntry(lkInformation);
    ASSERT_TRUE(entry);
    TLogDataSet::SetEntry(entry.get(), QStringLiteral("after"));
    ASSERT_TRUE(TLogDataSet::PostLogEntry(entry.get()));
    const QList<QByteArray> lines = test::ReadAll(logFile("userlog")).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0] + "\n", kLogHeader);
    EXPECT_TRUE(lines[1].startsWith("'1','after'")) << lines[1].toStdString();
    EXPECT_EQ(test::ReadAll(logFile("userlog") + QStringLiteral(".torn")), "'Type','En\r\n");
}

TEST_F(ASCIIAdapterTest, OpeningReadsWithoutWritingAndPostingRewritesOnce)
{
    QByteArray content = kLogHeader;
    for (int i = 0; i < 50; ++i)
        content += "'1','e" + QByteArray::number(i) + "','d','me','t'\r\n";
    writeLog(content);
    const ino_t inode = inodeOf(logFile("userlog"));
    // Read-only while the dataset is opened for editing: opening must not need write access, and
    // the unchanged bytes and inode show that it did not write.
    QFile(logFile("userlog")).setPermissions(QFileDevice::ReadOwner);

    std::unique_ptr<TDataSet> ds
        = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omOpen, DefaultSessionName, false);
    ASSERT_TRUE(ds && ds->Active());
    EXPECT_EQ(ds->RecordCount(), 50);
    EXPECT_EQ(test::ReadAll(logFile("userlog")), content);
    EXPECT_EQ(inodeOf(logFile("userlog")), inode);

    QFile(logFile("userlog")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The filter leaves one of 50 rows in view, which is the trap: a rewrite from the visible rows
    // would lose the other 49.
    ds->SetFilter(QStringLiteral("Entry = 'e7'"));
    ds->SetFiltered(true);
    ASSERT_EQ(ds->RecordCount(), 1);
    ds->Edit();
    ds->FieldByName(QStringLiteral("Detail")).SetAsString(QStringLiteral("changed"));
    ds->Post();
    // The whole table, filtered-out rows included, each once; the file was replaced, not rewritten in place.
    EXPECT_EQ(test::ReadAll(logFile("userlog")), QByteArray(content).replace("'e7','d'", "'e7','changed'"));
    EXPECT_NE(inodeOf(logFile("userlog")), inode);
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(ASCIIAdapterTest, HeaderOnlyMissingAndDamagedTextTables)
{
    writeLog(kLogHeader);
    std::unique_ptr<TDataSet> ds
        = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omOpen, DefaultSessionName, true);
    ASSERT_TRUE(ds && ds->Active());
    EXPECT_EQ(ds->FieldCount(), 5);
    EXPECT_TRUE(ds->IsEmpty());

    EXPECT_EQ(dal->CreateDataSet(QStringLiteral("errlog"), kLogging, omOpen, DefaultSessionName, true), nullptr);
    EXPECT_EQ(errors.Count(), 0);

    // A damaged line is reported, never padded or cut into a record.
    const char* damaged[][2] = {
        {"'1','2','3','4','5','6'", "holds 6 values"},
        {"'1','2','3','4'", "holds 4 values"},
        {"", "holds 0 values"},
        {"'1','2','3','4','5", "not closed"},
        {"'1','2','3','4','5'x", "not closed"},
    };
    for (const auto& c : damaged) {
        errors.Clear();
        writeLog(kLogHeader + "'1','a','b','c','d'\r\n" + c[0] + "\r\n");
        EXPECT_EQ(dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omOpen, DefaultSessionName, true), nullptr)
            << c[0];
        ASSERT_EQ(errors.Count(), 1) << c[0];
        EXPECT_TRUE(errors.Last().Message.contains(QLatin1String(c[1]))) << errors.Last().Message.toStdString();
        EXPECT_TRUE(errors.Last().Message.contains(QLatin1String("Line 3"))) << errors.Last().Message.toStdString();
    }
}

// Text tables promise fields of 254 characters, but a file may hold longer values: they are read whole and a
// rewrite keeps them; only values set through a field are cut to its size.
TEST_F(ASCIIAdapterTest, LongValuesReadWholeAndSurviveARewrite)
{
    // The three records hold one value above the 254 characters, one exactly at them and one with
    // a bare CR inside, which does not end the line and reads as a space.
    const QByteArray longDetail(300, 'd');
    const QByteArray content = kLogHeader + "'1','a','" + longDetail + "','me','t'\r\n" + "'1','b','"
        + QByteArray(254, 'e') + "','me','t'\r\n" + "'1','c','carriage\rreturn','me','t'\r\n";
    writeLog(content);
    std::unique_ptr<TDataSet> ds
        = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omOpen, DefaultSessionName, false);
    ASSERT_TRUE(ds && ds->Active());
    EXPECT_EQ(texts(ds.get(), "Detail"),
        (QStringList {QString::fromLatin1(longDetail), QString(254, QLatin1Char('e')), "carriage return"}));
    // A field grows to the longest value in the file, 300 here, and has at least the 254 of a text
    // field.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Detail")).Size(), 300);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Entry")).Size(), 254);

    ds->Last();
    ds->Edit();
    // 400 characters are cut to each field's own size: 254 for Entry, 300 for Detail, since the
    // first record widened it.
    ds->FieldByName(QStringLiteral("Entry")).SetAsString(QString(400, QLatin1Char('x')));
    ds->FieldByName(QStringLiteral("Detail")).SetAsString(QString(400, QLatin1Char('y')));
    ds->Post();
    EXPECT_EQ(test::ReadAll(logFile("userlog")),
        QByteArray(content).replace(
            "'c','carriage\rreturn'", "'" + QByteArray(254, 'x') + "','" + QByteArray(300, 'y') + "'"));
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(ASCIIAdapterTest, FileOperationsOnTextTables)
{
    writeLog(kLogHeader + "'1','a','b','c','d'\r\n");
    std::unique_ptr<TDataSet> ds
        = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omOpen, DefaultSessionName, true);
    EXPECT_TRUE(dal->ExistsTable(QStringLiteral("userlog"), kLogging, DefaultSessionName));
    EXPECT_FALSE(dal->ExistsTable(QStringLiteral("errlog"), kLogging, DefaultSessionName));
    EXPECT_EQ(dal->GetFileSize(QStringLiteral("userlog"), kLogging), QFileInfo(logFile("userlog")).size());
    EXPECT_EQ(dal->GetDBName(ds.get()), kLogging);
    // The layer answers with the Windows path, without a closing backslash, while logFile gives
    // the path on the host.
    EXPECT_EQ(dal->GetDirectory(ds.get()), QStringLiteral("C:\\AppData\\Local\\KIVO\\Log"));
    EXPECT_EQ(dal->GetFileExtension(ds.get()), QStringLiteral("txt"));
    EXPECT_TRUE(dal->GetTableName(ds.get()).isEmpty()); // only binary tables name their file
    EXPECT_EQ(dal->GetFieldSize(ds.get(), QStringLiteral("Detail")), 0);
    EXPECT_EQ(dal->BlobFileSize(QStringLiteral("userlog"), kLogging), 0);

    // A refill finds the table again by its name.
    QFile f(logFile("userlog"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Added past the layer, so the open dataset cannot know of it until FillDataSet reads the file
    // again.
    f.write("'2','e','f','g','h'\r\n");
    f.close();
    dal->FillDataSet(ds.get());
    ASSERT_TRUE(ds->Active());
    EXPECT_EQ(texts(ds.get(), "Entry"), (QStringList {"a", "e"}));

    EXPECT_TRUE(dal->DeleteTable(ds.get()));
    EXPECT_FALSE(QFileInfo::exists(logFile("userlog")));
    // Deleting a table whose file is gone counts as done and records nothing.
    EXPECT_TRUE(dal->DeleteTable(ds.get()));
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(ASCIIAdapterTest, MeasurementTypeTableAsDataPacket)
{
    QByteArray packet
        = R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
          R"(<FIELD attrname="Conf" fieldtype="i4"/><FIELD attrname="Method" fieldtype="string" WIDTH="20"/>)"
          R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)";
    const char* const methods[] = {"MESSID_FLUO1", "MESSID_LUMI", "MESSID_SPECTRO"};
    for (int i = 0; i < 3; ++i)
        packet += "<ROW Conf=\"" + QByteArray::number(i + 1) + "\" Method=\"" + methods[i] + "\"/>";
    packet += "</ROWDATA></DATAPACKET>";
    QFile f(systemFile(QStringLiteral("MessTypDefinition.xml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(packet);
    f.close();

    // The filter is on from the start, but the rows it hides are loaded: switching it off brings
    // up the other two without a new open.
    std::unique_ptr<TDataSet> ds = dal->CreateFilteredDataSet(QStringLiteral("MessTypDefinition"),
        QStringLiteral("MessTypDB"), omOpen, QStringLiteral("Conf = 3"), DefaultSessionName, true);
    ASSERT_TRUE(ds && ds->Active());
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Method")).AsString(), QStringLiteral("MESSID_SPECTRO"));
    EXPECT_EQ(dal->GetFileExtension(ds.get()), QStringLiteral("xml"));
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 3);

    EXPECT_EQ(
        dal->CreateDataSet(QStringLiteral("Missing"), QStringLiteral("MessTypDB"), omOpen, DefaultSessionName, true),
        nullptr);
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(ASCIIAdapterTest, DataPacketsRoundTripThroughPost)
{
    std::unique_ptr<TDataSet> proto = dal->CreateDataSet(
        QStringLiteral("Kinds"), QStringLiteral("DBMapping"), omPrepare, DefaultSessionName, false);
    ASSERT_TRUE(proto);
    EXPECT_FALSE(proto->Active()); // XML tables come back closed when prepared
    // One field per type under test; the true at the end makes S a required field.
    proto->FieldDefs() = {TFieldDef {QStringLiteral("S"), ftString, 10, 0, true},
        TFieldDef {QStringLiteral("I"), ftInteger}, TFieldDef {QStringLiteral("F"), ftFloat},
        TFieldDef {QStringLiteral("B"), ftBoolean}, TFieldDef {QStringLiteral("D"), ftDate},
        TFieldDef {QStringLiteral("T"), ftDateTime}, TFieldDef {QStringLiteral("M"), ftMemo}};
    std::unique_ptr<TDataSet> t = dal->CreateTableFromDataSet(proto.get(), QStringLiteral("Kinds"), false);
    ASSERT_TRUE(t && t->Active());
    t->Append();
    EXPECT_THROW(t->Post(), EDatabaseError); // S is required
    // The refused record is still being inserted, so these values complete it rather than start
    // another; the count of 2 below confirms that. The characters in S need escaping in XML.
    t->FieldByName(QStringLiteral("S")).SetAsString(QStringLiteral("<&\"quoted\">"));
    t->FieldByName(QStringLiteral("I")).SetAsInteger(-7);
    // 0.1 has no exact binary form, so it comes back equal only if enough digits are written.
    t->FieldByName(QStringLiteral("F")).SetAsFloat(0.1);
    t->FieldByName(QStringLiteral("B")).SetAsBoolean(true);
    t->FieldByName(QStringLiteral("D")).SetAsDate(QDate(2024, 3, 5));
    t->FieldByName(QStringLiteral("T")).SetAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 2, 33, 120)));
    t->FieldByName(QStringLiteral("M")).SetAsString(QStringLiteral("line 1\r\nline 2"));
    EXPECT_THROW(t->FieldByName(QStringLiteral("I")).SetAsString(QStringLiteral("x")), EDatabaseError);
    t->Post();
    t->Append();
    // The remaining fields stay null, which the packet has to tell from 0 and from an empty text.
    t->FieldByName(QStringLiteral("S")).SetAsString(QStringLiteral("nulls"));
    t->Post();

    std::unique_ptr<TDataSet> back
        = dal->CreateDataSet(QStringLiteral("Kinds"), QStringLiteral("DBMapping"), omOpen, DefaultSessionName, true);
    ASSERT_TRUE(back && back->Active());
    EXPECT_EQ(back->FieldDefs(), t->FieldDefs());
    ASSERT_EQ(back->RecordCount(), 2);
    back->First();
    t->First();
    for (int i = 0; i < back->FieldCount(); ++i)
        EXPECT_EQ(back->Fields(i).Value(), t->Fields(i).Value()) << i;
    EXPECT_EQ(back->FieldByName(QStringLiteral("F")).AsFloat(), 0.1);
    back->Next();
    EXPECT_TRUE(back->FieldByName(QStringLiteral("I")).IsNull());
    EXPECT_TRUE(back->FieldByName(QStringLiteral("M")).IsNull());
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(ASCIIAdapterTest, DamagedDataPacketsAreReportedNotRaised)
{
    // In order: XML cut short, a wrong root, an unknown field type, a text in an integer field,
    // and a packet without fields. Each has to give a message with the same beginning, and no
    // exception may leave CreateDataSet.
    const char* const packets[] = {
        "<DATAPACKET><METADATA>",
        "<OTHER/>",
        R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="X" fieldtype="bytes"/></FIELDS></METADATA></DATAPACKET>)",
        R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="X" fieldtype="i4"/></FIELDS></METADATA>)"
        R"(<ROWDATA><ROW X="seven"/></ROWDATA></DATAPACKET>)",
        R"(<DATAPACKET><METADATA><FIELDS/></METADATA></DATAPACKET>)",
    };
    for (const char* p : packets) {
        errors.Clear();
        QFile f(systemFile(QStringLiteral("Broken.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(p);
        f.close();
        EXPECT_EQ(dal->CreateDataSet(
                      QStringLiteral("Broken"), QStringLiteral("KIVODefaults"), omOpen, DefaultSessionName, true),
            nullptr)
            << p;
        ASSERT_EQ(errors.Count(), 1) << p;
        EXPECT_TRUE(errors.Last().Message.startsWith(QLatin1String("The data packet is damaged"))) << p;
    }
}

TEST_F(ASCIIAdapterTest, XmlDocuments)
{
    const QString folder = inst.Native(QStringLiteral("Program/System/Mapping/"));
    EXPECT_EQ(
        dal->GetXMLDocument(QStringLiteral("DbMap"), QStringLiteral("DBMapping"), DefaultSessionName, true), nullptr);
    EXPECT_EQ(
        dal->CreateXMLDocument(QStringLiteral("DbMap"), QStringLiteral("NoSuchDb"), DefaultSessionName, true), nullptr);
    // Drops whatever the two refusals above recorded, so that the later count of 0 covers the
    // saving and loading alone.
    errors.Clear();

    std::unique_ptr<TXMLDocument> doc
        = dal->CreateXMLDocument(QStringLiteral("DbMap"), QStringLiteral("DBMapping"), DefaultSessionName, true);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("DbMap.xml"))); // nothing written yet
    pugi::xml_node root = doc->Document().append_child("DbMap");
    root.append_child("TableVersion").text() = "1.0";
    // A text of one space, which is lost if the parser drops white space; the two loads below
    // differ in their last argument, which decides that.
    root.append_child("Space").text() = " ";
    // The document is written without indentation, as added white space would come back as text
    // for a reader that keeps it.
    ASSERT_TRUE(dal->SaveXMLDocument(doc.get(), QStringLiteral("DBMapping")));
    EXPECT_EQ(test::ReadAll(folder + QStringLiteral("DbMap.xml")),
        QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                   "\r\n<DbMap><TableVersion>1.0</TableVersion><Space> </Space></DbMap>"));

    std::unique_ptr<TXMLDocument> kept
        = dal->GetXMLDocument(QStringLiteral("DbMap"), QStringLiteral("DBMapping"), DefaultSessionName, true);
    ASSERT_TRUE(kept);
    EXPECT_STREQ(kept->DocumentElement().child("Space").text().get(), " ");
    std::unique_ptr<TXMLDocument> dropped
        = dal->GetXMLDocument(QStringLiteral("DbMap"), QStringLiteral("DBMapping"), DefaultSessionName, false);
    ASSERT_TRUE(dropped);
    EXPECT_STREQ(dropped->DocumentElement().child("Space").text().get(), "");
    EXPECT_EQ(errors.Count(), 0);

    // A damaged document: none, reported, and kept aside before anyone stores a new one under its name.
    QFile f(folder + QStringLiteral("DbMap.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<DbMap><open>");
    f.close();
    EXPECT_EQ(
        dal->GetXMLDocument(QStringLiteral("DbMap"), QStringLiteral("DBMapping"), DefaultSessionName, true), nullptr);
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(test::ReadAll(folder + QStringLiteral("DbMap.xml.bad")), QByteArray("<DbMap><open>"));
}

TEST_F(ASCIIAdapterTest, BinaryDataPacketsAreNotSupported)
{
    // Adds one database of the type atBinary to the repository by putting its row in front of the
    // closing tag.
    inst.WriteRepository(inst.RepositoryPacket().replace(
        "</ROWDATA>", R"(<ROW DBNAME="Bin" DBTYPE="atBinary" PATH="C:\Program\Bin" USERDB="0"/></ROWDATA>)"));
    errors.Clear();
    IDALInterface* other = dal.Get();
    // The repository is read again here, so it must have been written before. The unsupported
    // entry is reported once at this point, and a later request for one of its tables records an
    // error of its own.
    other->ResetDatabases();
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Last().Message, QStringLiteral("Table type not supported!"));
    EXPECT_TRUE(errors.Last().UserText.contains(QLatin1String("binary data packets are not supported")));
    errors.Clear();
    EXPECT_EQ(
        other->CreateDataSet(QStringLiteral("T"), QStringLiteral("Bin"), omPrepare, DefaultSessionName, true), nullptr);
    EXPECT_EQ(errors.Count(), 1);
}

TEST_F(ASCIIAdapterTest, TextTableWritesWaitForTheTableLock)
{
    // Another instance holds the lock of the (still missing) table while it creates the file itself.
    auto lock = std::make_unique<TFileLock>(TFileLock::lockPathFor(logFile("userlog")));
    // The lock path is derived from the table's path, so the lock can be held before the table
    // exists.
    ASSERT_TRUE(lock->isLocked());
    std::unique_ptr<TDataSet> d
        = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omPrepare, DefaultSessionName, true);
    d->FieldDefs() = {TFieldDef {QStringLiteral("Type")}, TFieldDef {QStringLiteral("Entry")}};
    std::unique_ptr<TDataSet> created;
    std::thread creator([&] { created = dal->CreateTableFromDataSet(d.get(), QStringLiteral("userlog"), false); });
    // Gives the thread time to reach the lock. A thread that starts late cannot make the check
    // fail, since it finds the lock held as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(QFileInfo::exists(logFile("userlog")));
    writeLog("'Type','Entry'\r\n'1','theirs'\r\n");
    // Release before join: the thread waits for the lock, so joining first would leave each side
    // waiting for the other. created may be read only after the join, as the thread writes it.
    lock.reset();
    creator.join();
    EXPECT_TRUE(created);
    EXPECT_EQ(test::ReadAll(logFile("userlog")), "'Type','Entry'\r\n'1','theirs'\r\n"); // found, not replaced

    // An append waits for the lock as well, and then adds only its line.
    std::unique_ptr<TDataSet> e
        = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omPrepare, DefaultSessionName, false);
    e->Append();
    e->FieldByName(QStringLiteral("Entry")).SetAsString(QStringLiteral("mine"));
    // Taken after Append and the field value, which touch memory only, so that it is Post alone
    // that meets the lock.
    lock = std::make_unique<TFileLock>(TFileLock::lockPathFor(logFile("userlog")));
    std::thread appender([&] { e->Post(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QFile f(logFile("userlog"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Stands for another instance's append under the lock. Its line has to come before ours, which
    // shows that Post looks for the end of the file after it got the lock and not before.
    f.write("'1','theirs too'\r\n");
    f.close();
    lock.reset();
    appender.join();
    EXPECT_EQ(test::ReadAll(logFile("userlog")), "'Type','Entry'\r\n'1','theirs'\r\n'1','theirs too'\r\n'','mine'\r\n");

    // A rewrite of the whole table waits too.
    std::unique_ptr<TDataSet> all
        = dal->CreateDataSet(QStringLiteral("userlog"), kLogging, omOpen, DefaultSessionName, false);
    ASSERT_EQ(all->RecordCount(), 3);
    all->Last();
    all->Edit();
    all->FieldByName(QStringLiteral("Entry")).SetAsString(QStringLiteral("changed"));
    // The table was opened and edited before the lock was taken, so waiting is up to Post; the
    // file must keep its old last line until the release.
    lock = std::make_unique<TFileLock>(TFileLock::lockPathFor(logFile("userlog")));
    std::thread rewriter([&] { all->Post(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(test::ReadAll(logFile("userlog")).endsWith("'','mine'\r\n"));
    lock.reset();
    rewriter.join();
    EXPECT_TRUE(test::ReadAll(logFile("userlog")).endsWith("'','changed'\r\n"));
    EXPECT_EQ(errors.Count(), 0);
}
