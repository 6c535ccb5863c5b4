#ifndef STDCAPTURE_H
#define STDCAPTURE_H

#include <QByteArray>

// Captures what the code under test writes to standard output and standard
// error (through stdio or the descriptors) between construction and
// finish(); keep the captured stretch free of test-framework output.
class StdCapture
{
public:
    StdCapture();
    ~StdCapture();
    StdCapture(const StdCapture &) = delete;
    StdCapture &operator=(const StdCapture &) = delete;

    // Ends the capture (once) and restores both streams.
    void finish();
    QByteArray out() const { return m_out; }
    QByteArray err() const { return m_err; }

private:
    struct Stream
    {
        int fd;
        int saved = -1;
        int file = -1;
    };
    static void begin(Stream &s);
    static QByteArray end(Stream &s);

    Stream m_stdout{1};
    Stream m_stderr{2};
    bool m_active = true;
    QByteArray m_out;
    QByteArray m_err;
};

#endif
