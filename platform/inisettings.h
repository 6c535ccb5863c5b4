#ifndef INISETTINGS_H
#define INISETTINGS_H

#include <QString>
#include <QVariantMap>

// The settings store of a window, saved whole in the INI layout that
// QSettings reads on this platform: keys of the [General] section, values
// escaped as QSettings escapes them (byte for byte its own text). QSettings'
// own save commits through QSaveFile without checking the last flush
// (Qt 5.15): on a nearly full disk it reports success and leaves an empty
// file. This text goes through the checked save instead, so the earlier
// store stays whole when the new one cannot be written. Any thread; no state.
//
// Values may be invalid, text, integers or booleans; keys letters, digits
// and "_". Anything else is refused (false, with the reason).
bool saveIniSettings(const QString &path, const QVariantMap &values, QString *error);

// The text that saveIniSettings writes; empty, with the reason, when a key
// or value is refused.
QByteArray iniSettingsText(const QVariantMap &values, QString *error);

#endif
