/*
 * Tables of inputs and expected texts fix the forms in which chart settings are stored: ids of
 * axes and series, the comments text, and stored ordinals and format names. The functions are
 * called directly, without a chart. The ids have to stay letter for letter, since a changed id no
 * longer equals one stored earlier. For comments and number formats both directions are tried, so
 * that what is written can be read back.
 */
#include "settings/ChartSettingsForms.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

TEST(ChartSettingsForms, AxisIdsAndClassesAsTable)
{
    // Vertical ids name unit and value class, in reverse order for the two forms: "Y5RFU" for a
    // band axis, "YRFU5" for a grouped one. Horizontal ids leave both out. A position without a
    // name of its own appears as its number, as in "SignalCurve9X".
    const struct {
        const char* prefix;
        uint8_t position;
        TValueClass valueClass;
        const char* unit;
        bool horizontal;
        bool grouped;
        const char* group;
        const char* id;
        const char* objectClass;
    } rows[] = {
        {"SignalCurve", 0, TValueClass(5), "RFU", false, false, "", "SignalCurveLeftY5RFU", "SignalCurveLeftY5Axis"},
        {"SignalCurve", 3, vNone, "s", true, false, "", "SignalCurveBottomX", "SignalCurveBottomXAxis"},
        {"SpectrumCurve", 1, vOd, "OD", false, false, "", "SpectrumCurveRightY5OD", "SpectrumCurveRightY5Axis"},
        {"StandardsCurve", 0, TValueClass(5), "RFU", false, true, "", "StandardsCurveLeftYRFU5",
            "StandardsCurveLeftYRFU5Axis"},
        {"SaturationCurve", 3, vConcentration, "mM", true, true, "Scatchard", "SaturationCurveBottomXScatchard",
            "SaturationCurveBottomXScatchardAxis"},
        {"SaturationCurve", 0, vConcentration, "mM", false, true, "MM", "SaturationCurveLeftYmM0MM",
            "SaturationCurveLeftYmM0MMAxis"},
        {"SignalCurve", 5, vNone, "", true, false, "", "SignalCurveRightTopX", "SignalCurveRightTopXAxis"},
        {"SignalCurve", 9, vNone, "", true, false, "", "SignalCurve9X", "SignalCurve9XAxis"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const TChartAxisKey key {row.position, row.valueClass, QString::fromLatin1(row.unit)};
        const QString prefix = QString::fromLatin1(row.prefix);
        if (row.grouped) {
            const QString id = GroupAxisId(prefix, key, row.horizontal, QString::fromLatin1(row.group));
            EXPECT_EQ(id, QLatin1String(row.id));
            // A grouped axis has its whole id in the class name. The class of a band axis drops
            // the unit instead, so "SignalCurveLeftY5RFU" goes with "SignalCurveLeftY5Axis".
            EXPECT_EQ(id + QStringLiteral("Axis"), QLatin1String(row.objectClass));
        } else {
            EXPECT_EQ(BandAxisId(prefix, key, row.horizontal), QLatin1String(row.id));
            EXPECT_EQ(BandAxisClass(prefix, key, row.horizontal), QLatin1String(row.objectClass));
        }
    }
}

TEST(ChartSettingsForms, SeriesIdsKeepTheOldTitleForm)
{
    const TSeriesIds standard = SeriesGroupIds(QStringLiteral("S1"), QStringLiteral("<S1>"), QStringLiteral("Std"));
    EXPECT_EQ(standard.Id, QStringLiteral("S1#Std"));
    // The old form comes from the title, not the name: the angle brackets of "<S1>" turn into
    // blanks and the group text follows directly.
    EXPECT_EQ(standard.OldId, QStringLiteral(" S1 Std"));
    const TSeriesIds signal = SeriesGroupIds(QStringLiteral("Well A1"), QStringLiteral(" Well A1 "), std::nullopt);
    EXPECT_EQ(signal.Id, QStringLiteral("Well A1"));
    EXPECT_EQ(signal.OldId, QStringLiteral(" Well A1 "));
    // An empty group text still marks a grouped curve.
    EXPECT_EQ(SeriesGroupIds(QStringLiteral("X"), QStringLiteral("x"), QString()).Id, QStringLiteral("X#"));
}

TEST(ChartSettingsForms, CommentsTextsReadBackAsTable)
{
    using E = TChartCommentEntry;
    // "@" stands for the decimal point, so "1@5" reads as 1.5. Only the first two semicolons
    // separate, which is why "b;c" stays one text. A ")" closes an entry only at the end of the
    // text or where another readable entry follows, so "a) b" keeps its bracket.
    const struct {
        const char* text;
        std::vector<E> entries;
    } rows[] = {
        {"(1;2;a)(3;4;b;c)", {E {1, 2, "a"}, E {3, 4, "b;c"}}},
        {"(1@5;-2;see (1))", {E {1.5, -2, "see (1)"}}},
        {"(1;2;a) b)(3;4;c)", {E {1, 2, "a) b"}, E {3, 4, "c"}}},
        {"(1;2;x)(y)", {E {1, 2, "x)(y"}}}, // "(y" is no entry: the ")" before it belongs to the text
        {"", {}},
        {"(abc)", {E {0, 0, "abc"}}}, // no ";": the numbers read 0
        {"(1;2;open", {E {1, 2, "open"}}}, // no end: the rest of the text
        {"(x;y;z)", {E {0, 0, "z"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ReadChartCommentsText(QString::fromUtf8(row.text)), row.entries);
    }
    // Collected form: unchanged, and what it writes reads back whole.
    const std::vector<E> written {E {1, 2, "a"}, E {3, 4, "b;c"}, E {0.25, 1e-7, "see (1)"}, E {5, 6, "a) b"}};
    const QString text = ChartCommentsText(written);
    EXPECT_TRUE(text.startsWith(QStringLiteral("(1;2;a)(3;4;b;c)(")));
    EXPECT_EQ(ReadChartCommentsText(text), written);
}

TEST(ChartSettingsForms, StoredEnumerationsMapToThemselves)
{
    // Each function takes a stored ordinal and the value to fall back on. The -7 lies outside all
    // the tables, so it can't be mistaken for a mapped result.
    const struct {
        int (*map)(int, int);
        int count;
    } tables[] = {{StoredPenStyle, 6}, {StoredPointShape, 10}, {StoredLegendAlignment, 4}};
    for (const auto& table : tables) {
        SCOPED_TRACE(table.count);
        for (int v = 0; v < table.count; ++v)
            EXPECT_EQ(table.map(v, -7), v);
        // The values just below and just above the table catch a limit that is off by one.
        for (int unknown : {-1, table.count, 255})
            EXPECT_EQ(table.map(unknown, -7), -7);
    }
    for (TNumberFormat f : {tnGeneral, tnFloat, tnScience})
        EXPECT_EQ(NumberFormatFromName(NumberFormatName(f)), f);
    EXPECT_EQ(NumberFormatFromName(QStringLiteral("tnCurrency")), tnGeneral);
}

} // namespace
} // namespace kivo
