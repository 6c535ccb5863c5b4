/*
 * Parses port options by looking each word up in a table that pairs a key with the function
 * storing its value. Changes go straight into the caller's settings, so those made before a bad
 * word stay even when the result is 0.
 */
#include "quillex/comoptions.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

void setPort(ComSettings &s, const std::string &v, OptionNotes *)
{
    s.portName = v;
}

void setBaud(ComSettings &s, const std::string &v, OptionNotes *)
{
    // Text without leading digits gives 0, and "9600x" gives 9600.
    s.baudRate = std::strtol(v.c_str(), nullptr, 10);
}

void setParity(ComSettings &s, const std::string &v, OptionNotes *notes)
{
    // v[0] is a real character, as words split by >> are never empty.
    if (v[0] == 'n')
        s.parity = 0;
    else
        notes->err += "Unknoun parity";
}

void setSize(ComSettings &s, const std::string &v, OptionNotes *)
{
    s.byteSize = static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
}

void setRts(ComSettings &s, const std::string &v, OptionNotes *)
{
    // Any other first letter leaves the setting as it was, without a note.
    if (v[0] == 'n')
        s.rtsControl = 0;
    else if (v[0] == 'y')
        s.rtsControl = 2;
}

const struct
{
    const char *key;
    const char *missing; // said when the key is the last word; null: nothing
    void (*apply)(ComSettings &, const std::string &, OptionNotes *);
} keys[] = {
    {"-p", "No port name", setPort}, {"-b", "No baud", setBaud}, {"-t", nullptr, setParity},
    {"-s", "No Size", setSize},      {"-r", "No RTS", setRts},
};

} // namespace

int parseComOptions(const char *options, ComSettings &settings, OptionMode mode,
                    OptionNotes *notes)
{
    *notes = OptionNotes();
    std::vector<std::string> words;
    std::istringstream in(options ? options : "");
    for (std::string w; in >> w;)
        words.push_back(w);

    int understood = 1;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        bool known = false;
        for (const auto &k : keys) {
            if (word != k.key)
                continue;
            known = true;
            if (i + 1 < words.size()) {
                // The next word is taken even if it looks like a key: "-p -b 9600" names the port
                // "-b", and "9600" is then an unknown word, which ends a strict parse with
                // "unknoun key 9".
                k.apply(settings, words[++i], notes);
            } else {
                if (k.missing)
                    notes->err += k.missing;
                understood = 0;
            }
            break;
        }
        // "-ld" takes no value and leaves the result alone in both modes.
        if (known || word == "-ld")
            continue;
        understood = 0;
        if (mode == OptionMode::Lenient)
            continue;
        // The key letter of a word such as "-q", or the first character of
        // a word that is no key at all.
        const char shown = word.size() > 1 && word[0] == '-' ? word[1] : word[0];
        notes->out = std::string("unknoun key ") + shown;
        break;
    }
    return understood;
}
