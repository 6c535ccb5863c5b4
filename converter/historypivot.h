#ifndef HISTORYPIVOT_H
#define HISTORYPIVOT_H

#include "converter/historycolumn.h"
#include "converter/historytimes.h"

#include <vector>

// Turns the long list of history samples (time, slot, value) into a table:
// one row per distinct time, ascending, and one HistoryColumn per slot. The
// samples may come in any order: while they come in time order (the usual
// case) each one costs a few comparisons; once a time goes back, finish()
// sorts the rows in memory. Of two samples of one slot at one time the one
// added later wins.
//
// Memory: about 4 bytes per row and 3 to 10 per sample (historycolumn.h);
// no pointer per cell.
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
    // Adds the samples of a later part of the same list: the result is as
    // if they had been added here after this part's (column j of later going
    // to slot slotOf[j]). False when the table cannot take its rows; nothing
    // is added then. Later is left empty.
    bool append(HistoryPivot &&later, const std::vector<int> &slotOf);
    // Sorts and merges the rows when the times did not come in order.
    void finish();
    // Puts the columns in a new order: column i becomes order[i]'s.
    void reorderColumns(const std::vector<int> &order);

    const HistoryTimes &times() const { return m_times; }
    const std::vector<HistoryColumn> &columns() const { return m_columns; }

private:
    void sortRows();

    HistoryTimes m_times;
    std::vector<HistoryColumn> m_columns;
    bool m_ordered = true;
};

#endif
