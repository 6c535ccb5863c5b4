#include "converter/sorvatrecord.h"

#include <QtEndian>

namespace {

// The station's inputs, looked up in this order: frame table position of the
// parameter, and the record word it goes into.
struct Channel
{
    int parameter;
    int word;
};

const Channel channels[] = {
    {8, 16}, // Psreda: pressure of the medium, input 1
    {9, 17}, // Pmaslo: oil pressure, input 2
    {6, 18}, // Tsreda: temperature of the medium, input 3
    {7, 19}, // Tmaslo: oil temperature, input 4
    {3, 20}, // VibrX: vibration, input 5
    {4, 21}, // VibrY: input 6
    {5, 22}, // VibrZ: input 7
};

} // namespace

int SorvatRecord::channelWord(int parameter)
{
    for (const Channel &channel : channels)
        if (channel.parameter == parameter)
            return channel.word;
    return -1;
}

void SorvatRecord::setWord(int word, quint16 value)
{
    qToBigEndian(value, bytes.data() + 2 * word);
}
