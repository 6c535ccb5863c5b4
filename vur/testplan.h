#ifndef TESTPLAN_H
#define TESTPLAN_H

#include "vur/regrange.h"

#include <QList>
#include <QString>
#include <QStringList>

// A Modbus test plan: which requests the bench sends and how often, and its
// file (".tpl").
//
// The file is a QDataStream in its default settings, every integer
// big-endian: the request count (qint32), the function list (quint32 n, n
// qint32 codes), then one section per element of that list in list order: a
// range list for 3, 4 and 16 (quint32 m, m pairs of qint32 first, last), the
// address list for 6 (quint32 m, m qint32). A code that occurs twice has two
// sections and the later one counts; other codes have none. There is no
// signature or version.
//
// Reading checks what it reads: a file shorter than its counts say, an
// address outside 0-65535, a range whose first register lies beyond its last,
// or a range longer than one request carries (125 registers for 03 and 04,
// 123 for 16) refuses the whole file, and so does a list of more than
// maxEntries entries, which no writer makes either. A file is read only when
// it is a plain file of at most maxFileBytes (a FIFO would hold the window
// for ever). Not thread-aware; plain data.
struct TestPlan
{
    static constexpr const char *extension = ".tpl";
    // Entries one list may hold: far more than a test sends, and few enough
    // that the largest plan loads at once and takes a few megabytes.
    static constexpr int maxEntries = 65536;
    // The largest plan a writer makes, maxEntries in each list, takes 1.8 MB.
    static constexpr qint64 maxFileBytes = 2 * 1024 * 1024;

    qint32 requestCount = 1;
    QList<int> funcList;
    QList<RegRange> ranges03;
    QList<RegRange> ranges04;
    QList<int> regs06;
    QList<RegRange> ranges16;

    // The range list of function 3, 4 or 16; null for other codes.
    QList<RegRange> *ranges(int function);
    const QList<RegRange> *ranges(int function) const;
    // The function list a writer stores: 3, 4, 6, 16, each that has entries.
    QList<int> usedFunctions() const;
    // One line per function with entries, in the order 03, 04, 06, 16:
    // "03 | 0-9 64-c8 ", "06 | 20 " (lower-case hexadecimal).
    QStringList lines() const;

    // Writes the plan to fileName as it stands (funcList included), replacing
    // the file only once everything is written; a list longer than
    // maxEntries is refused.
    bool write(const QString &fileName, QString *error) const;
    // Reads fileName; on failure the plan is left as it was.
    bool read(const QString &fileName, QString *error);
};

// A function code as plans and the bench show it: "03", "16".
QString functionName(int function);
// Why a range is no request of the given function (3, 4 or 16); empty when
// it is one.
QString rangeError(int function, const RegRange &range);
// Why an address is no register address; empty when it is one.
QString addressError(qint64 address);

#endif
