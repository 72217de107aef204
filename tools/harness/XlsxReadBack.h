#pragma once
// A saved workbook as another reader sees it: Debian's python3-openpyxl, run by the system's python3 (another
// python3 on PATH may not see Debian's module) through tools/harness/xlsx_cells.py.

#include "output/excel/Workbook.h"
#include "output/excel/WorkbookSink.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivo::test {

// Keeps the workbooks that exports hand over; installed while it lives.
class KeptBooks : public IWorkbookSink {
public:
    void TakeWorkbook(std::unique_ptr<Workbook> workbook, const QString&) override
    {
        Books.push_back(std::move(workbook));
    }
    std::vector<std::unique_ptr<Workbook>> Books;

private:
    TScopedInstall<IWorkbookSink> m_install {WorkbookSinkInstance(), this};
};

struct ReadBook {
    struct Sheet {
        QString Name;
        QJsonObject Cells; // "row,col" from 0: the value
        QStringList Patterned; // "row,col" of the cells with a pattern fill
        QString Text(int row, int col) const
        {
            const QJsonValue v = Cells.value(QStringLiteral("%1,%2").arg(row).arg(col));
            return v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : v.toString();
        }
        // The first row whose column holds the text; -1 when none.
        int RowOf(int col, const QString& text) const
        {
            for (int r = 0; r < 5000; ++r)
                if (Text(r, col) == text)
                    return r;
            return -1;
        }
        // Whether a cell holds the text.
        bool Holds(const QString& text) const
        {
            for (auto it = Cells.begin(); it != Cells.end(); ++it)
                if ((it->isDouble() ? QString::number(it->toDouble(), 'g', 15) : it->toString()) == text)
                    return true;
            return false;
        }
    };
    std::vector<Sheet> Sheets;
    // Why the reading was skipped; empty when it was not.
    QString Skipped;

    QStringList Names() const
    {
        QStringList names;
        for (const Sheet& s : Sheets)
            names << s.Name;
        return names;
    }
};

// Reads a saved workbook with the independent reader (tools/harness/xlsx_cells.py); false with *error set when that
// failed, or with out.Skipped set when the reader is not installed.
inline bool ReadWorkbookFile(const QString& file, ReadBook& out, QString* error)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        out.Skipped = QStringLiteral("/usr/bin/python3 is missing");
        return false;
    }
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"), {QStringLiteral(KIVO_SOURCE_DIR "/tools/harness/xlsx_cells.py"), file});
    if (!python.waitForFinished(120000)) {
        *error = QStringLiteral("the reader did not finish");
        return false;
    }
    const QByteArray output = python.readAllStandardOutput();
    if (python.exitCode() == 77) {
        out.Skipped = QString::fromUtf8(output);
        return false;
    }
    if (python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return false;
    }
    for (const QJsonValue sheet : QJsonDocument::fromJson(output).object().value("sheets").toArray()) {
        ReadBook::Sheet s;
        s.Name = sheet.toObject().value("name").toString();
        s.Cells = sheet.toObject().value("cells").toObject();
        for (const QJsonValue p : sheet.toObject().value("patterned").toArray())
            s.Patterned << p.toString();
        out.Sheets.push_back(s);
    }
    return true;
}

// Saves the workbook as the file and reads it back; false when that failed (a test failure) or was skipped.
inline bool ReadBackWorkbook(const Workbook& book, const QString& file, ReadBook& out)
{
    QString error;
    if (!book.Save(file, &error)) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    if (!ReadWorkbookFile(file, out, &error) && out.Skipped.isEmpty()) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    return out.Skipped.isEmpty() && !out.Sheets.empty();
}

} // namespace kivo::test
