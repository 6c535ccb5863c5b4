#ifndef ZONEGUARD_H
#define ZONEGUARD_H

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Puts the process in another time zone (TZ) for a scope and back after it.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char *zone) : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard()
    {
        qputenv("TZ", m_old);
        tzset();
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    QByteArray m_old;
};

#endif
