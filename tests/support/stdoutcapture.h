#ifndef STDOUTCAPTURE_H
#define STDOUTCAPTURE_H

#include <QByteArray>

// Catches what the code under test writes to standard output (printf,
// fputs, fwrite alike) while the object lives: descriptor 1 points at a
// temporary file until text() or the destructor puts it back.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Ends the capture and returns everything written since it began.
    QByteArray text();

private:
    int m_saved = -1;
    int m_file = -1;
    QByteArray m_text;
};

#endif
