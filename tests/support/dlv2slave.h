#ifndef DLV2SLAVE_H
#define DLV2SLAVE_H

#include "tests/support/simulatedmodbusslave.h"

// The telemetry system that the resource model valtor_dlv2.xml describes, as
// a simulated slave's registers, and the texts its parameters then show.

struct Dlv2Register
{
    int table; // 1 coil, 2 discrete input, 3 holding, 4 input register
    quint16 address;
    quint16 value;
};

// Intake pressure 253.4 atm, motor 85.3 °C, insulation 100000 kOhm over two
// registers, mode and alarm flags packed into one register, two settings
// sharing another.
const Dlv2Register dlv2Registers[] = {
    {4, 0x0000, 2534},   {4, 0x0001, 853},    {4, 0x0002, 712},    {4, 0x0003, 12},
    {4, 0x0004, 7},      {4, 0x0005, 130},    {4, 0x0006, 0x86a0}, {4, 0x0007, 0x0001},
    {4, 0x0008, 423},    {4, 0x0009, 419},    {4, 0x000a, 431},    {4, 0x000b, 402},
    {4, 0x0010, 2},      {4, 0x0011, 0x0502}, {4, 0x0020, 0xe240}, {4, 0x0021, 0x0001},
    {4, 0x0022, 0x0213}, {3, 0x0100, 1},      {3, 0x0101, 2},      {3, 0x0102, 150},
    {3, 0x0103, 1200},   {3, 0x0104, 600},    {3, 0x0105, 0x0a03}, {1, 0x0000, 0},
    {1, 0x0001, 1},      {2, 0x0000, 1},
};

// Every parameter of the model, in file order, with the text of its value.
const struct
{
    int id;
    const char *text;
} dlv2Texts[] = {
    {1, "253.4 атм"},  {2, "85.3 °C"}, {3, "71.2 °C"},    {4, "0.12 g"},
    {5, "0.07 g"},     {6, "1.30 g"},  {7, "100000 кОм"}, {8, "42.3 А"},
    {9, "41.9 А"},     {10, "43.1 А"}, {11, "402 В"},     {12, "Низкое сопротивление изоляции"},
    {13, "00000101 "}, {14, "Работа"}, {15, "123456 "},   {16, "0x213 "},
    {100, "1 "},       {101, "38400"}, {102, "15.0 атм"}, {103, "120.0 °C"},
    {104, "600 с"},    {105, "3 "},    {106, "10 мин"},   {110, "0 "},
    {111, "Включён"},  {120, "1 "},
};

inline void loadDlv2Registers(SimulatedModbusSlave &slave)
{
    for (const Dlv2Register &r : dlv2Registers) {
        switch (r.table) {
        case 1:
            slave.setCoil(r.address, r.value);
            break;
        case 2:
            slave.setDiscreteInput(r.address, r.value);
            break;
        case 3:
            slave.setHoldingRegister(r.address, r.value);
            break;
        default:
            slave.setInputRegister(r.address, r.value);
        }
    }
}

#endif
