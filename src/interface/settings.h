#pragma once
#include <QString>
#include <cstdint>
#include "commands.h"

// Line parameters and command bytes; the field names are the keys of section "Hard" in brovant.ini.
struct HardwareSettingsData {
    int32_t baudrate = 9600;
    int32_t databits = 8;
    int32_t stopbits = 1;
    uint8_t adc1 = Cmd::ADC1_DEFAULT;
    uint8_t adc2 = Cmd::ADC2_DEFAULT;
    uint8_t din = Cmd::DIN_DEFAULT;
    uint8_t dout = Cmd::DOUT_DEFAULT;
    uint8_t aout = Cmd::AOUT_DEFAULT;
};

// Reads section "Hard" of an INI file into `s`. Every missing file, section, key or value that is
// no whole decimal number leaves that field as it is; command bytes keep only their low 8 bits.
void ReadSettingsFile(const QString& path, HardwareSettingsData& s);

// The process-wide settings, and the reader that fills them from "brovant.ini" in the working directory.
HardwareSettingsData& HardwareSettings();
void ReadHardwareSettings();
