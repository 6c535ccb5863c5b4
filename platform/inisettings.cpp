/*
 * Turns a map of settings into INI text, merges it into a store and reads chosen keys back. A save
 * builds the new lines first, then reads the earlier store, makes the folder and writes the merged
 * text last, so a refusal in an earlier step leaves the file untouched. Reading and saving load
 * the store through the same helper and leave its parsing to IniText.
 */
#include "platform/inisettings.h"

#include "platform/boundedfile.h"
#include "platform/checkedsave.h"
#include "platform/initext.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

bool isHexDigit(ushort c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// QSettings' escaping of a text without a codec: control characters and
// everything past ASCII as \x and hexadecimal, a hexadecimal digit right
// after such an escape escaped too (so it is not read as part of it), the
// whole in quotes when it holds ";", "," or "=" or begins or ends in a blank.
QByteArray escapedText(const QString &text)
{
    static const char named[][2] = {{'\a', 'a'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'},
                                    {'\r', 'r'}, {'\t', 't'}, {'\v', 'v'}};
    QByteArray out;
    bool quoted = false;
    bool afterHex = false;
    for (const QChar qc : text) {
        const ushort c = qc.unicode();
        quoted = quoted || c == ';' || c == ',' || c == '=';
        // The flag stays set after this escape, so a whole run of hexadecimal digits is escaped:
        // U+00E9 followed by "ab" becomes \xe9\x61\x62. The first character that is no such digit
        // ends the run.
        if (afterHex && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        afterHex = false;
        const auto name = std::find_if(std::begin(named), std::end(named),
                                       [c](const char *n) { return ushort(n[0]) == c; });
        if (name != std::end(named)) {
            out += '\\';
            out += (*name)[1];
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c <= 0x1f || c >= 0x7f) {
            out += "\\x" + QByteArray::number(c, 16);
            afterHex = true;
        } else {
            out += char(c);
        }
    }
    // Without the quotes a reader would drop the outer blanks, end the value at ";" or split it
    // into a list at ",". The test looks at the escaped text, where a tab is already \t and needs
    // none.
    if (quoted || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

// Writes one value in its stored form, or returns false for a type that has none here. A text that
// begins with "@" gets a second one, "@home" becoming "@@home", because a single "@" marks typed
// values such as @Invalid().
bool valueText(const QVariant &value, QByteArray *out)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        *out = "@Invalid()";
        return true;
    case QMetaType::Bool:
        *out = value.toBool() ? "true" : "false";
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        *out = value.toString().toLatin1();
        return true;
    case QMetaType::QString: {
        // QSettings writes a text with a zero character in a form of its
        // own; no setting here holds one.
        const QString text = value.toString();
        if (text.contains(QChar::Null))
            return false;
        *out = escapedText(text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text);
        return true;
    }
    default:
        return false;
    }
}

bool plainKey(const QString &key)
{
    // The ASCII test is needed because isLetterOrNumber also accepts letters of other scripts.
    // Keys that pass need no escaping and survive toLatin1 unchanged.
    return !key.isEmpty() && std::all_of(key.begin(), key.end(), [](QChar c) {
        return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    });
}

} // namespace

QByteArray iniSettingsText(const QVariantMap &values, QString *error)
{
    QByteArray text = "[General]\n";
    // The map iterates in key order, so equal maps give equal text. An empty map still yields the
    // header, which leaves an empty result to mean a refusal alone.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QByteArray value;
        if (!plainKey(it.key()) || !valueText(it.value(), &value)) {
            *error = QStringLiteral("cannot store the setting ") + it.key();
            return QByteArray();
        }
        text += it.key().toLatin1() + '=' + value + '\n';
    }
    return text;
}

QStringList iniSettingsFiles(const QString &organization, const QString &application)
{
    // For organization "org" and application "app" the names tried in each folder are
    // /org/app.conf and then /org.conf.
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString system = QLibraryInfo::location(QLibraryInfo::SettingsPath);
    const QString own = QLatin1Char('/') + organization + QLatin1Char('/') + application + QStringLiteral(".conf");
    const QString shared = QLatin1Char('/') + organization + QStringLiteral(".conf");
    return {user + own, user + shared, system + own, system + shared};
}

namespace {

// The store's text; a missing file is an empty store.
bool readStore(const QString &path, QByteArray *text, QString *error)
{
    text->clear();
    // exists() follows links, so a link whose target is missing looks absent. The second test
    // sends it to the reader instead of letting it pass for an empty store.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    return readBoundedFile(path, maxIniSettingsBytes, text, error);
}

} // namespace

bool readIniSettings(const QString &path, const QStringList &keys, QVariantMap *values,
                     QString *error)
{
    values->clear();
    QByteArray text;
    if (!readStore(path, &text, error))
        return false;
    const IniText store(text);
    // A key without an entry is left out of the map, which keeps it distinct from one stored as an
    // invalid value.
    for (const QString &key : keys)
        if (store.contains(key))
            values->insert(key, store.value(key));
    return true;
}

bool saveIniSettings(const QString &path, const QVariantMap &values, QString *error)
{
    const QByteArray own = iniSettingsText(values, error);
    if (own.isEmpty())
        return false;
    QByteArray earlier;
    if (!readStore(path, &earlier, error))
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the folder ") + folder;
        return false;
    }
    const QByteArray header = "[General]\n";
    // The ten bytes of the header are cut off because withGeneralLines puts the entries under the
    // store's own [General], or adds a header where there is none.
    return saveWholeFile(path, IniText(earlier).withGeneralLines(values.keys(), own.mid(header.size())),
                         error);
}
