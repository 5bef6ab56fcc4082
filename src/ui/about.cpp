// SPDX-License-Identifier: MIT
#include "ui/about.h"

#include <crypto++/cryptlib.h>
#include <hwy/highway.h>
#include <openssl/crypto.h>
#include <qrencode.h>

#include <QtGlobal>

namespace orlim {

// Asks each library for its version and returns one display line per library, in a fixed order
// that starts with Qt.
QStringList runtimeLibraries() {
    // Crypto++ counts its version in one number: 870 is 8.7.0.
    const int cryptopp = CryptoPP::LibraryVersion();
    int qrMajor = 0, qrMinor = 0, qrMicro = 0;
    QRcode_APIVersion(&qrMajor, &qrMinor, &qrMicro);
    // The divisions pick single decimal digits: 870 / 100 is 8, 870 / 10 % 10 is 7 and 870 % 10 is
    // 0.
    return {
        QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("OpenSSL %1").arg(QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION_STRING))),
        QStringLiteral("Crypto++ %1.%2.%3").arg(cryptopp / 100).arg(cryptopp / 10 % 10).arg(cryptopp % 10),
        QStringLiteral("libqrencode %1.%2.%3").arg(qrMajor).arg(qrMinor).arg(qrMicro),
        QStringLiteral("Highway %1.%2.%3").arg(HWY_MAJOR).arg(HWY_MINOR).arg(HWY_PATCH),
    };
}

}  // namespace orlim
