#ifndef BOUNDEDFILE_H
#define BOUNDEDFILE_H

#include "platform/textinput.h"

#include <QByteArray>
#include <QString>

// The whole of an outside input (a device model, a template, a settings
// file, a plan) read into memory, but only from a plain file of at most
// maxBytes: a FIFO, a device or a file that is too large is refused with the
// reason before a byte is read, so no window waits on a writer that never
// comes. Paths into the compiled-in resources (":/...") are read as they
// are. Any thread; no state.
bool readBoundedFile(const QString &path, qint64 maxBytes, QByteArray *contents,
                     QString *error);

#endif
