#ifndef RAWFILENAMES_H
#define RAWFILENAMES_H

#include <QByteArray>
#include <QList>
#include <QString>

// File names as the file system holds them: bytes. A name that the locale's
// encoding cannot decode (not UTF-8 under a UTF-8 locale) is left out of
// every QDir listing without a word, so a reader that must not pass over
// files asks for those here. Any thread; no state.

// The names of the plain files in the folder (no hidden files, links to
// plain files included) whose bytes do not come back from decoding and
// encoding them again; sorted by byte value. Empty when the folder cannot
// be read.
QList<QByteArray> undecodableFileNames(const QString &folder);

// A name for messages: printable ASCII as it is, every other byte as \xHH.
QString escapedFileName(const QByteArray &name);

#endif
