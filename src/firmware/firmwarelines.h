#pragma once

// The built-in interface firmware for the Arduino Uno R3 (ATmega328P): the lines of the Intel
// HEX file brovant_uno.hex, one record per entry, upper-case, without line ends, in file order.
// The records are data records contiguous from address 0 and a final end-of-file record, so
// the image can be written page by page in record order. The table is generated from the HEX
// file at build time; sketch/build.sh rebuilds that file from the sketch.
extern const char* const FirmwareLines[];
extern const int FirmwareLineCount;
