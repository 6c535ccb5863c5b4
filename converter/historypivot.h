#ifndef HISTORYPIVOT_H
#define HISTORYPIVOT_H

#include <QtGlobal>

#include <cstddef>
#include <vector>

// The samples of one parameter: rows[i] is the table row whose time the
// sample has, values[i] its value. Rows ascend and do not repeat.
struct HistoryColumn
{
    std::vector<qint32> rows;
    std::vector<double> values;

    // The index of the last sample at or before row, -1 when the column has
    // none there.
    std::ptrdiff_t sampleAtOrBefore(qint32 row) const;
};

// Turns the long list of history samples (time, slot, value) into a table:
// one row per distinct time, ascending, and one HistoryColumn per slot. The
// samples may come in any order: while they come in time order (the usual
// case) each one costs a few comparisons; once a time goes back, finish()
// sorts the rows in memory. Of two samples of one slot at one time the one
// added later wins.
//
// Memory: 8 bytes per row and 12 per sample; no pointer per cell.
// Not thread-safe; the model fills it in its reading thread and reads it in
// the GUI thread only after that thread has handed it over.
class HistoryPivot
{
public:
    // Adds an empty column at the end; returns its slot.
    int addColumn();
    // False when the table cannot take another row (more than 2^31 - 2
    // distinct times); the sample is not stored then.
    bool add(qint64 time, int slot, double value);
    // Sorts and merges the rows when the times did not come in order.
    void finish();
    // Puts the columns in a new order: column i becomes order[i]'s.
    void reorderColumns(const std::vector<int> &order);

    const std::vector<qint64> &times() const { return m_times; }
    const std::vector<HistoryColumn> &columns() const { return m_columns; }
    bool cameInOrder() const { return m_ordered; }

private:
    void sortRows();
    static void sortColumn(HistoryColumn &column, const std::vector<qint32> &newRow);

    std::vector<qint64> m_times;
    std::vector<HistoryColumn> m_columns;
    bool m_ordered = true;
};

#endif
