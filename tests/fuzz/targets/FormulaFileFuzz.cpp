// Formula files from arbitrary bytes, read as the page imports them but from memory: a formula that comes out is
// shown as tokens, and the tokens parse back without fault. Nothing is written.
#include "calcdialogs/formula/FormulaDrawing.h"
#include "calcdialogs/formula/FormulaFile.h"
#include "data/zip/ZipArchive.h"

#include <cstdint>
#include <cstdlib>

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray document;
    const QByteArray archive(reinterpret_cast<const char*>(data), qsizetype(size));
    if (ReadZipRootEntryFromBytes(archive, QString::fromLatin1(FormulaFileEntryName), kMaxFormulaXMLSize, document)
        != TZipEntryRead::Read)
        return 0;
    if (document.size() > kMaxFormulaXMLSize)
        std::abort();
    TFormulaFileContents contents;
    if (!ReadFormulaDocument(document, contents) || !contents.Formula)
        return 0;
    TFormulaInterpreter editor;
    editor.SetFormula(contents.Formula->Clone());
    const QString text = ComposeText(editor.Tokens());
    if (text != editor.Text())
        std::abort();
    QString message;
    editor.Validate(message);
    return 0;
}
