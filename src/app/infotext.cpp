/*
 * Builds the start page's scrolling text from two fixed tables of sketch lines and a few German
 * notes, all held as constants so that every call returns the same string. ScrollInfoText copies
 * each table line by line through append, places separator rules and the notes between the tables,
 * and joins everything into one string. No state is kept between calls, and the calls need no
 * order.
 */
#include "infotext.h"
#include <QStringList>

namespace {
// The older sketch of the Arduino interface: identifies itself with 2 and has no analog output.
const char* const kArduinoSketch[] = {
    "// Arduino als Talvex-Interface (ältere Fassung)",
    "// Befehle: 13 Kennung, 60 Analog A, 58 Analog B,",
    "// 211 Eingänge lesen, 81 + Byte Ausgänge setzen.",
    "// Einen Analogausgang gibt es hier nicht: das Byte 64",
    "// wird übergangen, das folgende gilt als Befehl.",
    "const byte ein[8] = {2, 3, 4, 5, 6, 7, 8, 9};     // Bit 0..7",
    "const byte aus[8] = {10, 11, 12, 13, 16, 17, 18, 19};",
    "",
    "void setup() {",
    "  Serial.begin(9600);                 // 9600 Baud, 8N1",
    "  for (byte k = 0; k < 8; k++) {",
    "    pinMode(aus[k], OUTPUT);",
    "    pinMode(ein[k], INPUT_PULLUP);     // offen = 1",
    "  }",
    "}",
    "",
    "void loop() {",
    "  if (Serial.available() > 0) {",
    "    byte befehl = Serial.read();",
    "    delay(5);                          // Zeit für das Datenbyte",
    "    if (befehl == 13) {                // Kennung",
    "      Serial.write(2);",
    "      delay(2);",
    "    } else if (befehl == 60) {         // Analog A an A0",
    "      Serial.write(analogRead(A0) / 4);",
    "    } else if (befehl == 58) {         // Analog B an A1",
    "      Serial.write(analogRead(A1) / 4);",
    "    } else if (befehl == 211) {        // acht Eingänge",
    "      byte wert = 0;",
    "      for (byte k = 0; k < 8; k++)",
    "        if (digitalRead(ein[k]) == HIGH) wert |= 1 << k;",
    "      Serial.write(wert);",
    "    } else if (befehl == 81) {         // acht Ausgänge",
    "      byte wert = Serial.read();",
    "      for (byte k = 0; k < 8; k++)",
    "        digitalWrite(aus[k], (wert >> k) & 1);",
    "    }                                  // sonst: keine Antwort",
    "  }",
    "  delay(10);",
    "}",
};

// The DigiSpark (ATtiny85) variant: serial line in software, fixed inputs, one output.
const char* const kDigiSparkSketch[] = {
    "// DigiSpark (ATtiny85) als Talvex-Interface",
    "#include <SoftwareSerial.h>",
    "SoftwareSerial seriell(2, 3);          // Empfang Pin 2, Senden Pin 3",
    "",
    "void setup() {",
    "  seriell.begin(9600);",
    "  pinMode(1, OUTPUT);                  // Ausgang Bit 0",
    "}",
    "",
    "void loop() {",
    "  if (seriell.available() > 0) {",
    "    byte befehl = seriell.read();",
    "    delay(5);",
    "    if (befehl == 13) {                // Kennung",
    "      seriell.write(2);",
    "      delay(2);",
    "    } else if (befehl == 60) {         // Analog A: Kanal 2 an Pin 4",
    "      seriell.write(analogRead(2) / 4);",
    "    } else if (befehl == 58) {         // Analog B: Kanal 0 an Pin 5",
    "      seriell.write(analogRead(0) / 4);",
    "    } else if (befehl == 211) {        // Eingänge: immer 129",
    "      seriell.write(129);",
    "    } else if (befehl == 81) {         // nur Bit 0, an Pin 1",
    "      digitalWrite(1, seriell.read() & 1);",
    "    }",
    "  }",
    "  delay(10);",
    "}",
};

// The table is taken by reference, so N is deduced from the array itself, and a sketch line can be
// added or removed without keeping a count anywhere else.
template <size_t N>
void append(QStringList& lines, const char* const (&source)[N])
{
    // Each entry is read as UTF-8, which the umlauts in the sketch comments (ältere, Eingänge)
    // need to come out right.
    for (const char* line : source)
        lines << QString::fromUtf8(line);
}
}  // namespace

QString ScrollInfoText()
{
    // One rule is built per call and reused for all three separators.
    const QString rule(70, QLatin1Char('-'));
    QStringList lines;
    // These blank lines are the empty space the scroll starts with; changing the count changes how
    // long it takes for the first sketch line to appear.
    for (int i = 0; i < 20; ++i)  // the text starts below the visible area
        lines << QString();
    append(lines, kArduinoSketch);
    lines << rule;
    lines << QStringLiteral("Der Raspberry Pi Pico (RP2040), als Talvex-Interface eingerichtet,")
          << QStringLiteral("wie es zwei Kapitel eines der Bücher des Herstellers beschreiben,")
          << QStringLiteral("arbeitet auch mit dieser Version zusammen.");
    lines << rule;
    // This note speaks of "dem Sketch oben", the Arduino sketch above, so it has to stay after
    // kArduinoSketch.
    lines << QStringLiteral("Ein weiteres Buch des Herstellers nutzt den kleinen DigiSpark mit")
          << QStringLiteral("dem Sketch oben als Talvex-Interface. Hier folgt eine neuere Fassung")
          << QStringLiteral("dafür:");
    append(lines, kDigiSparkSketch);
    // A closing rule ends the DigiSpark block the same way the other blocks end.
    lines << rule;
    // The separator goes only between lines, never after the last one. For example, the 20 empty
    // entries put 20 CR LF pairs before the Arduino sketch's first line.
    return lines.join(QStringLiteral("\r\n"));
}
