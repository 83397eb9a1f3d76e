#pragma once
#include <cstdint>

// The bytes of the STK500 version 1 protocol (Atmel AVR061) that the Uno's bootloader speaks,
// with the names the application note gives them.
namespace Stk500 {
// Commands, host to board. Every command ends with CRC_EOP.
constexpr uint8_t GET_SYNC = 0x30;
constexpr uint8_t READ_SIGN = 0x75;
constexpr uint8_t SET_DEVICE = 0x42;
constexpr uint8_t ENTER_PROGMODE = 0x50;
constexpr uint8_t LOAD_ADDRESS = 0x55;  // followed by the word address, low byte first
constexpr uint8_t PROG_PAGE = 0x64;     // followed by the block size (high byte first), the memory, the block
constexpr uint8_t LEAVE_PROGMODE = 0x51;
constexpr uint8_t CRC_EOP = 0x20;

// Replies, board to host: INSYNC opens every reply, OK closes a successful one.
constexpr uint8_t INSYNC = 0x14;
constexpr uint8_t OK = 0x10;

constexpr uint8_t MEMORY_FLASH = 'F';  // memory type of PROG_PAGE

// The ATmega328P of the Arduino Uno R3.
constexpr uint8_t SIGNATURE[3] = {0x1E, 0x95, 0x0F};
constexpr int PAGE_SIZE = 128;  // flash page in bytes
constexpr int FLASH_SIZE = 32768;

// SET_DEVICE parameters in AVR061 order: device code, revision, programming type, parallel mode,
// polling, self-timed, lock bytes, fuse bytes, flash poll values, EEPROM poll values, page size
// (high, low), EEPROM size (high, low), flash size (four bytes, most significant first).
constexpr uint8_t DEVICE_PARAMETERS[20] = {
    0x86, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x03, 0xFF, 0xFF,
    0xFF, 0xFF, 0x00, 0x80, 0x04, 0x00, 0x00, 0x00, 0x80, 0x00,
};
}  // namespace Stk500
