#ifndef FRESHROWS_H
#define FRESHROWS_H

#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QVariant>
#include <QVector>

class ParamValue;
class QTime;
class TransferUnit;

// The rows of a live table, one parameter value each (not owned), with what
// the table needs to show them fresh: finding a row by parameter identifier,
// applying a received cell, and one timer that asks for a repaint when a
// fresh row goes stale. A repaint covers the rows that are fresh and those
// whose freshness ended since the last one, so no row stays marked fresh.
//
// Only what came from the device, or an edit on its way there, is shown as
// the device's: a row whose value was never read shows nothing (isKnown),
// and an edit the device refused gives way to the bytes last read (revert).
// GUI thread only; times of day come from LiveClock.
class FreshRows : public QObject
{
    Q_OBJECT
public:
    // The first look after the rows are set; then a look 500 ms after each
    // fresh row goes stale.
    static const int checkDelayMs = 8500;
    using Run = QPair<int, int>;

    explicit FreshRows(QObject *parent = nullptr);

    // Replaces the rows and arms the first look.
    void setValues(const QList<ParamValue *> &values);
    const QList<ParamValue *> &values() const { return m_values; }
    ParamValue *value(int row) const { return row >= 0 && row < m_values.size() ? m_values[row] : nullptr; }
    bool isFresh(int row) const;
    // The value was read from the device, or edited here and not refused.
    bool isKnown(int row) const;
    // An edit of the row's value, shown until the device refuses it.
    void setEdited(int row);
    // The device refused the edit of this parameter: its first row gets the
    // bytes last read back, or shows nothing when none were read. The row,
    // -1 for an unknown parameter.
    int revert(int paramId);
    // How the live tables show a row: the time of day of its value's last
    // change ("hh:mm:ss.zzz", empty before the first), and the background of
    // its live cells, cyan while the value is fresh.
    QString timeText(int row) const;
    QVariant background(int row) const;

    // The first row whose value's descriptor has this identifier; -1 for none.
    int rowOf(int paramId) const;
    // Merges the cell into that row's value (time: the poll's time of day).
    // The row when the value changed or had never been set, -1 otherwise.
    int apply(const TransferUnit &unit, const QTime &time);

    // Consecutive rows [first, last] to repaint now; arms the next look
    // while any row is fresh.
    QList<Run> runsToRepaint();

signals:
    // Time to call runsToRepaint.
    void checkDue();

private:
    void arm(int msecs);

    QList<ParamValue *> m_values;
    QVector<bool> m_shownFresh;
    QVector<bool> m_edited;
    // The bytes each row last received from the device; null before the first.
    QVector<QByteArray> m_read;
    QTimer m_timer;
};

#endif
