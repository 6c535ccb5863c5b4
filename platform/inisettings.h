#ifndef INISETTINGS_H
#define INISETTINGS_H

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The settings store of a window, in the INI layout that QSettings reads on
// this platform: the window's keys in the [General] section, values escaped
// as QSettings escapes them (byte for byte its own text). QSettings' own save
// commits through QSaveFile without checking the last flush (Qt 5.15): on a
// nearly full disk it reports success and leaves an empty file; and its read
// waits for ever on a FIFO and takes in a store of any size. Here the store
// is read only from a plain file of at most maxIniSettingsBytes, and saved
// through the checked save, so the earlier store stays whole when the new one
// cannot be written. A store is also edited by hand and by other programs:
// a save replaces only the window's own entries and keeps every other byte
// (other sections, lists, binary values, comments, lines QSettings ignores),
// so nothing there can stop the window's keys from being saved. Any thread;
// no state.

// Far more than a window's few keys; a store larger than this is none of
// a window's.
constexpr qint64 maxIniSettingsBytes = 256 * 1024;

// The files QSettings reads for (organisation, application) in its native
// store, in its order: the user's own store, which a window writes, then the
// fall-backs (the user's file of the organisation, the system's two).
QStringList iniSettingsFiles(const QString &organization, const QString &application);

// The values of these keys in the store at path, as QSettings reads them.
// A missing file has none. False, with the reason, when the file cannot be
// read or is no plain file of at most maxIniSettingsBytes.
bool readIniSettings(const QString &path, const QStringList &keys, QVariantMap *values,
                     QString *error);

// Sets these keys in the store at path, keeping the rest of it. Keys are
// letters, digits and "_"; values invalid, texts, integers or booleans;
// anything else is refused. A store that cannot be read (a FIFO, a device, a
// file too large) is left as it is: false, with the reason.
bool saveIniSettings(const QString &path, const QVariantMap &values, QString *error);

// The [General] section that a store of only these values holds; empty,
// with the reason, when a key or value is refused.
QByteArray iniSettingsText(const QVariantMap &values, QString *error);

#endif
