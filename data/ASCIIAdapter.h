#pragma once
// The file adapter: databases that are plain folders of files. A table is one file named by the table and the
// extension of the database's type: XML data packets (atXML, ".xml"), text tables (atText and atCSV, ".txt") and
// binary data packets (atBinary, ".dat", which have no open format and are reported as not supported). XML
// documents of any database are the files name + ".xml" in its folder. Tables are held whole in memory
// (TASCIIDataSet); every file is replaced atomically.
//
// Text tables: one line per row ending in CR LF, the first line the field names; every value between single
// quotes, separated by "," ('Type','Entry','Detail','LoggedBy','Time'); a quote inside a value is doubled, line
// breaks inside a value are written (and read) as blanks. Several instances of the program write the same text table
// (the log): appending writes only the new lines, and appends and rewrites both hold the lock file "<file>.lock". Every
// field of a text table reads back as a text field of size 254; a longer value in the file is read whole and its
// field grows to hold it, so that rewriting a table never cuts what it holds (values set through a field are cut to
// its size). A prepared text dataset (mode 0) appends each record it posts as one line, after the lines already in
// the file.
//
// A line is written with its line end in one write, so a last line without its line end is what a killed writer
// left: it is never read as a record, and the next writer moves it into "<file>.torn" and reports it once.

#include "data/Adapters.h"
#include "data/ClientDataSet.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace kivo {

enum TASCIIType : quint8 { atUnknown = 0, atXML = 1, atCSV = 2, atText = 3, atBinary = 4 };

struct TASCIITypeMapEntry {
    const char* Name;
    TASCIIType Type;
    const char* Extension; // "" for the adapter's text extension
};
// The five type names, compared exactly; "atUnknown" is not served.
extern const TASCIITypeMapEntry TASCIITypeMap[5];

class TASCIIDatabase {
public:
    TASCIIDatabase(const QString& name, const QString& folder, TASCIIType type)
        : m_name(name)
        , m_folder(folder)
        , m_type(type)
    { }
    const QString& Name() const { return m_name; }
    // Windows form, as the repository gives it.
    const QString& Folder() const { return m_folder; }
    TASCIIType Type() const { return m_type; }

private:
    QString m_name;
    QString m_folder;
    TASCIIType m_type;
};

// Splits a line of a text table into its values (separator outside quotes); an empty line gives none.
// *wellFormed is false when a quoted value is not closed or its closing quote is followed by anything but the
// separator (the values up to there are returned).
QStringList SplitQuotedLine(const QString& line, QChar separator = QLatin1Char(','), bool* wellFormed = nullptr);
// One line of a text table, without its line end.
QString QuotedLine(const QStringList& values, QChar separator = QLatin1Char(','));
// One line of a text table as stored: UTF-8, ending in CR LF.
QByteArray TextTableLine(const QStringList& values);
// The field names in the first line of a text table's bytes; none without a whole first line.
QStringList TextTableNames(const QByteArray& data);
// The values of every whole line after the first. Raises EDatabaseError (33/3) for a damaged line: one with
// another number of values than `fieldCount`, or a value not closed by its quote; `file` names the table there.
QList<QStringList> TextTableRows(const QByteArray& data, qsizetype fieldCount, const QString& file);

class TASCIIDataSet : public TClientDataSet {
public:
    TASCIIDataSet();
    ~TASCIIDataSet() override;

    const std::shared_ptr<TASCIIDatabase>& Database() const { return m_database; }
    void SetDatabase(std::shared_ptr<TASCIIDatabase> database) { m_database = std::move(database); }
    // The table the dataset was opened on; a refill finds it again by this name.
    const QString& TableName() const { return m_tableName; }
    void SetTableName(const QString& name) { m_tableName = name; }
    // Set: posting appends the posted record to the file instead of rewriting it.
    bool AppendMode() const { return m_append; }
    // The file of a text or XML table (Windows form).
    const QString& TextPath() const { return m_textPath; }
    void SetTextPath(const QString& path) { m_textPath = path; }
    // The file of a binary table; empty for text and XML tables.
    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& name) { m_fileName = name; }
    TASCIIType DatabaseType() const { return m_database ? m_database->Type() : atUnknown; }

    // Reads the field names from the text file's first line and opens the dataset empty (without fields when
    // the file is missing or empty).
    void ReadHeader();
    // Appends the text file's records (from the second line on) in memory. Raises for a damaged line: one with
    // another number of values than the header names, or a value not closed by its quote.
    void LoadRows();
    void OpenText(bool appendMode);
    // Writes the table to its text file: the whole table (header first) atomically, or in append mode the
    // records after the file's lines. Both hold the table's lock file, which every instance of the program
    // takes for the file. keepExisting: a whole table is written only when the file does not exist.
    void WriteText(bool keepExisting = false);

    // Posts, then stores: an XML table saves the whole data packet, a text table writes its file (in append mode
    // only the posted record's line). Raises when the file cannot be written (the record stays in memory).
    void Post() override;
    // Deletes and stores the table; in append mode the file's records are not this dataset's to delete.
    void Delete() override;

protected:
    void LoadData() override;

private:
    QString NativeFile(const QString& path) const;
    QStringList RowTexts(qint64 row) const;
    // The first line: the field names, with its line end.
    QByteArray HeaderLine() const;
    void AppendLines(const QByteArray& lines);
    void Store();

    std::shared_ptr<TASCIIDatabase> m_database;
    QString m_tableName;
    QString m_textPath;
    QString m_fileName;
    bool m_append = false;
};

class TASCIIAdapter : public TAdapter {
public:
    TASCIIAdapter();
    ~TASCIIAdapter() override;

    bool SupportsDatabaseType(const QString& typeName) const override;
    bool HandlesDataSet(const TDataSet* dataset) const override;
    bool FillDatabaseLists(
        const QString& name, const QString& typeName, const QString& path, const QString& driver) override;
    void OpenDatabase(const QString& dbName, const QString& sessionName) override;
    void CloseDatabase(const QString& dbName, const QString& sessionName) override;
    void PackTable(TDataSet* dataset) override;
    std::unique_ptr<TDataSet> CreateDataSet(const QString& tableName, const QString& dbName, quint8 mode,
        const QString& sessionName, bool readOnly) override;
    std::unique_ptr<TDataSet> CreateFilteredDataSet(const QString& tableName, const QString& dbName, quint8 mode,
        const QString& filter, const QString& sessionName, bool readOnly) override;
    std::unique_ptr<TDataSet> CreateTableFromDataSet(TDataSet* dataset, const QString& tableName, bool force) override;
    void FillDataSet(TDataSet* dataset) override;
    bool DeleteTable(TDataSet* dataset) override;
    bool CopyTable(TDataSet* dataset, const QString& newTableName) override;
    bool ExistsTable(const QString& tableName, const QString& dbName, const QString& sessionName) override;
    QString GetDBName(const TDataSet* dataset) override;
    QString GetDirectory(TDataSet* dataset) override;
    QString GetFileExtension(TDataSet* dataset) override;
    QString GetTableName(TDataSet* dataset) override;
    qint32 GetFileSize(const QString& dbName, const QString& tableName) override;
    std::unique_ptr<TXMLDocument> CreateXMLDocument(
        const QString& docName, const QString& dbName, bool keepWhiteSpace, const QString& sessionName) override;
    std::unique_ptr<TXMLDocument> GetXMLDocument(
        const QString& docName, const QString& dbName, bool keepWhiteSpace, const QString& sessionName) override;
    bool SaveXMLDocument(TXMLDocument* document) override;

    // The last database registered under that exact name; none when not registered.
    std::shared_ptr<TASCIIDatabase> FindDatabase(const QString& dbName) const;
    // Loads a table into the dataset (mode 1); false when the database is unknown or the file missing or
    // unreadable (a damaged file is reported).
    bool LoadTable(const QString& dbName, const QString& tableName, TASCIIDataSet* dataset);

    static TASCIIType TypeOfName(const QString& typeName);
    // "xml", "txt" or "dat"; empty for atUnknown.
    QString ExtensionOf(TASCIIType type) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<TASCIIDatabase>> m_databases;
    QString m_textExtension;
};

} // namespace kivo
