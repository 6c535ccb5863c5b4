#include "converter/historypivot.h"

#include <algorithm>
#include <limits>
#include <numeric>

int HistoryPivot::addColumn()
{
    m_columns.emplace_back();
    return int(m_columns.size()) - 1;
}

namespace {

const size_t mostRows = size_t(std::numeric_limits<qint32>::max() - 1);

} // namespace

bool HistoryPivot::add(qint64 time, int slot, double value)
{
    // A time that repeats the last one joins its row; any other time opens
    // a row, also when it came before (finish() merges those).
    if (m_times.isEmpty() || time != m_times.last()) {
        if (m_times.size() >= mostRows)
            return false;
        if (!m_times.isEmpty() && time < m_times.last())
            m_ordered = false;
        m_times.append(time);
    }
    m_columns[size_t(slot)].put(qint32(m_times.size() - 1), value);
    return true;
}

bool HistoryPivot::append(HistoryPivot &&later, const std::vector<int> &slotOf)
{
    const HistoryTimes &times = later.m_times;
    if (times.isEmpty())
        return true;
    // Its first row joins this part's last one when their times are equal,
    // as add() would have joined them.
    const size_t rows = m_times.size();
    const bool joins = rows > 0 && times.at(0) == m_times.last();
    const size_t offset = joins ? rows - 1 : rows;
    if (offset + times.size() > mostRows)
        return false;
    // Its times ascend when they came in order and begin after this part's.
    m_ordered = m_ordered && later.m_ordered && (rows == 0 || times.at(0) >= m_times.last());
    m_times.append(times, joins ? 1 : 0);
    later.m_times = HistoryTimes();
    for (size_t j = 0; j < later.m_columns.size(); ++j) {
        m_columns[size_t(slotOf[j])].append(later.m_columns[j], qint32(offset));
        later.m_columns[j] = HistoryColumn();
    }
    later.m_columns.clear();
    return true;
}

void HistoryPivot::finish()
{
    if (!m_ordered)
        sortRows();
    m_ordered = true;
    m_times.shrinkToFit();
    for (HistoryColumn &column : m_columns)
        column.shrinkToFit();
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
              [this](qint32 a, qint32 b) { return m_times.at(size_t(a)) < m_times.at(size_t(b)); });
    std::vector<qint32> newRow(m_times.size());
    HistoryTimes sorted;
    for (qint32 row : byTime) {
        const qint64 time = m_times.at(size_t(row));
        if (sorted.isEmpty() || sorted.last() != time)
            sorted.append(time);
        newRow[size_t(row)] = qint32(sorted.size() - 1);
    }
    byTime = std::vector<qint32>();
    m_times = std::move(sorted);

    // A column's samples are in the order they were read, so a stable sort
    // by the new row keeps the later of two samples at one row last, and
    // put() lets it replace the earlier.
    for (HistoryColumn &column : m_columns) {
        std::vector<std::pair<qint32, size_t>> order(column.size());
        for (size_t i = 0; i < column.size(); ++i)
            order[i] = {newRow[size_t(column.row(i))], i};
        std::stable_sort(order.begin(), order.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        HistoryColumn rebuilt;
        for (const auto &entry : order)
            rebuilt.put(entry.first, column.value(entry.second));
        column = std::move(rebuilt);
    }
}
