// Japanese texts of the message catalogue.
#include "l10n/app_localizations.h"

#include <array>

namespace orlim {

// Provides the Japanese wording of the interface, with fixed literals for the labels and messages
// and two methods that build a sentence or a duration. Catalogue asks lookupAppLocalizations for
// the texts of a locale and reads languageCode from the result; if it differs from the current
// code, the object replaces the old one and languageChanged is emitted. The same "ja" goes into
// the names of Qt's own translation files, such as qtbase_ja.qm, so it has to match Qt's naming.
// The literals hold Japanese characters directly, so the source must be saved and compiled as
// UTF-8.
QString AppLocalizationsJa::languageCode() const { return QStringLiteral("ja"); }

QString AppLocalizationsJa::appTitle() const { return QStringLiteral("Orlim - バニティアドレス生成器"); }
QString AppLocalizationsJa::exportTsv() const { return QStringLiteral("TSVエクスポート"); }
QString AppLocalizationsJa::settings() const { return QStringLiteral("設定"); }
QString AppLocalizationsJa::language() const { return QStringLiteral("言語"); }
QString AppLocalizationsJa::network() const { return QStringLiteral("ネットワーク"); }
QString AppLocalizationsJa::prefix() const { return QStringLiteral("接頭辞"); }
QString AppLocalizationsJa::suffix() const { return QStringLiteral("接尾辞"); }
QString AppLocalizationsJa::contains() const { return QStringLiteral("含む"); }
QString AppLocalizationsJa::caseSensitive() const { return QStringLiteral("大文字と小文字を区別"); }
QString AppLocalizationsJa::threadCount() const { return QStringLiteral("スレッド数"); }
QString AppLocalizationsJa::start() const { return QStringLiteral("開始"); }
QString AppLocalizationsJa::stop() const { return QStringLiteral("停止"); }
QString AppLocalizationsJa::found() const { return QStringLiteral("見つかった"); }
QString AppLocalizationsJa::totalChecked() const { return QStringLiteral("総チェック数"); }
QString AppLocalizationsJa::noAddressesFound() const { return QStringLiteral("アドレスはまだ見つかりません。"); }
QString AppLocalizationsJa::addressLabel() const { return QStringLiteral("アドレス"); }
QString AppLocalizationsJa::privateKey() const { return QStringLiteral("秘密鍵"); }
QString AppLocalizationsJa::privateKeyWif() const { return QStringLiteral("秘密鍵 (WIF)"); }
QString AppLocalizationsJa::copied() const { return QStringLiteral("コピーしました"); }
QString AppLocalizationsJa::showQrCode() const { return QStringLiteral("QRコードを表示"); }
QString AppLocalizationsJa::close() const { return QStringLiteral("閉じる"); }
QString AppLocalizationsJa::noAddressesToExport() const {
    return QStringLiteral("エクスポートするアドレスがありません。");
}
QString AppLocalizationsJa::exportedTo() const { return QStringLiteral("エクスポート先"); }
QString AppLocalizationsJa::selectLanguage() const { return QStringLiteral("言語を選択"); }
QString AppLocalizationsJa::systemDefault() const { return QStringLiteral("システムデフォルト"); }
QString AppLocalizationsJa::securityWarningTitle() const { return QStringLiteral("セキュリティ警告"); }
QString AppLocalizationsJa::securityWarningIntro() const {
    return QStringLiteral("このアプリケーションは、暗号鍵とアドレスを完全にオフラインで生成します。");
}
// The full-width colon brings its own spacing, so no blank follows it; the bullets are separate
// texts.
QString AppLocalizationsJa::securityWarningPrompt() const { return QStringLiteral("安全を確保するために："); }
QString AppLocalizationsJa::securityBullet1() const {
    return QStringLiteral("安全でプライベートな環境で使用してください。");
}
QString AppLocalizationsJa::securityBullet2() const {
    return QStringLiteral("カメラや画面録画ソフトウェアが動作していないことを確認してください。");
}
QString AppLocalizationsJa::securityBullet3() const {
    return QStringLiteral("エクスポートされたデータの転送と保存は、細心の注意を払って行ってください。");
}
QString AppLocalizationsJa::securityBullet4() const {
    return QStringLiteral("データはローカルの暗号化されたストレージにのみ保存することをお勧めします。");
}
QString AppLocalizationsJa::dontShowAgain() const { return QStringLiteral("二度と表示しない"); }
QString AppLocalizationsJa::iUnderstand() const { return QStringLiteral("了解しました"); }
QString AppLocalizationsJa::exportFailed() const { return QStringLiteral("エクスポートに失敗しました"); }
// States both a mismatch and that the key is not used, so code showing this message must really
// hold the key back.
QString AppLocalizationsJa::selfCheckFailed() const { return QStringLiteral("内部検証に失敗しました: この鍵はアドレスと一致しないため使用されません"); }
QString AppLocalizationsJa::settingsUnreadable() const { return QStringLiteral("保存された設定を読み込めないため、今回は既定値を使用します"); }
QString AppLocalizationsJa::exportChecking() const { return QStringLiteral("ファイルに書き込む前にすべての鍵を検証しています"); }
QString AppLocalizationsJa::difficulty() const { return QStringLiteral("難易度"); }
QString AppLocalizationsJa::speed() const { return QStringLiteral("速度"); }
// Means "until found with a 50% probability", a phrase that a duration completes.
QString AppLocalizationsJa::expectedTime() const { return QStringLiteral("50%の確率で見つかるまで"); }
QString AppLocalizationsJa::probability() const { return QStringLiteral("確率"); }
QString AppLocalizationsJa::impossiblePattern() const { return QStringLiteral("このパターンは一致しません"); }

// The network name comes first because Japanese puts the owner before の, so the word order differs
// from English and the sentence cannot be assembled from shared pieces. The chains follow the
// colon at the very end, where a list of any length fits without changing the grammar.
QString AppLocalizationsJa::compatibilityHint(const QString& network, const QString& chains) const {
    return network + QStringLiteral(" の秘密鍵と公開アドレスは、次のチェーンとも互換性があります: ") + chains;
}

// Japanese nouns have no plural form, so isOne is ignored and one table is enough.
QString AppLocalizationsJa::formatDuration(double seconds) const {
    // Indexed by the unit from splitDuration, so the order must match it. 時間 is a span of hours,
    // while 時 alone would name a time of day.
    static constexpr std::array<const char16_t*, 5> kUnits{u"秒", u"分", u"時間", u"日", u"年"};
    const auto parts = splitDuration(seconds);
    // Without this test an empty result would be dereferenced below.
    if (!parts) return QStringLiteral("∞");
    // The unit follows the number without a space, as is usual in Japanese: "3" with unit 2 gives
    // "3時間".
    return parts->number + QString::fromUtf16(kUnits[static_cast<std::size_t>(parts->unit)]);
}

}  // namespace orlim
