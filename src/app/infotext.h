#pragma once
#include <QString>

// The start page's scrolling information text: 20 empty lines, the older Arduino sketch of the
// interface, a note on the Raspberry Pi Pico, the DigiSpark sketch, with rules of 70 hyphens
// between them. Lines are separated by CR LF.
QString ScrollInfoText();
