// SPDX-License-Identifier: MIT
// The QR code drawing: decoded back by an independent reader, and the look of margin and modules.
#include <stdexcept>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/qr_code_item.h"

namespace orlim {
namespace {

/** The private-key texts of one row of tests/data/keys.tsv, as the window shows them. */
/** The private-key texts of the vectors, as the window shows them. */
struct KeyTexts {
    std::string keyHex;  // Ethereum and Tron
    std::string btcWif;
};

std::vector<KeyTexts> loadKeys() {
    std::vector<KeyTexts> rows;
    for (const auto& v : test::loadKeyVectors()) rows.push_back({v.keyHex, v.btcWif});
    return rows;
}

constexpr int kSize = 300;
constexpr int kMargin = 10;

/** What zbarimg reads from `image`, or an empty string if it reads nothing. */
QByteArray decodeWithZbar(const QImage& image) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(file, "PNG")) return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0) return {};
    QByteArray out = zbar.readAllStandardOutput();
    if (out.endsWith('\n')) out.chop(1);
    return out;
}

/** The symbol's width in modules, from the pixel width of the top-left finder pattern (7 modules). */
int modulesAcross(const QImage& image) {
    int run = 0;
    while (run < kSize - 2 * kMargin && image.pixel(kMargin + run, kMargin) == qRgb(0, 0, 0)) ++run;
    if (run == 0) return 0;
    return qRound(7.0 * (kSize - 2 * kMargin) / run);
}

struct QrCase {
    std::string text;
    int modules;  // 17 + 4 × version
};

std::vector<QrCase> qrCases() {
    const std::vector<KeyTexts> keys = loadKeys();
    return {
        // A Bitcoin WIF key: 52 bytes fill version 3 at level L exactly (level M would need 4).
        {keys.front().btcWif, 29},
        {keys.back().btcWif, 29},
        // The Ethereum and Tron key text: 64 hexadecimal digits, version 4.
        {keys.front().keyHex, 33},
        {keys.back().keyHex, 33},
        // Digits alone would fit version 1 in numeric mode; byte mode needs version 2.
        {"12345678901234567890", 25},
        {"Orlim \u9375 \u043a\u043b\u044e\u0447", 25},
    };
}

TEST(QrCodeTest, DecodesToTheExactTextInByteModeAtTheSmallestLevelLVersion) {
    for (const QrCase& c : qrCases()) {
        SCOPED_TRACE(c.text);
        const QImage image = QrCodeItem::render(QString::fromStdString(c.text), kSize, kMargin);
        ASSERT_EQ(image.size(), QSize(kSize, kSize));
        EXPECT_EQ(decodeWithZbar(image).toStdString(), c.text);
        EXPECT_EQ(modulesAcross(image), c.modules);
    }
}

TEST(QrCodeTest, BlackModulesOnAWhiteMarginWithoutGreys) {
    const QImage image = QrCodeItem::render(QString::fromStdString(loadKeys().front().btcWif),
                                            kSize, kMargin);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const QRgb p = image.pixel(x, y);
            const bool inMargin = x < kMargin || y < kMargin || x >= kSize - kMargin || y >= kSize - kMargin;
            if (inMargin)
                ASSERT_EQ(p, qRgb(255, 255, 255)) << x << "," << y;
            else
                ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
        }
    }
    // The finder patterns' outer corners touch the margin: the symbol fills the whole area.
    const int last = kSize - kMargin - 1;
    EXPECT_EQ(image.pixel(kMargin, kMargin), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(last, kMargin), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(kMargin, last), qRgb(0, 0, 0));
}

TEST(QrCodeTest, ItemPaintsTheRenderedImage) {
    const QString text = QString::fromStdString(loadKeys().front().keyHex);
    QrCodeItem item;
    item.setText(text);
    item.setMargin(kMargin);
    item.setSize(QSizeF(kSize, kSize));
    QImage painted(kSize, kSize, QImage::Format_RGB32);
    painted.fill(Qt::red);
    {
        QPainter painter(&painted);
        item.paint(&painter);
    }
    EXPECT_EQ(painted, QrCodeItem::render(text, kSize, kMargin));
}

TEST(QrCodeTest, EmptyTextIsAllWhite) {
    QImage white(kSize, kSize, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(QrCodeItem::render(QString(), kSize, kMargin), white);
}

}  // namespace
}  // namespace orlim

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
