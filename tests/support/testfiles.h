#ifndef TESTFILES_H
#define TESTFILES_H

#include <QByteArray>
#include <QString>

// A file's bytes, empty when it cannot be read.
QByteArray readFile(const QString &path);
// Writes bytes as the whole file; false when that failed.
bool writeFile(const QString &path, const QByteArray &bytes);

#endif
