#!/usr/bin/env bash
# Builds the interface firmware for the Arduino Uno R3 (ATmega328P, 16 MHz) with
# Debian's AVR toolchain and Arduino core, as the Arduino IDE would, and writes
# the Intel HEX file.
#
#   build.sh OUTPUT.hex [WORK_DIR]
#
# Needs: gcc-avr, avr-libc, binutils-avr, arduino-core-avr.
# The result is byte-for-byte reproducible with the same package versions; the
# committed ../brovant_uno.hex is checked against it by the test suite.
set -euo pipefail
export LC_ALL=C

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 OUTPUT.hex [WORK_DIR]" >&2
    exit 2
fi
OUT=$1
HERE=$(cd "$(dirname "$0")" && pwd)
SKETCH="$HERE/brovant_uno/brovant_uno.ino"
ARDUINO_AVR=${ARDUINO_AVR:-/usr/share/arduino/hardware/arduino/avr}
CORE="$ARDUINO_AVR/cores/arduino"
VARIANT="$ARDUINO_AVR/variants/standard"

for tool in avr-gcc avr-g++ avr-gcc-ar avr-objcopy; do
    command -v "$tool" >/dev/null || { echo "$0: $tool not found (install gcc-avr and binutils-avr)" >&2; exit 1; }
done
[ -f "$CORE/Arduino.h" ] || { echo "$0: Arduino core not found in $CORE (install arduino-core-avr)" >&2; exit 1; }

if [ $# -eq 2 ]; then
    WORK=$2
    mkdir -p "$WORK"
else
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
fi
rm -rf "$WORK/core" "$WORK/sketch"
mkdir -p "$WORK/core" "$WORK/sketch"

# Flags of the Arduino IDE 1.8 for the board "Arduino Uno".
MCU=(-mmcu=atmega328p -DF_CPU=16000000L -DARDUINO=10819 -DARDUINO_AVR_UNO -DARDUINO_ARCH_AVR)
INC=(-I"$CORE" -I"$VARIANT")
CFLAGS=(-c -g -Os -w -std=gnu11 -ffunction-sections -fdata-sections -flto -fno-fat-lto-objects)
CXXFLAGS=(-c -g -Os -w -std=gnu++11 -fpermissive -fno-exceptions -ffunction-sections -fdata-sections
          -fno-threadsafe-statics -Wno-error=narrowing -flto)
SFLAGS=(-c -g -x assembler-with-cpp -flto)
# gcc-avr 5.4 gives C++ no DECIMAL_DIG, which the core's WString.cpp needs to compile.
CXXFLAGS+=(-DDECIMAL_DIG=__DECIMAL_DIG__)

# The core library, in a fixed order so that the link is the same every time.
objs=()
while IFS= read -r src; do
    obj="$WORK/core/$(basename "$src").o"
    case "$src" in
        *.c)   avr-gcc "${CFLAGS[@]}" "${MCU[@]}" "${INC[@]}" "$src" -o "$obj" ;;
        *.cpp) avr-g++ "${CXXFLAGS[@]}" "${MCU[@]}" "${INC[@]}" "$src" -o "$obj" ;;
        *.S)   avr-gcc "${SFLAGS[@]}" "${MCU[@]}" "${INC[@]}" "$src" -o "$obj" ;;
    esac
    objs+=("$obj")
done < <(find "$CORE" -maxdepth 1 \( -name '*.c' -o -name '*.cpp' -o -name '*.S' \) | sort)
rm -f "$WORK/core.a"
avr-gcc-ar rcs "$WORK/core.a" "${objs[@]}"

# The sketch: the IDE prepends Arduino.h; the sketch declares everything before use,
# so no prototypes have to be generated.
{
    echo '#include <Arduino.h>'
    echo '#line 1 "brovant_uno.ino"'
    cat "$SKETCH"
} > "$WORK/sketch/brovant_uno.ino.cpp"
avr-g++ "${CXXFLAGS[@]}" "${MCU[@]}" "${INC[@]}" "$WORK/sketch/brovant_uno.ino.cpp" -o "$WORK/sketch/brovant_uno.ino.cpp.o"

avr-gcc -w -Os -g -flto -fuse-linker-plugin -Wl,--gc-sections -mmcu=atmega328p \
    -o "$WORK/brovant_uno.elf" "$WORK/sketch/brovant_uno.ino.cpp.o" "$WORK/core.a" -L"$WORK" -lm
avr-objcopy -O ihex -R .eeprom "$WORK/brovant_uno.elf" "$OUT"
