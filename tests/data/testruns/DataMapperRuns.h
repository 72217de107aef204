#pragma once
// Test runs for the data mapper: in memory (the generator's rule document over a test-run record and a
// measurement table built from a few numbers) and in a copy of the generated installation.

#include "core/GlobalPaths.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/DataMapper.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "tests/data/MemoryRuns.h"

#include <QFile>

#include <functional>

namespace kivo::test {

// The chosen reader and its control software's version for one scope.
class ScopedReader {
public:
    ScopedReader(const QString& shortId, const QString& version)
        : m_shortId(ReaderShortId)
        , m_version(ReaderVersionText)
    {
        ReaderShortId = shortId;
        ReaderVersionText = version;
    }
    ~ScopedReader()
    {
        ReaderShortId = m_shortId;
        ReaderVersionText = m_version;
    }
    ScopedReader(const ScopedReader&) = delete;
    ScopedReader& operator=(const ScopedReader&) = delete;

private:
    QString m_shortId;
    QString m_version;
};

inline QString memoryWellName(int index)
{
    return QStringLiteral("%1%2").arg(QChar(u'A' + index / 12)).arg(index % 12 + 1, 2, 10, QLatin1Char('0'));
}
inline double cycleTime(int cycle)
{
    return 30.0 * cycle;
}
inline double secondValue(int cycle)
{
    return 25.0 + 0.5 * cycle;
}
inline double wellTime(int well)
{
    return 2.5 * well;
}
inline double wellTemperature(int well)
{
    return 24.0 + 0.1 * well;
}

// One run in memory. Records per well: chromatics x channels (channels from the measurement type), or for a
// spectrum one per stored wavelength.
struct MemoryRun {
    int MessTyp = 3; // absorbance; 2 polarisation (two channels), 11 spectrum
    int MeasMode = 0; // 0 plate mode, 1 well mode
    int Chromatics = 1; // NOCHROMA; the wavelengths of a spectrum
    QList<int> KinWindows {1};
    QVariant KFactor;
    QString LambdaRange;
    int LambdaStep = 0;
    int StoredWavelengths = 0;
    int Wells = 1;
    // Records before the wells: name and channel row.
    QList<QPair<const char*, const char*>> HeaderRows;

    int Cycles() const
    {
        int cycles = 0;
        for (int w : KinWindows)
            cycles += w;
        return cycles;
    }
    int Channels() const { return MessTyp == 2 || MessTyp == 7 || MessTyp == 8 ? 2 : 1; }
};

// value(well, record of the well, cycle) fills the M fields.
using ValueOf = std::function<double(int, int, int)>;

inline MemoryTable memoryTestRun(const MemoryRun& run)
{
    QStringList fields {QStringLiteral("NR:N"), QStringLiteral("MESSTYP:N"), QStringLiteral("MEASMODE:N"),
        QStringLiteral("NOCHROMA:N"), QStringLiteral("NOWELLS:N"), QStringLiteral("PLATENAME"),
        QStringLiteral("CONCUNIT"), QStringLiteral("READERTYPE"), QStringLiteral("KFACTOR:N"), QStringLiteral("EXFILT"),
        QStringLiteral("EMFILT"), QStringLiteral("EMFILTB"), QStringLiteral("LAMBDARNG"), QStringLiteral("LSTEP:N"),
        QStringLiteral("NOKINWIN:N")};
    Row row {1, run.MessTyp, run.MeasMode, run.Chromatics, 96, QStringLiteral("Plate"), QStringLiteral("ng/ml"),
        QStringLiteral("HA"), run.KFactor, QStringLiteral("485;"), QStringLiteral("520;"), QStringLiteral("530;"),
        run.LambdaRange.isEmpty() ? Null : QVariant(run.LambdaRange),
        run.LambdaStep > 0 ? QVariant(run.LambdaStep) : Null, int(run.KinWindows.size())};
    for (int w = 0; w < 4; ++w) {
        fields << QStringLiteral("KINWIN%1:N").arg(w + 1);
        row << (w < run.KinWindows.size() ? QVariant(run.KinWindows[w]) : Null);
    }
    return MemoryTable::Of(fields, {row});
}

inline MemoryTable memoryMeasurements(const MemoryRun& run, const ValueOf& value)
{
    const bool spectrum = run.MessTyp == 11;
    const int cycles = run.Cycles();
    QStringList fields {QStringLiteral("WELLNUM"), QStringLiteral("CONTENT"), QStringLiteral("CH")};
    if (spectrum)
        fields << QStringLiteral("WAVELENGTH:N");
    for (int c = 0; c < cycles; ++c)
        fields << QStringLiteral("M%1:N").arg(c + 1);
    fields << QStringLiteral("MTIME:N") << QStringLiteral("TEMP:N") << QStringLiteral("DILUTION:N")
           << QStringLiteral("SAMPLEID");
    auto header = [&](const char* name, const char* channel, const std::function<double(int)>& of) {
        Row row {QLatin1String(name), Null, QLatin1String(channel)};
        if (spectrum)
            row << Null;
        for (int c = 0; c < cycles; ++c)
            row << of(c);
        return row;
    };
    QList<Row> rows {header("", "t", cycleTime)};
    if (run.MeasMode == 0 && !spectrum)
        rows << header("", "C", secondValue);
    for (const auto& [name, channel] : run.HeaderRows)
        rows << header(name, channel, [](int) { return 1.0; });
    const int records = spectrum ? run.StoredWavelengths : run.Chromatics * run.Channels();
    for (int w = 0; w < run.Wells; ++w) {
        for (int r = 0; r < records; ++r) {
            Row row {
                memoryWellName(w), w == 0 ? QStringLiteral("B") : QStringLiteral("X%1").arg(w), QString::number(r + 1)};
            if (spectrum)
                row << 400.0 + 10.0 * r;
            for (int c = 0; c < cycles; ++c)
                row << value(w, r, c);
            row << wellTime(w) << wellTemperature(w) << 1.0 << QStringLiteral("id");
            rows << row;
        }
    }
    return MemoryTable::Of(fields, rows);
}

// What one load handed out; the plates go last.
struct Loaded {
    std::unique_ptr<TPlateManager> Plates;
    std::unique_ptr<TParameterList> Parameters;
    std::unique_ptr<TEvaluationDataList> Data;
    std::unique_ptr<TSpectraDataGroup> Spectra;
};

inline Loaded loadRun(int number)
{
    Loaded loaded;
    TDataMapper mapper(number);
    if (mapper.IsSpectral())
        loaded.Spectra = mapper.LoadSpectraData(loaded.Plates, loaded.Parameters);
    else
        loaded.Data = mapper.LoadMeasurementData(loaded.Plates, loaded.Parameters);
    return loaded;
}

class MemoryMapperFixture : public MemoryMapTest {
protected:
    void SetRun(const MemoryRun& run, const ValueOf& value)
    {
        m_dal.Tables[QStringLiteral("TESTRUN")] = memoryTestRun(run);
        m_dal.Tables[QStringLiteral("1")] = memoryMeasurements(run, value);
    }
    Loaded Load() { return loadRun(1); }

    ScopedReader m_reader {QStringLiteral("HA1"), QStringLiteral("5.20")};
};

class GeneratedMapperFixture : public GeneratedMapTest {
protected:
    ScopedReader m_reader {QStringLiteral("HA1"), QStringLiteral("5.20")};
};

// Writes a text that is no number into a numeric field of the first record of that well and channel row, byte by
// byte past the engine; false when the table, the record or the field is not there.
inline bool SpoilNumberField(const QString& path, const char* well, const char* channel, const char* field)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.size() < 32)
        return false;
    auto u16 = [&](int at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
    const int records = u16(4) | u16(6) << 16;
    const int headerLength = u16(8);
    const int recordLength = u16(10);
    struct Field {
        QByteArray name;
        int offset;
        int length;
    };
    QList<Field> fields;
    int offset = 1; // the deletion mark
    for (int at = 32; at + 32 <= headerLength && bytes[at] != '\r'; at += 32) {
        const QByteArray name = bytes.mid(at, 11).split('\0').first();
        const int length = uchar(bytes[at + 16]);
        fields.append({name, offset, length});
        offset += length;
    }
    auto find = [&](const char* name) -> const Field* {
        for (const Field& f : fields)
            if (f.name == name)
                return &f;
        return nullptr;
    };
    const Field* wellField = find("WELLNUM");
    const Field* channelField = find("CH");
    const Field* target = find(field);
    if (!wellField || !channelField || !target)
        return false;
    for (int r = 0; r < records; ++r) {
        const int start = headerLength + r * recordLength;
        if (bytes.mid(start + wellField->offset, wellField->length).trimmed() != well
            || bytes.mid(start + channelField->offset, channelField->length).trimmed() != channel)
            continue;
        QByteArray spoiled = QByteArray("12x4").rightJustified(target->length, ' ');
        bytes.replace(start + target->offset, target->length, spoiled);
        file.seek(0);
        return file.write(bytes) == bytes.size();
    }
    return false;
}

} // namespace kivo::test
