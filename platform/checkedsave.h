#ifndef CHECKEDSAVE_H
#define CHECKEDSAVE_H

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Every file the programs save is committed here. QSaveFile::commit() does
// not check the flush of its own write buffer (Qt 5.15), so a save smaller
// than that buffer "succeeds" on a full disk and renames an empty file over
// the earlier one; nor does a write that the disk cuts short in the middle
// set an error, so a save written through a stream "succeeds" short. This
// flushes and checks the buffer, checks that the file could have grown
// further, syncs, and renames only a file that is whole; on any failure the temporary file is dropped,
// the earlier file stays byte for byte and the reason is in *error. Only a
// plain file is replaced: a device or a FIFO at the name is refused. The
// new file keeps the earlier one's access rights (keepRightsOf).
// Callers that wrote through a QTextStream flush the stream first.
bool commitCheckedSave(QSaveFile &file, QString *error);

// True when a save may put a file at path: nothing stands there, or a plain
// file (a link to one counts as one). Otherwise false, with the reason.
bool replacesPlainFile(const QString &path, QString *error);

// keepModeOf (platform/filemode.h) with the reason as a text: the new file
// open at fd takes the access rights of the file at path, bit for bit.
bool keepRightsOf(const QString &path, int fd, QString *error);

// Saves these bytes as the whole new content of path, through the above.
bool saveWholeFile(const QString &path, const QByteArray &bytes, QString *error);

#endif
