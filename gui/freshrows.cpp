/*
 * Tracks, row by row, which values were last painted fresh, the bytes last received and which
 * values were edited here. A received cell enters through apply, which updates the value and arms
 * the single timer. When that fires, checkDue asks the owner to call runsToRepaint, which reports
 * the rows to redraw and arms the timer for the next expiry. setValues resets all the per-row
 * lists together, since they share one index.
 */
#include "gui/freshrows.h"

#include "engine/paramvalue.h"
#include "engine/transferunit.h"
#include "gui/liveclock.h"

#include <QBrush>

namespace {

// The look after a row goes stale comes this much later, so that the row
// reads stale when it comes.
const int staleMarginMs = FreshRows::checkDelayMs - LiveClock::freshSeconds * 1000;

int nowMsecs()
{
    return LiveClock::now().time().msecsSinceStartOfDay();
}

} // namespace

FreshRows::FreshRows(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A coarse timer may be off by 5 percent, 425 ms of 8500, which would use up most of the 500
    // ms margin.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FreshRows::checkDue);
}

void FreshRows::setValues(const QList<ParamValue *> &values)
{
    m_values = values;
    m_shownFresh.fill(false, m_values.size());
    m_edited.fill(false, m_values.size());
    m_read.fill(QByteArray(), m_values.size());
    const int now = nowMsecs();
    for (int row = 0; row < m_values.size(); ++row)
        m_shownFresh[row] = m_values[row] && LiveClock::isFresh(*m_values[row], now);
    m_timer.start(checkDelayMs);
}

bool FreshRows::isFresh(int row) const
{
    const ParamValue *v = value(row);
    return v && LiveClock::isFresh(*v, nowMsecs());
}

bool FreshRows::isKnown(int row) const
{
    const ParamValue *v = value(row);
    return v && (v->changedTime >= 0 || m_edited[row]);
}

void FreshRows::setEdited(int row)
{
    if (value(row))
        m_edited[row] = true;
}

int FreshRows::revert(int paramId)
{
    const int row = rowOf(paramId);
    if (row < 0)
        return -1;
    ParamValue *v = m_values[row];
    m_edited[row] = false;
    // The length is kept: a 4-byte value that was never read becomes four zero bytes.
    v->value = m_read[row].isNull() ? QByteArray(v->value.size(), '\0') : m_read[row];
    return row;
}

QString FreshRows::timeText(int row) const
{
    const ParamValue *v = value(row);
    if (!v || v->changedTime < 0)
        return QString();
    return QTime::fromMSecsSinceStartOfDay(v->changedTime).toString(QStringLiteral("hh:mm:ss.zzz"));
}

QVariant FreshRows::background(int row) const
{
    return isFresh(row) ? QVariant(QBrush(Qt::cyan)) : QVariant();
}

int FreshRows::rowOf(int paramId) const
{
    for (int row = 0; row < m_values.size(); ++row) {
        const ParamValue *v = m_values[row];
        if (v && v->descriptor && v->descriptor->paramId == paramId)
            return row;
    }
    return -1;
}

int FreshRows::apply(const TransferUnit &unit, const QTime &time)
{
    const int row = rowOf(unit.paramId);
    if (row < 0)
        return -1;
    // Kept whatever the value shows: an edit on its way may already show
    // these bytes, and a refusal must still find them.
    QByteArray &read = m_read[row];
    // A cell may cover just part of the value, so the copy first takes the value's full length;
    // bytes that no cell has brought yet stay zero.
    if (read.size() != m_values[row]->value.size())
        read = QByteArray(m_values[row]->value.size(), '\0');
    unit.copyInto(read);
    if (!m_values[row]->setFromTransferUnit(unit, time.msecsSinceStartOfDay()))
        return -1;
    const int now = nowMsecs();
    if (LiveClock::isFresh(*m_values[row], now)) {
        m_shownFresh[row] = true;
        arm(LiveClock::msecsUntilStale(*m_values[row], now) + staleMarginMs);
    }
    return row;
}

QList<FreshRows::Run> FreshRows::runsToRepaint()
{
    QList<Run> runs;
    const int now = nowMsecs();
    int soonest = -1;
    for (int row = 0; row < m_values.size(); ++row) {
        const bool fresh = m_values[row] && LiveClock::isFresh(*m_values[row], now);
        // Rows 0 and 1 fresh, row 2 gone stale since the last call and row 4 fresh give the runs
        // (0, 2) and (4, 4). Row 2 is then left out of the next call unless it was refreshed.
        const bool repaint = fresh || m_shownFresh[row];
        m_shownFresh[row] = fresh;
        if (fresh) {
            const int ms = LiveClock::msecsUntilStale(*m_values[row], now);
            soonest = soonest < 0 ? ms : qMin(soonest, ms);
        }
        if (!repaint)
            continue;
        if (!runs.isEmpty() && runs.last().second == row - 1)
            runs.last().second = row;
        else
            runs << Run(row, row);
    }
    // With no fresh row the timer rests until apply or setValues starts it.
    if (soonest >= 0)
        arm(soonest + staleMarginMs);
    return runs;
}

void FreshRows::arm(int msecs)
{
    // The earlier deadline wins: with 3000 ms left, a request for 8500 changes nothing and one for
    // 1000 restarts the timer.
    if (!m_timer.isActive() || m_timer.remainingTime() > msecs)
        m_timer.start(msecs);
}
