/*
 * Encodes text as 8-bit data at level M with libqrencode and copies each module's dark bit, row by
 * row, into a QrCode.
 */
#include "qrcode.h"
#include <qrencode.h>

QrCode EncodeQr(const QByteArray& text)
{
    QrCode code;
    QRcode* qr = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (!qr)
        return code;
    code.size = qr->width;
    code.dark.resize(size_t(qr->width) * size_t(qr->width));
    for (size_t i = 0; i < code.dark.size(); ++i)
        code.dark[i] = (qr->data[i] & 1) != 0;  // bit 0: dark module
    QRcode_free(qr);
    return code;
}
