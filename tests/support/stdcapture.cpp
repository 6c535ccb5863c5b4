/*
 * Points descriptors 1 and 2 at temporary files and, in finish(), puts the saved descriptors back
 * and reads the files into m_out and m_err.
 */
#include "tests/support/stdcapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

StdCapture::StdCapture()
{
    std::fflush(stdout);
    std::fflush(stderr);
    begin(m_stdout);
    begin(m_stderr);
}

StdCapture::~StdCapture()
{
    finish();
}

void StdCapture::begin(Stream &s)
{
    char name[] = "/tmp/stdcaptureXXXXXX";
    s.file = mkstemp(name);
    if (s.file < 0)
        return;
    // Only the name goes now; the open descriptor keeps the file until end() closes it.
    unlink(name);
    s.saved = dup(s.fd);
    dup2(s.file, s.fd);
}

QByteArray StdCapture::end(Stream &s)
{
    QByteArray bytes;
    if (s.file < 0)
        return bytes;
    dup2(s.saved, s.fd);
    ::close(s.saved);
    lseek(s.file, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(s.file, buf, sizeof buf)) > 0)
        bytes.append(buf, static_cast<int>(n));
    ::close(s.file);
    s.file = -1;
    return bytes;
}

void StdCapture::finish()
{
    if (!m_active)
        return;
    m_active = false;
    // Text still in the stdio buffers must reach the files before end() switches the descriptors
    // back.
    std::fflush(stdout);
    std::fflush(stderr);
    m_out = end(m_stdout);
    m_err = end(m_stderr);
}
