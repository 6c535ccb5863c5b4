#ifndef SCRIPTSYNTAX_H
#define SCRIPTSYNTAX_H

#include <QByteArray>
#include <QList>

// The lexical rules of the script runner's line language, in one place.
namespace ScriptSyntax {

// The text of one script line that counts: up to the first zero byte, without
// the comment that starts at the first "//" (also inside quotes), with runs of
// white space made one blank and no blanks at either end.
QByteArray cleanLine(const QByteArray &raw);

// The command word and the argument text after the first blank.
void splitCommand(const QByteArray &line, QByteArray *word, QByteArray *args);

// The fields of an argument text, separated by "***", each without blanks at
// its ends.
QList<QByteArray> fields(const QByteArray &args);

// A byte argument: a quoted text (everything between the first and the last
// double quote, \r and \n standing for CR and LF) or, when it starts with '0',
// a list of hexadecimal numbers whose low bytes are taken, up to the first
// that cannot be read. False, with no bytes, for anything else.
bool parseBytes(const QByteArray &field, QByteArray *bytes);

// A decimal number; text that is no number counts as 0.
int decimal(const QByteArray &text);

// The first blank-separated word.
QByteArray firstWord(const QByteArray &text);

} // namespace ScriptSyntax

#endif
