#include "platform/initext.h"

#include "platform/hexdigit.h"

#include <QStringList>
#include <QTextCodec>

#include <algorithm>
#include <iterator>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

struct Line
{
    int start;
    int end;
    int equals;
};

// The next logical line from pos. A line ends at a line end or a ";"
// outside quotes; a quote carries it over line ends, a backslash over one;
// a ";" at its start makes the rest of the physical line a comment.
bool nextLine(const QByteArray &d, int &pos, Line *line)
{
    const int n = d.size();
    bool inQuotes = false;
    int equals = -1;
    int start = pos;
    while (start < n && isSpace(d[start]))
        ++start;
    int i = start;
    while (i < n) {
        const char ch = d[i++];
        if (!isSpecial(ch))
            continue;
        if (ch == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < n) {
                const char next = d[i++];
                if (i < n && ((next == '\n' && d[i] == '\r') || (next == '\r' && d[i] == '\n')))
                    ++i;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) { // ';' at the start: a comment
            while (i < n && d[i] != '\n' && d[i] != '\r')
                ++i;
            while (i < n && isSpace(d[i]))
                ++i;
            start = i;
        } else if (!inQuotes) {
            --i;
            break;
        }
    }
    pos = i;
    *line = {start, i, equals};
    return i > start;
}

bool isGeneralHeader(const QByteArray &d, const Line &line)
{
    const int close = d.indexOf(']', line.start);
    const int end = close == -1 || close >= line.end ? line.end : close;
    return d.mid(line.start + 1, end - line.start - 1).trimmed().compare("general", Qt::CaseInsensitive) == 0;
}

// Past a comment that ends a logical line, up to its line end.
int pastComment(const QByteArray &d, int i)
{
    if (i < d.size() && d[i] == ';')
        while (i < d.size() && d[i] != '\n' && d[i] != '\r')
            ++i;
    return i;
}

// Past one line end ("\n", "\r\n" or "\r") at i, if there is one.
int pastLineEnd(const QByteArray &d, int i)
{
    if (i < d.size() && d[i] == '\r')
        ++i;
    else if (i < d.size() && d[i] == '\n')
        return i + 1;
    if (i < d.size() && d[i] == '\n' && d[i - 1] == '\r')
        ++i;
    return i;
}

// "\" stands for "/", "%xx" and "%Uxxxx" for a character.
QString unescapedKey(const QByteArray &d, int from, int to)
{
    QString key;
    int i = from;
    while (i < to) {
        const char ch = d[i];
        if (ch == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            key += QLatin1Char(ch);
            ++i;
            continue;
        }
        const int digits = d[i + 1] == 'U' ? 4 : 2;
        const int first = d[i + 1] == 'U' ? i + 2 : i + 1;
        bool ok = false;
        const int code = first + digits > to ? 0 : d.mid(first, digits).toInt(&ok, 16);
        if (!ok) {
            key += QLatin1Char('%');
            ++i;
            continue;
        }
        key += QChar(code);
        i = first + digits;
    }
    return key;
}

void chopBlanks(QString &s, int limit)
{
    while (s.size() > limit && (s.endsWith(QLatin1Char(' ')) || s.endsWith(QLatin1Char('\t'))))
        s.chop(1);
}

const char namedEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};

// A value's text with its escapes and quotes undone; true, with the texts
// in *list, when commas outside quotes make it a list. Bytes are Latin-1,
// or UTF-8 (each run of plain bytes without a leading byte order mark) in
// the lines before the first header of a text that begins with the mark.
bool unescapedValue(const QByteArray &d, int from, int to, bool utf8, QString *text,
                    QStringList *list)
{
    enum { SkipBlanks, Normal, Hex, Octal } state = SkipBlanks;
    QString s;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    quint32 code = 0;
    int chopLimit = 0;
    int i = from;
    for (bool done = false; !done;) {
        switch (state) {
        case SkipBlanks:
            while (i < to && (d[i] == ' ' || d[i] == '\t'))
                ++i;
            state = Normal;
            chopLimit = s.size();
            break;
        case Hex:
        case Octal: {
            const int digit = i < to ? hexDigit(d[i]) : -1;
            const bool more = state == Hex ? digit >= 0 : digit >= 0 && digit < 8;
            if (more) {
                code = code * (state == Hex ? 16 : 8) + quint32(digit);
                ++i;
                break;
            }
            s += QChar(ushort(code));
            done = i >= to;
            state = Normal;
            chopLimit = s.size();
            break;
        }
        case Normal:
            if (i >= to) {
                if (!quoted)
                    chopBlanks(s, chopLimit);
                done = true;
            } else if (d[i] == '\\') {
                if (++i >= to) {
                    done = true;
                    break;
                }
                const char ch = d[i++];
                const auto named = std::find_if(std::begin(namedEscapes), std::end(namedEscapes),
                                                [ch](const char *e) { return e[0] == ch; });
                if (named != std::end(namedEscapes)) {
                    s += QLatin1Char((*named)[1]);
                } else if (ch == 'x' && i >= to) {
                    done = true;
                } else if (ch == 'x' && hexDigit(d[i]) >= 0) {
                    code = 0;
                    state = Hex;
                } else if (ch >= '0' && ch <= '7') {
                    code = quint32(ch - '0');
                    state = Octal;
                } else if ((ch == '\n' || ch == '\r') && i < to && (d[i] == '\n' || d[i] == '\r') &&
                           d[i] != ch) {
                    ++i;
                }
                chopLimit = s.size();
            } else if (d[i] == '"') {
                ++i;
                quoted = true;
                inQuotes = !inQuotes;
                if (!inQuotes)
                    state = SkipBlanks;
            } else if (d[i] == ',' && !inQuotes) {
                if (!quoted)
                    chopBlanks(s, chopLimit);
                isList = true;
                *list << s;
                s.clear();
                quoted = false;
                ++i;
                state = SkipBlanks;
            } else {
                int j = i + 1;
                while (j < to && d[j] != '\\' && d[j] != '"' && d[j] != ',')
                    ++j;
                if (utf8)
                    s += QTextCodec::codecForName("UTF-8")->toUnicode(d.constData() + i, j - i);
                else
                    s += QLatin1String(d.constData() + i, j - i);
                i = j;
            }
            break;
        }
    }
    if (isList)
        *list << s;
    *text = s;
    return isList;
}

// The types QSettings writes as "@Type(...)" that are taken here; the
// binary ones read as invalid.
QVariant textValue(const QString &s)
{
    if (!s.startsWith(QLatin1Char('@')))
        return s;
    if (s.endsWith(QLatin1Char(')'))) {
        if (s.startsWith(QLatin1String("@ByteArray(")))
            return s.mid(11, s.size() - 12).toLatin1();
        if (s.startsWith(QLatin1String("@String(")))
            return s.mid(8, s.size() - 9);
        for (const char *binary : {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("})
            if (s.startsWith(QLatin1String(binary)))
                return QVariant();
        if (s == QLatin1String("@Invalid()"))
            return QVariant();
    }
    return s.startsWith(QLatin1String("@@")) ? s.mid(1) : s;
}

QVariant listValue(QStringList list)
{
    for (QString &s : list) {
        if (!s.startsWith(QLatin1Char('@')))
            continue;
        if (!s.startsWith(QLatin1String("@@"))) {
            QVariantList variants;
            for (const QString &each : qAsConst(list))
                variants << textValue(each);
            return variants;
        }
        s.remove(0, 1);
    }
    return list;
}

} // namespace

IniText::IniText(const QByteArray &text) : m_text(text)
{
    const QByteArray &d = m_text;
    // QSettings skips a byte order mark only in looking for headers: the
    // lines before the first one are read with the mark as part of a key.
    int pos = 0;
    bool general = true;
    bool utf8 = d.startsWith("\xef\xbb\xbf");
    Line line;
    int afterMark = 3;
    if (d.startsWith("\xef\xbb\xbf") && nextLine(d, afterMark, &line) && d[line.start] == '[')
        pos = m_top = line.start;
    while (nextLine(d, pos, &line)) {
        if (d[line.start] == '[') {
            general = isGeneralHeader(d, line);
            utf8 = false;
            // A header that ends the text may end in an open quote or a
            // backslash, which would take in the lines put after it.
            if (general && m_afterGeneral < 0 && line.end < d.size())
                m_afterGeneral = pastLineEnd(d, pastComment(d, line.end));
            continue;
        }
        if (!general || line.equals < 0)
            continue;
        int keyEnd = line.equals;
        while (keyEnd > line.start && (d[keyEnd - 1] == ' ' || d[keyEnd - 1] == '\t'))
            --keyEnd;
        m_entries.append({unescapedKey(d, line.start, keyEnd), line.start, line.end, line.equals + 1, utf8});
    }
}

const IniText::Entry *IniText::last(const QString &key) const
{
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (it->key == key)
            return &*it;
    return nullptr;
}

bool IniText::contains(const QString &key) const
{
    return last(key) != nullptr;
}

QVariant IniText::value(const QString &key) const
{
    const Entry *entry = last(key);
    if (!entry)
        return QVariant();
    QString text;
    QStringList list;
    if (unescapedValue(m_text, entry->valueStart, entry->end, entry->utf8, &text, &list))
        return listValue(list);
    return textValue(text);
}

QByteArray IniText::withGeneralLines(const QStringList &keys, const QByteArray &lines) const
{
    const QByteArray &d = m_text;
    // The bytes kept from [from, to): all but the replaced entries, each
    // with its indent and its line end.
    int entry = 0;
    auto kept = [&](int from, int to) {
        QByteArray out;
        for (; entry < m_entries.size() && m_entries[entry].start < to; ++entry) {
            const Entry &e = m_entries[entry];
            if (!keys.contains(e.key))
                continue;
            int start = e.start;
            while (start > from && (d[start - 1] == ' ' || d[start - 1] == '\t'))
                --start;
            out += d.mid(from, start - from);
            // A comment after the entry stays, as a line of its own.
            from = pastLineEnd(d, e.end);
        }
        return out + d.mid(from, to - from);
    };
    if (m_afterGeneral < 0) {
        const QByteArray rest = kept(m_top, d.size());
        return d.left(m_top) + "[General]\n" + lines + (rest.isEmpty() ? "" : "\n") + rest;
    }
    QByteArray head = kept(0, m_afterGeneral);
    if (!head.endsWith('\n') && !head.endsWith('\r'))
        head += '\n';
    return head + lines + kept(m_afterGeneral, d.size());
}
