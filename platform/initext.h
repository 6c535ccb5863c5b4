#ifndef INITEXT_H
#define INITEXT_H

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

// The text of a settings store as QSettings (Qt 5, INI layout, no codec)
// reads it: logical lines that a quote or a backslash may carry over a line
// end, ";" comments, section headers, keys with their "\" and "%" escapes,
// values with their C escapes, quotes and commas. Only what a window needs
// to find its own keys is taken out: the entries of the [General] section
// (also those before any header, or in a second [General]) with the bytes
// they take, so that a save can replace them and leave every other byte of
// the store as it was. Any thread; holds a copy of the text.
class IniText
{
public:
    struct Entry
    {
        QString key;     // as QSettings reads it
        int start;       // first byte of the logical line
        int end;         // one past its last byte
        int valueStart;  // the byte after "="
        bool utf8;       // its value's bytes are UTF-8, not Latin-1
    };

    explicit IniText(const QByteArray &text);

    const QVector<Entry> &generalEntries() const { return m_entries; }
    // The value of the last entry of key, as QSettings reads it: a text, a
    // list of texts, a byte array or an invalid value. Values QSettings would
    // decode from its binary form (@Variant, @Rect ...) read as invalid: no
    // key of a window is stored so, and such bytes are no input to trust.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    // The text with the entries of these keys replaced by these lines (each
    // ending in "\n"), which go just after the first [General] header, or
    // under one of their own at the start when there is none.
    QByteArray withGeneralLines(const QStringList &keys, const QByteArray &lines) const;

private:
    const Entry *last(const QString &key) const;

    QByteArray m_text;
    // Where a header of the window's own goes: before a byte order mark,
    // which then stays part of the key it was part of, unless a header
    // follows the mark.
    int m_top = 0;
    int m_afterGeneral = -1;   // the first byte after the first [General] header's line
    QVector<Entry> m_entries;
};

#endif
