// Brovant interface firmware for the Arduino Uno R3 (ATmega328P, 16 MHz).
//
// The board answers the single-byte command set of Brovant's measurement
// interface at 9600 baud, 8N1:
//   13        identify, answered with 3
//   60 or 48  analog input A (A0), answered with the 10-bit reading / 4
//   58 or 49  analog input B (A1), likewise
//   211       the eight digital inputs, bit k = pin of bit k reads high
//   81 + byte the eight digital outputs, bit k drives the pin of bit k
//   64 + byte the analog output: PWM on pin 10, duty byte/255
// Every other byte is dropped without an answer. The firmware keeps no state
// between commands; the outputs hold the last value written.

// Arduino pin numbers of bits 0..7. Pins 16..19 are A2..A5.
const uint8_t inputPins[8] = { 2, 3, 4, 5, 6, 7, 8, 9 };
const uint8_t outputPins[8] = { 10, 11, 12, 13, 16, 17, 18, 19 };
const uint8_t analogOutPin = 10;  // the same pin as output bit 0

const uint8_t CMD_IDENTIFY = 13;
const uint8_t CMD_ADC_A = 60;
const uint8_t CMD_ADC_A_ALT = 48;  // analog command bytes of the Kerbo configuration
const uint8_t CMD_ADC_B = 58;
const uint8_t CMD_ADC_B_ALT = 49;
const uint8_t CMD_DIN = 211;
const uint8_t CMD_DOUT = 81;
const uint8_t CMD_AOUT = 64;

const uint8_t IDENTITY = 3;  // "Arduino running the Talvex script" on the host side

void setup()
{
    Serial.begin(9600);
    for (uint8_t k = 0; k < 8; k++)
        pinMode(outputPins[k], OUTPUT);
    pinMode(A0, INPUT);
    pinMode(A1, INPUT);
    // Pull-ups: an open input reads high and shows as a set bit.
    for (uint8_t k = 0; k < 8; k++)
        pinMode(inputPins[k], INPUT_PULLUP);
}

// The two low bits of the 10-bit reading are dropped: the host works with bytes.
static void replyAnalog(uint8_t pin)
{
    Serial.write((uint8_t)(analogRead(pin) >> 2));
}

static void replyInputs()
{
    uint8_t bits = 0;
    for (uint8_t k = 0; k < 8; k++) {
        if (digitalRead(inputPins[k]) == HIGH)
            bits |= (uint8_t)(1 << k);
    }
    Serial.write(bits);
}

// The data byte of a write command is expected to have arrived during the
// 5-ms wait. When it has not, Serial.read() gives -1, whose low byte 255 is used.
static uint8_t dataByte()
{
    return (uint8_t)Serial.read();
}

static void setOutputs(uint8_t bits)
{
    // digitalWrite also ends a PWM running on pin 10.
    for (uint8_t k = 0; k < 8; k++)
        digitalWrite(outputPins[k], (bits >> k) & 1 ? HIGH : LOW);
}

void loop()
{
    if (Serial.available() > 0) {
        const uint8_t command = (uint8_t)Serial.read();
        // Gives the host time to send the data byte of a write command.
        delay(5);
        switch (command) {
        case CMD_IDENTIFY:
            Serial.write(IDENTITY);
            delay(2);
            break;
        case CMD_ADC_A:
        case CMD_ADC_A_ALT:
            replyAnalog(A0);
            break;
        case CMD_ADC_B:
        case CMD_ADC_B_ALT:
            replyAnalog(A1);
            break;
        case CMD_DIN:
            replyInputs();
            break;
        case CMD_DOUT:
            setOutputs(dataByte());
            break;
        case CMD_AOUT:
            // 0 is steady low and 255 steady high; analogWrite makes the pin an output.
            analogWrite(analogOutPin, dataByte());
            break;
        default:
            break;
        }
    }
    delay(10);
}
