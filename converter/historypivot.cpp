#include "converter/historypivot.h"

#include <algorithm>
#include <limits>
#include <numeric>

std::ptrdiff_t HistoryColumn::sampleAtOrBefore(qint32 row) const
{
    const auto after = std::upper_bound(rows.begin(), rows.end(), row);
    return (after - rows.begin()) - 1;
}

int HistoryPivot::addColumn()
{
    m_columns.emplace_back();
    return int(m_columns.size()) - 1;
}

bool HistoryPivot::add(qint64 time, int slot, double value)
{
    // A time that repeats the last one joins its row; any other time opens
    // a row, also when it came before (finish() merges those).
    if (m_times.empty() || time != m_times.back()) {
        if (m_times.size() >= size_t(std::numeric_limits<qint32>::max() - 1))
            return false;
        if (!m_times.empty() && time < m_times.back())
            m_ordered = false;
        m_times.push_back(time);
    }
    const qint32 row = qint32(m_times.size() - 1);
    HistoryColumn &column = m_columns[size_t(slot)];
    if (!column.rows.empty() && column.rows.back() == row) {
        column.values.back() = value;
    } else {
        column.rows.push_back(row);
        column.values.push_back(value);
    }
    return true;
}

void HistoryPivot::finish()
{
    if (!m_ordered)
        sortRows();
    m_ordered = true;
}

void HistoryPivot::reorderColumns(const std::vector<int> &order)
{
    std::vector<HistoryColumn> reordered;
    reordered.reserve(order.size());
    for (int from : order)
        reordered.push_back(std::move(m_columns[size_t(from)]));
    m_columns = std::move(reordered);
}

void HistoryPivot::sortRows()
{
    // Each row gets the rank of its time among the distinct times.
    std::vector<qint32> byTime(m_times.size());
    std::iota(byTime.begin(), byTime.end(), 0);
    std::sort(byTime.begin(), byTime.end(),
              [this](qint32 a, qint32 b) { return m_times[size_t(a)] < m_times[size_t(b)]; });
    std::vector<qint32> newRow(m_times.size());
    std::vector<qint64> sorted;
    for (qint32 row : byTime) {
        const qint64 time = m_times[size_t(row)];
        if (sorted.empty() || sorted.back() != time)
            sorted.push_back(time);
        newRow[size_t(row)] = qint32(sorted.size() - 1);
    }
    byTime = std::vector<qint32>();
    sorted.shrink_to_fit();
    m_times = std::move(sorted);
    for (HistoryColumn &column : m_columns)
        sortColumn(column, newRow);
}

// The samples of a column are in the order they were read, so a stable sort
// by the new row keeps the later of two samples at one time last.
void HistoryPivot::sortColumn(HistoryColumn &column, const std::vector<qint32> &newRow)
{
    const size_t count = column.rows.size();
    for (qint32 &row : column.rows)
        row = newRow[size_t(row)];
    if (!std::is_sorted(column.rows.begin(), column.rows.end())) {
        std::vector<size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&column](size_t a, size_t b) { return column.rows[a] < column.rows[b]; });
        HistoryColumn sorted;
        sorted.rows.reserve(count);
        sorted.values.reserve(count);
        for (size_t i : order) {
            sorted.rows.push_back(column.rows[i]);
            sorted.values.push_back(column.values[i]);
        }
        column = std::move(sorted);
    }
    // Keep the last sample of each row.
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (kept > 0 && column.rows[kept - 1] == column.rows[i])
            --kept;
        column.rows[kept] = column.rows[i];
        column.values[kept] = column.values[i];
        ++kept;
    }
    column.rows.resize(kept);
    column.values.resize(kept);
    column.rows.shrink_to_fit();
    column.values.shrink_to_fit();
}
