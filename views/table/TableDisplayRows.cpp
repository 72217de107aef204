/*
 * Turns the records of a TTableViewList into the rows on display: filtered, sorted and, if asked
 * for, grouped under headers that can be collapsed. TTableFilter holds the conditions per column
 * and the replicate wells, decides record by record, and converts its column conditions to and
 * from a setting text. TTableDisplayRows holds the list, the sort keys, the group items and the
 * collapsed groups, and Update derives the rows from them afresh. Changing the list, the sort or
 * the groups does not rebuild the rows, so Update has to follow; SetCollapsed calls it itself.
 */
#include "views/table/TableDisplayRows.h"

#include "core/StringUtils.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <numeric>

namespace kivo {

namespace {

// These match the DataIndex values that WellHeaders gives out. Index 3 is Group only while the
// group column is shown; otherwise it is the first column after the well columns.
constexpr int32_t ContentValueIndex = 2;
constexpr int32_t RowLetterValueIndex = 0;
constexpr int32_t GroupValueIndex = 3;

// Indexed by TFilterOperator, so the order must match it. The texts are also written into the
// saved setting, and a filter saved with a text that is no longer in this list is not read back.
constexpr std::array<const char*, 10> OperatorTexts
    = {"=", "<>", "<", "<=", ">", ">=", "like", "not like", "is blank", "is not blank"};

QString OperatorText(TFilterOperator op)
{
    return QString::fromLatin1(OperatorTexts[size_t(op)]);
}

std::optional<TFilterOperator> OperatorFromText(const QString& text)
{
    for (size_t i = 0; i < OperatorTexts.size(); ++i)
        if (text == QLatin1String(OperatorTexts[i]))
            return TFilterOperator(i);
    return std::nullopt;
}

bool LikeMatches(const QString& text, const QString& pattern)
{
    // Builds a regular expression in which % stands for any run of characters and _ for a single
    // one; the rest is escaped and taken literally. The pattern has to cover the whole text and
    // ignores case: "b%" matches "Blank 3" but not "Sample b", which would need "%b".
    QString expression;
    for (const QChar c : pattern) {
        if (c == u'%')
            expression += QStringLiteral(".*");
        else if (c == u'_')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(expression),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(text).hasMatch();
}

bool ConditionHolds(const TFilterCondition& condition, const TTableViewList& list, int32_t record, int32_t item,
    const TTableFilter::TCompare& compare)
{
    // Equality, like and blank tests work on the text the user sees, so "equals" depends on the
    // number format shown. The ordering operators further down compare the stored value instead.
    const QString text = list.GetDisplayText(record, item);
    switch (condition.Operator) {
    case TFilterOperator::Equal:
        return text == condition.Value;
    case TFilterOperator::NotEqual:
        return text != condition.Value;
    case TFilterOperator::Like:
        return LikeMatches(text, condition.Value);
    case TFilterOperator::NotLike:
        return !LikeMatches(text, condition.Value);
    case TFilterOperator::Blank:
        return text.trimmed().isEmpty();
    case TFilterOperator::NonBlank:
        return !text.trimmed().isEmpty();
    default:
        break;
    }
    // The condition's value is still the typed text here, so the compare function must cope with a
    // string on its right side.
    const int order = compare(list.GetValue(record, item), QVariant(condition.Value), item);
    switch (condition.Operator) {
    case TFilterOperator::Less:
        return order < 0;
    case TFilterOperator::LessEqual:
        return order <= 0;
    case TFilterOperator::Greater:
        return order > 0;
    // GreaterEqual is what is left at this point, the other operators having returned above.
    default:
        return order >= 0;
    }
}

QString ConditionText(const QString& caption, const TFilterCondition& condition)
{
    QString text = SingleLineCaption(caption) + u' ' + OperatorText(condition.Operator);
    if (condition.Operator != TFilterOperator::Blank && condition.Operator != TFilterOperator::NonBlank)
        text += u' ' + condition.Value;
    return text;
}

QJsonObject ConditionToJson(const TFilterCondition& condition)
{
    return QJsonObject {
        {QStringLiteral("op"), OperatorText(condition.Operator)}, {QStringLiteral("value"), condition.Value}};
}

std::optional<TFilterCondition> ConditionFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto op = OperatorFromText(object.value(QStringLiteral("op")).toString());
    // A value string is required even for the blank operators; ConditionToJson writes one for them
    // too.
    if (!op || !object.value(QStringLiteral("value")).isString())
        return std::nullopt;
    return TFilterCondition {*op, object.value(QStringLiteral("value")).toString()};
}

} // namespace

int CompareTableValues(const QVariant& a, const QVariant& b, int32_t valueIndex, bool groupColumn)
{
    // Sample names have an ordering of their own; clamping brings its result to -1, 0 or 1.
    if (valueIndex == ContentValueIndex)
        return std::clamp(CompareSampleNames(a.toString(), b.toString()), -1, 1);
    int result = 0;
    // Without the groupColumn test, the data column that takes index 3 when Group is hidden would
    // be compared like group names.
    const bool generic = valueIndex == RowLetterValueIndex || (groupColumn && valueIndex == GroupValueIndex);
    CompareVariantValues(a, b, result, generic ? 0 : 4);
    return result;
}

QString SingleLineCaption(const QString& caption)
{
    QString text = caption;
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

void TTableFilter::Clear()
{
    m_columns.clear();
    m_replicates.reset();
}

void TTableFilter::SetColumnFilter(const TColumnFilter& filter)
{
    if (filter.Item < 0)
        return;
    // A column has at most one filter. Replacing it in place keeps its position, and with it the
    // order of the conditions in Text().
    auto it = std::find_if(
        m_columns.begin(), m_columns.end(), [&](const TColumnFilter& f) { return f.Item == filter.Item; });
    if (it != m_columns.end())
        *it = filter;
    else
        m_columns.push_back(filter);
}

void TTableFilter::PickValue(int32_t item, const QString& caption, const QString& displayText)
{
    // Replaces the column's whole filter, so a second condition set before is dropped.
    SetColumnFilter(TColumnFilter {item, caption, {TFilterOperator::Equal, displayText}, std::nullopt, false});
}

void TTableFilter::ClearColumn(int32_t item)
{
    std::erase_if(m_columns, [&](const TColumnFilter& f) { return f.Item == item; });
}

const TColumnFilter* TTableFilter::ColumnFilter(int32_t item) const
{
    for (const TColumnFilter& filter : m_columns)
        if (filter.Item == item)
            return &filter;
    return nullptr;
}

void TTableFilter::SetReplicateWells(std::vector<TReplicateWell> wells, int32_t rowItem, int32_t colItem)
{
    m_replicates = TReplicates {std::move(wells), rowItem, colItem};
}

bool TTableFilter::Accepts(const TTableViewList& list, int32_t record, const TCompare& compare) const
{
    // The columns are joined by "and", so the first one that fails decides; OrJoin acts only
    // between the two conditions of one column.
    for (const TColumnFilter& filter : m_columns) {
        const bool first = ConditionHolds(filter.First, list, record, filter.Item, compare);
        bool holds = first;
        if (filter.Second) {
            const bool second = ConditionHolds(*filter.Second, list, record, filter.Item, compare);
            holds = filter.OrJoin ? (first || second) : (first && second);
        }
        if (!holds)
            return false;
    }
    if (m_replicates) {
        const QString row = list.GetDisplayText(record, m_replicates->RowItem);
        const QString col = list.GetDisplayText(record, m_replicates->ColItem);
        // Row and column are compared as displayed texts, so the wells must be given in the same
        // form. An empty list of wells accepts no record.
        return std::any_of(m_replicates->Wells.begin(), m_replicates->Wells.end(),
            [&](const TReplicateWell& well) { return well.Row == row && well.Col == col; });
    }
    return true;
}

QString TTableFilter::ReplicateText() const
{
    if (!m_replicates)
        return {};
    QStringList wells;
    for (const TReplicateWell& well : m_replicates->Wells)
        wells << QStringLiteral("(Well Row = %1 and Well Col = %2)").arg(well.Row, well.Col);
    // Wells A 1 and B 1 give "((Well Row = A and Well Col = 1) or (Well Row = B and Well Col =
    // 1))"; the outer brackets keep the "or" together when Text() adds "and" conditions.
    return u'(' + wells.join(QStringLiteral(" or ")) + u')';
}

QString TTableFilter::Text() const
{
    QStringList parts;
    for (const TColumnFilter& filter : m_columns) {
        if (!filter.Second) {
            parts << ConditionText(filter.Caption, filter.First);
            continue;
        }
        // One arg call for the three texts matters: with chained calls, a "%1" inside a like
        // pattern would be taken for a placeholder.
        parts << QStringLiteral("(%1 %2 %3)")
                     .arg(ConditionText(filter.Caption, filter.First), filter.OrJoin ? u"or"_qs : u"and"_qs,
                         ConditionText(filter.Caption, *filter.Second));
    }
    if (m_replicates)
        parts << ReplicateText();
    return parts.join(QStringLiteral(" and "));
}

QString TTableFilter::ToSettingText() const
{
    // Replicate wells are not part of the setting, so a filter made of them alone also gives an
    // empty text.
    if (m_columns.empty())
        return {};
    QJsonArray columns;
    for (const TColumnFilter& filter : m_columns) {
        // Columns are saved by caption, not by item, so a filter still finds its column after the
        // columns have changed places.
        QJsonObject object {
            {QStringLiteral("column"), filter.Caption}, {QStringLiteral("first"), ConditionToJson(filter.First)}};
        if (filter.Second) {
            object.insert(QStringLiteral("second"), ConditionToJson(*filter.Second));
            object.insert(QStringLiteral("join"), filter.OrJoin ? u"or"_qs : u"and"_qs);
        }
        columns.append(object);
    }
    return QString::fromUtf8(QJsonDocument(columns).toJson(QJsonDocument::Compact));
}

std::optional<TTableFilter> TTableFilter::FromSettingText(const QString& text, const QStringList& captions)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    TTableFilter filter;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        TColumnFilter column;
        column.Caption = object.value(QStringLiteral("column")).toString();
        // The position in captions becomes the item, so captions must be listed in item order and
        // in the same form as when saved. With duplicate captions the first one is taken.
        column.Item = int32_t(captions.indexOf(column.Caption));
        const auto first = ConditionFromJson(object.value(QStringLiteral("first")));
        // Reading is all or nothing: one unknown column or bad condition rejects the whole text,
        // since a partly restored filter would show other rows than the saved one.
        if (column.Item < 0 || !first)
            return std::nullopt;
        column.First = *first;
        if (object.contains(QStringLiteral("second"))) {
            const auto second = ConditionFromJson(object.value(QStringLiteral("second")));
            const QString join = object.value(QStringLiteral("join")).toString();
            if (!second || (join != u"or"_qs && join != u"and"_qs))
                return std::nullopt;
            column.Second = second;
            column.OrJoin = join == u"or"_qs;
        }
        filter.SetColumnFilter(column);
    }
    return filter;
}

void TTableDisplayRows::SetList(const TTableViewList* list)
{
    m_list = list;
    // The old rows hold record numbers of the previous list. Sort keys, groups and filter stay and
    // apply to the new list at the next Update.
    m_rows.clear();
    m_records.clear();
}

void TTableDisplayRows::SortByHeaderClick(int32_t item, bool addKey)
{
    auto it = std::find_if(m_sortKeys.begin(), m_sortKeys.end(), [&](const TSortKey& k) { return k.Item == item; });
    // With addKey a new column joins as the last, ascending key, and one already among the keys
    // turns round in its place.
    if (addKey) {
        if (it != m_sortKeys.end())
            it->Descending = !it->Descending;
        else
            m_sortKeys.push_back({item, false});
        return;
    }
    // A plain click turns the direction only if this column is the sole key. Clicks on column 5
    // sort it ascending, descending, ascending; with keys 5 and 2, a click on 5 leaves 5 alone,
    // ascending.
    const bool turn = m_sortKeys.size() == 1 && it != m_sortKeys.end();
    m_sortKeys = {TSortKey {item, turn && !it->Descending}};
}

void TTableDisplayRows::SetGroupItems(std::vector<int32_t> items)
{
    // Without a list the upper bound cannot be checked, so just the negative items are dropped
    // then.
    std::erase_if(items, [&](int32_t item) { return item < 0 || (m_list && item >= m_list->ItemCount()); });
    m_groupItems = std::move(items);
}

int TTableDisplayRows::Compare(const QVariant& a, const QVariant& b, int32_t item) const
{
    if (m_compare)
        return m_compare(a, b, item);
    int result = 0;
    CompareVariantValues(a, b, result, 0);
    return result;
}

QString TTableDisplayRows::GroupPath(int32_t record, size_t levels) const
{
    QStringList parts;
    for (size_t i = 0; i < levels; ++i)
        parts << m_list->GetDisplayText(record, m_groupItems[i]);
    // The separator is a control character not expected in cell texts, so the values "A", "BC" and
    // "AB", "C" give different paths.
    return parts.join(QChar(0x1F));
}

void TTableDisplayRows::Update()
{
    m_rows.clear();
    m_records.clear();
    if (!m_list)
        return;
    const int32_t count = m_list->GetRecordCount();
    std::vector<int32_t> records;
    records.reserve(size_t(count));
    const bool filtering = m_filterEnabled && !m_filter.IsEmpty();
    const TCompare compareFn
        = [this](const QVariant& a, const QVariant& b, int32_t item) { return Compare(a, b, item); };
    for (int32_t r = 0; r < count; ++r)
        if (!filtering || m_filter.Accepts(*m_list, r, compareFn))
            records.push_back(r);

    // Groups first, in the order of their sort key when they have one, then the sort keys.
    std::vector<TSortKey> keys;
    // Group items lead the sort so that the records of a group come to stand together; the loop
    // that makes the headers opens a new one whenever the path changes. A sort key on a grouped
    // column contributes just its direction here and is skipped below.
    for (int32_t item : m_groupItems) {
        auto it = std::find_if(m_sortKeys.begin(), m_sortKeys.end(), [&](const TSortKey& k) { return k.Item == item; });
        keys.push_back({item, it != m_sortKeys.end() && it->Descending});
    }
    for (const TSortKey& key : m_sortKeys)
        if (key.Item >= 0 && key.Item < m_list->ItemCount()
            && std::find(m_groupItems.begin(), m_groupItems.end(), key.Item) == m_groupItems.end())
            keys.push_back(key);
    if (!keys.empty()) {
        // The values are read once; a table has hundreds of thousands of cells.
        std::vector<std::vector<QVariant>> values(keys.size());
        for (size_t k = 0; k < keys.size(); ++k) {
            // Sized for the full record count because the sort looks values up by record number,
            // not by position among the filtered records.
            values[k].resize(size_t(count));
            for (int32_t r : records)
                values[k][size_t(r)] = m_list->GetValue(r, keys[k].Item);
        }
        // A stable sort keeps records with equal keys in the list's own order.
        std::stable_sort(records.begin(), records.end(), [&](int32_t a, int32_t b) {
            for (size_t k = 0; k < keys.size(); ++k) {
                const int order = Compare(values[k][size_t(a)], values[k][size_t(b)], keys[k].Item);
                if (order != 0)
                    return keys[k].Descending ? order > 0 : order < 0;
            }
            return false;
        });
    }
    m_records = records;

    const size_t levels = m_groupItems.size();
    if (levels == 0) {
        for (int32_t record : records)
            m_rows.push_back(TDisplayRow {false, record, 0, {}, {}, 0, false});
        return;
    }
    std::vector<std::vector<QString>> paths(records.size(), std::vector<QString>(levels));
    QHash<QString, int32_t> counts; // by level and value path
    // Counting is done before any row is made, because a header needs its total up front; records
    // hidden by a collapsed group are counted too.
    for (size_t i = 0; i < records.size(); ++i)
        for (size_t level = 0; level < levels; ++level) {
            paths[i][level] = GroupPath(records[i], level + 1);
            ++counts[QString::number(level) + u':' + paths[i][level]];
        }
    std::vector<QString> openPath;
    for (size_t i = 0; i < records.size(); ++i) {
        const int32_t record = records[i];
        size_t changed = 0;
        // Finds the outermost level at which this record leaves the open groups. Going from Sample
        // / A to Sample / B gives 1, so only the inner header is made again; an unchanged path
        // gives levels and no header.
        while (changed < levels && !openPath.empty() && paths[i][changed] == openPath[changed])
            ++changed;
        openPath = paths[i];
        size_t collapsedLevel = 0;
        // Finds the outermost collapsed group around the record, or levels when there is none.
        while (collapsedLevel < levels && !m_collapsed.count(paths[i][collapsedLevel]))
            ++collapsedLevel;
        // Headers run down to the collapsed one and stop there. With two levels and the outer
        // group collapsed, collapsedLevel is 0: one header is made, and neither inner headers nor
        // records follow.
        for (size_t level = changed; level < levels && level <= collapsedLevel; ++level) {
            const int32_t item = m_groupItems[level];
            TDisplayRow group;
            group.IsGroup = true;
            // The group's first record stands for the group; SetCollapsed rebuilds the path from
            // it.
            group.Record = record;
            group.Level = int32_t(level);
            group.Value = m_list->GetValue(record, item);
            group.Caption = SingleLineCaption(m_list->headerData(item, Qt::Horizontal).toString())
                + QStringLiteral(" : ") + m_list->GetDisplayText(record, item);
            group.Count = counts.value(QString::number(level) + u':' + paths[i][level]);
            group.Collapsed = level == collapsedLevel;
            m_rows.push_back(group);
        }
        if (collapsedLevel == levels)
            m_rows.push_back(TDisplayRow {false, record, int32_t(levels), {}, {}, 0, false});
    }
}

void TTableDisplayRows::SetCollapsed(int32_t row, bool collapsed)
{
    if (row < 0 || size_t(row) >= m_rows.size() || !m_rows[size_t(row)].IsGroup)
        return;
    const TDisplayRow& group = m_rows[size_t(row)];
    // The path is made before Update, which clears m_rows and leaves the reference group dangling.
    // Collapsed groups are remembered by path rather than by row number, so they stay collapsed
    // when sorting or filtering moves them.
    const QString path = GroupPath(group.Record, size_t(group.Level) + 1);
    if (collapsed)
        m_collapsed.insert(path);
    else
        m_collapsed.erase(path);
    Update();
}

} // namespace kivo
