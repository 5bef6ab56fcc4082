// SPDX-License-Identifier: MIT
// The QR code item: libqrencode builds the symbol, this file only draws its modules.
#include "ui/qr_code_item.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QPainter>
#include <QQuickWindow>
#include <qrencode.h>

namespace orlim {

namespace {

struct QrCodeDeleter {
    void operator()(QRcode* code) const noexcept { QRcode_free(code); }
};

}  // namespace

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    setOpaquePainting(false);
}

void QrCodeItem::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::setMargin(int margin) {
    if (margin == margin_) return;
    margin_ = margin;
    Q_EMIT marginChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter) {
    const qreal side = std::min(width(), height());
    if (side <= 0) return;
    // Rendered in device pixels so that module edges fall on whole pixels on scaled screens too.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int deviceSide = static_cast<int>(std::lround(side * dpr));
    const int deviceMargin = static_cast<int>(std::lround(margin_ * dpr));
    const QImage image = render(text_, deviceSide, deviceMargin);
    const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
    painter->drawImage(target, image);
}

QImage QrCodeItem::render(const QString& text, int size, int margin) {
    QImage image(std::max(size, 0), std::max(size, 0), QImage::Format_RGB32);
    image.fill(Qt::white);
    const int area = size - 2 * std::max(margin, 0);
    if (area <= 0) return image;

    // encodeData keeps the whole input in 8-bit (byte) mode; version 0 asks for the smallest
    // version that holds it, and the library picks the mask with the lowest penalty.
    const QByteArray bytes = text.toUtf8();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::unique_ptr<QRcode, QrCodeDeleter> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), data, 0, QR_ECLEVEL_L));
    if (!code || code->width <= 0) return image;

    // Module edges are computed in integers from the whole area, so neighbouring modules share
    // their edge exactly: no gaps, no overlaps, and the last module ends at the margin.
    const int modules = code->width;
    const int origin = std::max(margin, 0);
    auto edge = [&](int i) {
        return origin + static_cast<int>(static_cast<long long>(i) * area / modules);
    };
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < modules; ++y) {
        const int top = edge(y);
        const int bottom = edge(y + 1);
        for (int x = 0; x < modules; ++x) {
            // Bit 0 of each byte is the module's colour: 1 is dark.
            if (!(code->data[y * modules + x] & 1)) continue;
            const int left = edge(x);
            painter.fillRect(QRect(left, top, edge(x + 1) - left, bottom - top), Qt::black);
        }
    }
    return image;
}

}  // namespace orlim
