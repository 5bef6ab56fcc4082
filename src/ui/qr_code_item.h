// SPDX-License-Identifier: MIT
// A QR code drawn in the scene: libqrencode for the symbol, square black modules on white.
#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orlim {

/**
 * Paints the QR code of `text`: its UTF-8 bytes in byte mode, error-correction level L, the
 * smallest version that holds them, the mask with the lowest penalty, with a white margin of
 * `margin` pixels on every side and the symbol scaled to fill the rest of the item.
 */
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int margin READ margin WRITE setMargin NOTIFY marginChanged)
public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    [[nodiscard]] QString text() const { return text_; }
    void setText(const QString& text);
    [[nodiscard]] int margin() const { return margin_; }
    void setMargin(int margin);

    void paint(QPainter* painter) override;

    /** The same drawing as an image of `size` × `size` pixels (for tests and export). */
    [[nodiscard]] static QImage render(const QString& text, int size, int margin);

Q_SIGNALS:
    void textChanged();
    void marginChanged();

private:
    QString text_;
    int margin_ = 10;
};

}  // namespace orlim
