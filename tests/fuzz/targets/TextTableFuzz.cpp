// Text tables on arbitrary bytes: names and values that read must be written and read again unchanged, and the
// written form must be stable.
#include "core/errors/HandledException.h"
#include "data/ASCIIAdapter.h"
#include "tests/support/FuzzCheck.h"

#include <QByteArray>

#include <cstdint>

using namespace kivo;

namespace {

// Puts the header line first and one line per row after it, in list order: the layout that
// TextTableNames and TextTableRows take apart again.
QByteArray written(const QStringList& names, const QList<QStringList>& rows)
{
    QByteArray bytes = TextTableLine(names);
    for (const QStringList& row : rows)
        bytes += TextTableLine(row);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList names = TextTableNames(input);
    QList<QStringList> rows;
    // Input the row reader rejects with EDatabaseError ends the run without a finding; any other
    // exception leaves the function and stops the fuzzer.
    try {
        rows = TextTableRows(input, names.size(), QStringLiteral("input"));
    } catch (const EDatabaseError&) {
        return 0;
    }
    const QByteArray bytes = written(names, rows);
    QList<QStringList> rowsAgain;
    // A rejection of the written form is recorded instead of returning early, so that it fails the
    // check below.
    bool readsAgain = true;
    try {
        rowsAgain = TextTableRows(bytes, names.size(), QStringLiteral("written"));
    } catch (const EDatabaseError&) {
        readsAgain = false;
    }
    FUZZ_CHECK(readsAgain);
    const QStringList namesAgain = TextTableNames(bytes);
    FUZZ_CHECK(namesAgain == names);
    FUZZ_CHECK(rowsAgain == rows);
    FUZZ_CHECK(written(namesAgain, rowsAgain) == bytes);
    return 0;
}
