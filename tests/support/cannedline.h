#ifndef CANNEDLINE_H
#define CANNEDLINE_H

#include <QIODevice>

#include <cstring>

// A line that is no serial port: records what is written and hands out a
// canned answer once. It reports no bytes waiting, so that draining the line
// before a request leaves the answer for the read after it.
class CannedLine : public QIODevice
{
public:
    explicit CannedLine(const QByteArray &answer = QByteArray()) : answer(answer)
    {
        open(ReadWrite | Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 0; }

    QByteArray written;
    QByteArray answer;

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = qMin<qint64>(max, answer.size());
        std::memcpy(data, answer.constData(), size_t(n));
        answer.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        written.append(data, int(size));
        return size;
    }
};

#endif
