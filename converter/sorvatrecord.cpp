#include "converter/sorvatrecord.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

// The station's inputs, looked up in this order: frame table position of the
// parameter, and the record word it goes into.
struct Channel
{
    int parameter;
    int word;
};

constexpr Channel channels[] = {
    {8, 16}, // Psreda: pressure of the medium, input 1
    {9, 17}, // Pmaslo: oil pressure, input 2
    {6, 18}, // Tsreda: temperature of the medium, input 3
    {7, 19}, // Tmaslo: oil temperature, input 4
    {3, 20}, // VibrX: vibration, input 5
    {4, 21}, // VibrY: input 6
    {5, 22}, // VibrZ: input 7
};

// The table above by parameter, for a lookup per sample: the word of every
// position up to the highest one it names, -1 where it names none. Where a
// position came twice, its first word would stand, as in a search in order.
constexpr size_t positions = [] {
    size_t highest = 0;
    for (const Channel &channel : channels)
        highest = std::max(highest, size_t(channel.parameter));
    return highest + 1;
}();

constexpr std::array<qint8, positions> wordsByParameter()
{
    std::array<qint8, positions> words{};
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = -1;
    for (const Channel &channel : channels)
        if (words[size_t(channel.parameter)] < 0)
            words[size_t(channel.parameter)] = qint8(channel.word);
    return words;
}

constexpr std::array<qint8, positions> wordOfParameter = wordsByParameter();

} // namespace

int SorvatRecord::channelWord(int parameter)
{
    return parameter >= 0 && size_t(parameter) < positions ? wordOfParameter[size_t(parameter)] : -1;
}

void SorvatRecord::setWord(int word, quint16 value)
{
    qToBigEndian(value, bytes.data() + 2 * word);
}
