/*
 * Acts as a slave that answers Modbus function 20 requests from files held in memory. Bytes pass
 * from onByte(), which cuts out whole frames and logs them, to handle(), which has an answer built
 * by openAnswer() or readAnswer(), altered by applyFault() and sent by schedule(). An open sets
 * the path and content that later reads use. The files, fault rules and request log are shared
 * with the test's threads under m_lock.
 */
#include "tests/support/historydevice.h"

#include "platform/termiosport.h"
#include "tests/support/rtuframe.h"

#include <QDir>
#include <QFile>

namespace {

const long long msNs = 1000000LL;

// High byte first: 0x01 0x90 gives 400. The casts keep a byte of 0x80 or more from turning
// negative.
int word(const QByteArray &f, int at)
{
    return (static_cast<quint8>(f[at]) << 8) | static_cast<quint8>(f[at + 1]);
}

} // namespace

HistoryDevice::HistoryDevice(int baud) : SimulatedPeer(baud) {}

HistoryDevice::~HistoryDevice()
{
    // Stopped here, while the members that onByte() and onIdle() use still exist.
    stop();
}

void HistoryDevice::addFile(const QByteArray &name, const QByteArray &content)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_files.insert(name.left(nameLength), content);
}

bool HistoryDevice::serveFolder(const QString &path, QString *why)
{
    const QDir dir(path);
    if (!dir.exists()) {
        *why = "cannot read the folder " + path + ": no such folder";
        return false;
    }
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    // Names are grouped by their first nameLength bytes, counted after encoding, since a letter
    // may take more than one byte.
    QMap<QByteArray, QStringList> byListed;
    for (const QString &name : names)
        byListed[QFile::encodeName(name).left(nameLength)].append(name);
    QStringList alike;
    for (auto it = byListed.cbegin(); it != byListed.cend(); ++it) {
        const QStringList &group = it.value();
        if (group.size() > 1)
            alike.append(QStringList(group.mid(0, group.size() - 1)).join(", ") + " and " +
                         group.last() + (group.size() == 2 ? " would both" : " would all") +
                         " be listed as " + QFile::decodeName(it.key()));
    }
    if (!alike.isEmpty()) {
        *why = "cannot serve the folder " + path + ": " + alike.join("; ");
        return false;
    }
    for (const QString &name : names) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            *why = "cannot read " + f.fileName() + ": " + f.errorString();
            return false;
        }
        addFile(QFile::encodeName(name), f.readAll());
    }
    return true;
}

void HistoryDevice::addFault(Fault fault, const QByteArray &path, int offset, int times,
                             int delayMs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults.append({fault, path, offset, times, delayMs});
}

QList<QByteArray> HistoryDevice::requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

QList<long long> HistoryDevice::requestTimes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requestTimes;
}

void HistoryDevice::onByte(char c)
{
    m_pending.append(c);
    while (m_pending.size() >= 3) {
        // Bytes are dropped one at a time until address 15 and function 20 stand in front, so
        // stray bytes before a request do not hide it.
        if (m_pending[0] != char(0x0F) || m_pending[1] != char(0x14)) {
            m_pending.remove(0, 1);
            continue;
        }
        // Address, function and count, then the counted bytes, then the CRC: a read request with
        // count 7 makes 12 bytes.
        const int total = 3 + static_cast<quint8>(m_pending[2]) + 2;
        if (m_pending.size() < total)
            break;
        const QByteArray frame = m_pending.left(total);
        m_pending.remove(0, total);
        {
            // Logged before the CRC and silence checks, so requests left unanswered show up too.
            std::lock_guard<std::mutex> lock(m_lock);
            m_requests.append(frame);
            m_requestTimes.append(byteNs());
        }
        if (RtuFrame::hasValidCrc(frame) && !m_silent)
            handle(frame.left(total - 2));
    }
}

// A gap in the middle of a frame ends it, as on an RTU line.
void HistoryDevice::onIdle(long long nowNs, long long lastByteNs)
{
    if (!m_pending.isEmpty() && nowNs - lastByteNs > 50 * msNs)
        m_pending.clear();
}

// A request comes without its CRC. An open holds the path from byte 4 up to a closing zero; a read
// holds file number, offset and length as words. Other requests get no answer.
void HistoryDevice::handle(const QByteArray &request)
{
    const int type = static_cast<quint8>(request[3]);
    Reply reply;
    if (type == 0x01 && request.endsWith('\0')) {
        const QByteArray path = request.mid(4, request.size() - 5);
        reply.bytes = openAnswer(path);
        applyFault(path, OpenRequest, 0, &reply);
    } else if (type == 0x06 && request.size() == 10 && word(request, 4) == 0x0020) {
        reply = readAnswer(word(request, 6), word(request, 8));
    } else {
        return;
    }
    if (m_hangUp)
        hangUp();
    schedule(reply);
}

QByteArray HistoryDevice::openAnswer(const QByteArray &path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    QByteArray content;
    bool found = false;
    if (path == m_folder) {
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            content += it.key().leftJustified(nameLength, '\0', true);
        found = true;
    } else if (path.startsWith(m_folder) && m_files.contains(path.mid(m_folder.size()))) {
        content = m_files.value(path.mid(m_folder.size()));
        found = true;
    }
    if (!found) {
        m_isOpen = false;
        return QByteArray::fromHex("0f9402");
    }
    m_isOpen = true;
    m_openPath = path;
    m_openContent = content;
    // Address, function, count 15, type 1, the size (4 bytes, high first)
    // and the name opened, padded to 10 bytes: 18 bytes, as the reader asks.
    QByteArray answer = QByteArray::fromHex("0f140f01");
    for (int shift = 24; shift >= 0; shift -= 8)
        answer.append(static_cast<char>((content.size() >> shift) & 0xFF));
    // The search starts before the last character, so that the folder's own closing slash is
    // passed over: "/history/" gives "history/".
    const int slash = path.lastIndexOf('/', path.size() - 2);
    answer += path.mid(slash + 1).leftJustified(nameLength, '\0', true);
    return answer;
}

HistoryDevice::Reply HistoryDevice::readAnswer(int offset, int length)
{
    QByteArray data;
    {
        // The lock ends with this block, because applyFault() takes the same mutex, which cannot
        // be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_isOpen)
            return {QByteArray::fromHex("0f9402")};
        if (offset < m_openContent.size())
            data = m_openContent.mid(offset, length);
    }
    Reply reply;
    reply.bytes = QByteArray::fromHex("0f14");
    // The count covers the type byte too: a 300-byte file read at 256 for 64 bytes gives 44 bytes
    // and a count of 45.
    reply.bytes.append(static_cast<char>(data.size() + 1));
    reply.bytes.append(char(0x06));
    reply.bytes += data;
    applyFault(m_openPath, offset, length, &reply);
    return reply;
}

// Rules are tried in the order added. An offset of -1 matches reads only, since OpenRequest is -2.
// A rule with times 2 works twice and is then removed; -1 never counts down.
void HistoryDevice::applyFault(const QByteArray &path, int offset, int length, Reply *reply)
{
    FaultRule rule;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int i = 0;
        while (i < m_faults.size() &&
               !((m_faults[i].path.isEmpty() || m_faults[i].path == path) &&
                 (m_faults[i].offset == offset || (m_faults[i].offset == -1 && offset >= 0))))
            ++i;
        if (i == m_faults.size())
            return;
        rule = m_faults[i];
        if (m_faults[i].times > 0 && --m_faults[i].times == 0)
            m_faults.removeAt(i);
    }
    QByteArray &answer = reply->bytes;
    switch (rule.fault) {
    case Silence:
        answer.clear();
        break;
    case BadCrc:
        reply->badCrc = true;
        break;
    case Exception:
        answer = QByteArray::fromHex("0f9404");
        break;
    case OversizedCount:
        // Changed before schedule() adds the CRC, so only the count is wrong.
        answer[2] = char(0xF0);
        break;
    case HangUp:
        m_hangUp = true;
        answer.clear();
        break;
    case Late:
        reply->delayMs = rule.delayMs;
        break;
    case Truncated:
        reply->cutTo = 5;
        break;
    case ShortRecord:
        // The record's whole count and CRC, one data byte short.
        if (answer.size() == 4 + length) {
            // Only a full record gets here, four header bytes plus length; one already short at
            // the file's end stays as it is.
            answer.chop(1);
            answer[2] = static_cast<char>(answer[2] - 1);
        }
        break;
    }
}

// The answer starts once the request has arrived and the 3.5 characters of
// silence by which a slave knows that it has ended.
void HistoryDevice::schedule(const Reply &reply)
{
    if (reply.bytes.isEmpty())
        return;
    QByteArray frame = RtuFrame::withCrc(reply.bytes);
    if (reply.badCrc) {
        frame[frame.size() - 2] = char(frame[frame.size() - 2] ^ 0x5a);
        frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 0x5a);
    }
    if (reply.cutTo >= 0)
        frame.truncate(reply.cutTo);
    const long long silenceNs = 35 * characterNs() / 10;
    // The fault's delay and the general one add up: 200 ms and 100 ms give 300 ms.
    sendWhole(frame, byteNs() + silenceNs + (reply.delayMs + m_delayMs) * msNs);
}
