#pragma once
#include <cstdint>

// Command bytes of the measurement interface's serial command set (host side).
// The five configurable ones are defaults of HardwareSettings; the settings file may change them.
namespace Cmd {
constexpr uint8_t ADC1_DEFAULT = 60;   // read analog input A (0x3C)
constexpr uint8_t ADC2_DEFAULT = 58;   // read analog input B (0x3A)
constexpr uint8_t DIN_DEFAULT = 211;   // read the eight digital inputs (0xD3)
constexpr uint8_t DOUT_DEFAULT = 81;   // set the eight digital outputs, followed by the byte (0x51)
constexpr uint8_t AOUT_DEFAULT = 64;   // set the analog output, followed by the value (0x40)
constexpr uint8_t IDENTIFY = 13;       // answered with 3 by the Talvex sketch, 2 by a DigiSpark
constexpr uint8_t INTERFACE_TYPE = 1;  // 10 Kerbo, 20 C-Control, 200..209 Talvex
constexpr uint8_t KERBO_ADC1 = 48;     // analog command bytes of a Kerbo interface
constexpr uint8_t KERBO_ADC2 = 49;
}  // namespace Cmd
