#ifndef TEMPORARYIMAGE_H
#define TEMPORARYIMAGE_H

#include <QByteArray>
#include <QString>

// Puts bytes at path by writing a new file beside it and renaming it over
// the old name. Whatever stood at path before (a file, a symbolic link to
// somewhere else) is replaced, never written through, and a failed write
// leaves it as it was. False when the file cannot be written or renamed.
bool writeTemporaryImage(const QString &path, const QByteArray &bytes);

#endif
