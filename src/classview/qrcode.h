#pragma once
#include <QByteArray>
#include <vector>

// A QR code's modules (libqrencode, error correction level M), without the quiet zone.
struct QrCode {
    int size = 0;  // modules per side; 0 when the text could not be encoded
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[size_t(y) * size_t(size) + size_t(x)]; }
};

QrCode EncodeQr(const QByteArray& text);
