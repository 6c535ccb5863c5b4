#include "engine/genericmodbusdevice.h"

#include "platform/serialline.h"
#include "platform/termiosport.h"

// The silence after a failed request, in which its late answer is dropped.

namespace {

const long long msNs = 1000000LL;
// A line that never falls silent (noise, another master) is left after this
// long, so that the poll loop goes on and shows the failures.
const long long chatterLimitNs = 2000 * msNs;
// How often a settle looks at the stop check.
const long long stopStepNs = 20 * msNs;
// The silence on a line whose reads wait without bound: the usual time-out.
const int unboundedLineQuietMs = 250;

} // namespace

void GenericModbusDevice::setStopCheck(std::function<bool()> stopRequested)
{
    m_stopRequested = std::move(stopRequested);
}

GenericModbusDevice::Silence GenericModbusDevice::settle(int answerBytes)
{
    if (!m_line)
        return Silent;
    std::lock_guard<std::recursive_mutex> guard(m_state->transactionLock);
    const int waitMs = answerTimeoutMs(answerBytes);
    const long long quietNs = (waitMs < 0 ? unboundedLineQuietMs : waitMs) * msNs;
    const Silence silence = waitForSilence(quietNs, monotonicNs() + quietNs);
    if (silence == LineGone)
        fail(LineFailed, lineError());
    return silence;
}

// The silence a stopped settle left owed, before a request goes out: only
// what is left of it, and a stop ends this wait as well (the request then
// stays unsent and the rest stays owed, for whoever uses the line next).
bool GenericModbusDevice::waitOwedSilence()
{
    if (m_state->owedUntilNs == 0)
        return true;
    switch (waitForSilence(m_state->owedQuietNs, m_state->owedUntilNs)) {
    case Stopped:
        fail(StopRequested, QStringLiteral("Stopped before the request was sent"));
        return false;
    case LineGone:
        fail(LineFailed, lineError());
        return false;
    default:
        return true;
    }
}

// Waits until nothing has come for quietNs and the line has been quiet
// until quietUntilNs at least; each byte that comes starts quietNs anew.
// A stop leaves the rest owed in the line's state; any other end clears it.
GenericModbusDevice::Silence GenericModbusDevice::waitForSilence(long long quietNs,
                                                                 long long quietUntilNs)
{
    m_state->owedUntilNs = 0;
    if (!qobject_cast<SerialLine *>(m_line)) {
        const bool heard = m_line->bytesAvailable() > 0;
        drainLine();
        return heard ? LateBytes : Silent;
    }
    const long long giveUp = monotonicNs() + quietNs + chatterLimitNs;
    long long quietUntil = quietUntilNs;
    bool heard = false;
    char sink[FrameBufferSize];
    Silence silence;
    for (;;) {
        if (lineGone()) {
            silence = LineGone;
            break;
        }
        if (m_stopRequested && m_stopRequested()) {
            silence = Stopped;
            break;
        }
        const long long now = monotonicNs();
        if (now >= giveUp) {
            silence = NeverSilent;
            break;
        }
        // Bytes already there count as heard now, also when the wait is
        // over: nobody knows how late they came.
        if (readBefore(sink, sizeof sink, qMin(quietUntil, now + stopStepNs)) > 0) {
            heard = true;
            quietUntil = monotonicNs() + quietNs;
        } else if (monotonicNs() >= quietUntil) {
            silence = heard ? LateBytes : Silent;
            break;
        }
    }
    if (silence == Stopped) {
        m_state->owedUntilNs = quietUntil;
        m_state->owedQuietNs = quietNs;
    }
    m_state->lastTransferNs = monotonicNs();
    if (heard)
        qCDebug(lcModbus).noquote() << "late bytes dropped";
    return silence;
}

// What arrives before the deadline, at most size bytes; 0 when nothing did.
int GenericModbusDevice::readBefore(char *buffer, int size, long long deadlineNs)
{
    TermiosPort &port = static_cast<SerialLine *>(m_line)->port();
    long got = port.readAvailable(buffer, size_t(size));
    if (got > 0)
        return int(got);
    const long long left = deadlineNs - monotonicNs();
    if (left > 0 && port.waitReadable(int((left + msNs - 1) / msNs)))
        got = port.readAvailable(buffer, size_t(size));
    return got > 0 ? int(got) : 0;
}
