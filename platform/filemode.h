#ifndef FILEMODE_H
#define FILEMODE_H

// Gives the new file open at fd the access rights of the file at path, which
// it is about to replace: its mode bits as they are, set-id and sticky bits
// included, whoever saves. Qt's permissions cannot carry them: they read the
// owner's rights as the caller's own, so that root's copy of a read-only
// file comes out writable, and they have no set-id bits. Where no file
// stands at path the new file keeps its own. 0, or the errno value when the
// bits cannot be set. No Qt: the history download uses it too.
int keepModeOf(const char *path, int fd);

#endif
