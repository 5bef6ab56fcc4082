// The message catalogue against the agreed texts, the choice of catalogue for a locale, the
// resolution of the interface language, and the Catalogue object the window binds to.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "l10n/app_localizations.h"
#include "l10n/catalogue.h"

using namespace orlim;

namespace {

// The five languages in the column order of the tables below.
constexpr std::array<const char*, 5> kLanguages{"en", "ja", "ko", "th", "zh"};

std::array<std::unique_ptr<AppLocalizations>, 5> allCatalogues() {
    return {std::make_unique<AppLocalizationsEn>(), std::make_unique<AppLocalizationsJa>(),
            std::make_unique<AppLocalizationsKo>(), std::make_unique<AppLocalizationsTh>(),
            std::make_unique<AppLocalizationsZh>()};
}

struct TextRow {
    const char* key;
    std::array<const char16_t*, 5> texts;  // en, ja, ko, th, zh
};

// The agreed texts of every key in the five languages, copied from the translators' tables.
const TextRow kTexts[] = {
    {"appTitle",
     u"Orlim - Vanity address generator",
     u"Orlim - バニティアドレス生成器",
     u"Orlim - 배니티 주소 생성기",
     u"Orlim - ตัวสร้างที่อยู่ Vanity",
     u"Orlim - 靓号地址生成器"},
    {"exportTsv", u"Export TSV", u"TSVエクスポート", u"TSV 내보내기", u"ส่งออก TSV", u"导出 TSV"},
    {"settings", u"Settings", u"設定", u"설정", u"การตั้งค่า", u"设置"},
    {"language", u"Language", u"言語", u"언어", u"ภาษา", u"语言"},
    {"network", u"Network", u"ネットワーク", u"네트워크", u"เครือข่าย", u"网络"},
    {"prefix", u"Prefix", u"接頭辞", u"접두사", u"คำนำหน้า", u"前缀"},
    {"suffix", u"Suffix", u"接尾辞", u"접미사", u"คำลงท้าย", u"后缀"},
    {"contains", u"Contains", u"含む", u"포함", u"ประกอบด้วย", u"包含"},
    {"caseSensitive",
     u"Case Sensitive",
     u"大文字と小文字を区別",
     u"대소문자 구분",
     u"แยกแยะตัวพิมพ์ใหญ่-เล็ก",
     u"区分大小写"},
    {"threadCount", u"Thread Count", u"スレッド数", u"스레드 수", u"จำนวนเธรด", u"线程数"},
    {"start", u"Start", u"開始", u"시작", u"เริ่ม", u"开始"},
    {"stop", u"Stop", u"停止", u"중지", u"หยุด", u"停止"},
    {"found", u"Found", u"見つかった", u"찾음", u"พบแล้ว", u"已找到"},
    {"totalChecked", u"Total Checked", u"総チェック数", u"총 확인 수", u"ตรวจสอบแล้วทั้งหมด", u"已检查"},
    {"noAddressesFound",
     u"No addresses found yet.",
     u"アドレスはまだ見つかりません。",
     u"아직 주소를 찾지 못했습니다.",
     u"ยังไม่พบที่อยู่",
     u"尚未找到地址。"},
    {"addressLabel", u"Address", u"アドレス", u"주소", u"ที่อยู่", u"地址"},
    {"privateKey", u"Private Key", u"秘密鍵", u"개인 키", u"คีย์ส่วนตัว", u"私钥"},
    {"privateKeyWif",
     u"Private Key (WIF)",
     u"秘密鍵 (WIF)",
     u"개인 키 (WIF)",
     u"คีย์ส่วนตัว (WIF)",
     u"私钥 (WIF)"},
    {"copied", u"Copied", u"コピーしました", u"복사됨", u"คัดลอกแล้ว", u"已复制"},
    {"showQrCode", u"Show QR Code", u"QRコードを表示", u"QR 코드 표시", u"แสดงรหัส QR", u"显示二维码"},
    {"close", u"Close", u"閉じる", u"닫기", u"ปิด", u"关闭"},
    {"noAddressesToExport",
     u"No addresses to export.",
     u"エクスポートするアドレスがありません。",
     u"내보낼 주소가 없습니다.",
     u"ไม่มีที่อยู่ที่จะส่งออก",
     u"无要导出的地址。"},
    {"exportedTo", u"Exported to", u"エクスポート先", u"내보낸 위치", u"ส่งออกไปยัง", u"已导出至"},
    {"selectLanguage", u"Select Language", u"言語を選択", u"언어 선택", u"เลือกภาษา", u"选择语言"},
    {"systemDefault", u"System Default", u"システムデフォルト", u"시스템 기본값", u"ค่าเริ่มต้นของระบบ", u"系统默认值"},
    {"securityWarningTitle",
     u"Security Warning",
     u"セキュリティ警告",
     u"보안 경고",
     u"คำเตือนด้านความปลอดภัย",
     u"安全警告"},
    {"securityWarningIntro",
     u"This application generates cryptographic keys and addresses entirely offline.",
     u"このアプリケーションは、暗号鍵とアドレスを完全にオフラインで生成します。",
     u"이 애플리케이션은 암호화 키와 주소를 완전히 오프라인으로 생성합니다.",
     u"แอปพลิเคชันนี้สร้างคีย์ส่วนตัวและที่อยู่แบบออฟไลน์โดยสมบูรณ์",
     u"此应用完全离线生成加密密钥和地址。"},
    {"securityWarningPrompt",
     u"To ensure your safety:",
     u"安全を確保するために：",
     u"안전을 위해:",
     u"เพื่อความปลอดภัยของคุณ:",
     u"为了确保您的安全："},
    {"securityBullet1",
     u"Use in a secure, private environment.",
     u"安全でプライベートな環境で使用してください。",
     u"안전하고 사적인 환경에서 사용하십시오.",
     u"ใช้งานในสภาพแวดล้อมที่ปลอดภัยและเป็นส่วนตัว",
     u"在安全、私密的环境中使用。"},
    {"securityBullet2",
     u"Ensure no cameras or screen recording software are active.",
     u"カメラや画面録画ソフトウェアが動作していないことを確認してください。",
     u"카메라나 화면 녹화 소프트웨어가 활성화되어 있지 않은지 확인하십시오.",
     u"ตรวจสอบให้แน่ใจว่าไม่มีกล้องหรือซอฟต์แวร์บันทึกหน้าจอที่ทำงานอยู่",
     u"确保没有摄像头或录屏软件处于活动状态。"},
    {"securityBullet3",
     u"Transmission and storage of exported data should be handled with extreme care.",
     u"エクスポートされたデータの転送と保存は、細心の注意を払って行ってください。",
     u"내보낸 데이터의 전송 및 저장은 세심한 주의가 필요합니다.",
     u"การส่งผ่านและจัดเก็บข้อมูลที่ส่งออกควรดำเนินการด้วยความระมัดระวังอย่างยิ่ง",
     u"导出数据的传输和存储应极其小心。"},
    {"securityBullet4",
     u"It is recommended to store your data only on local, encrypted storage.",
     u"データはローカルの暗号化されたストレージにのみ保存することをお勧めします。",
     u"데이터는 로컬의 암호화된 저장소에만 저장하는 것이 좋습니다.",
     u"แนะนำให้จัดเก็บข้อมูลของคุณไว้ในที่จัดเก็บข้อมูลในตัวเครื่องที่มีการเข้ารหัสเท่านั้น",
     u"建议仅将数据存储在本地加密存储中。"},
    {"dontShowAgain", u"Don't show again", u"二度と表示しない", u"다시 표시하지 않음", u"ไม่ต้องแสดงอีก", u"不再提醒"},
    {"iUnderstand", u"I Understand", u"了解しました", u"이해했습니다", u"ฉันเข้าใจ", u"我明白"},
    {"exportFailed",
     u"Export failed",
     u"エクスポートに失敗しました",
     u"내보내기에 실패했습니다",
     u"ส่งออกไม่สำเร็จ",
     u"导出失败"},
    {"selfCheckFailed",
     u"Internal check failed: this key does not match its address and was withheld",
     u"内部検証に失敗しました: この鍵はアドレスと一致しないため使用されません",
     u"내부 검증 실패: 이 키는 주소와 일치하지 않아 사용되지 않았습니다",
     u"การตรวจสอบภายในล้มเหลว: คีย์นี้ไม่ตรงกับที่อยู่จึงไม่ถูกนำไปใช้",
     u"内部校验失败：此私钥与地址不符，已被拦截"},
    {"settingsUnreadable",
     u"The saved settings could not be read, so the defaults are used for this run",
     u"保存された設定を読み込めないため、今回は既定値を使用します",
     u"저장된 설정을 읽을 수 없어 이번 실행에는 기본값을 사용합니다",
     u"ไม่สามารถอ่านการตั้งค่าที่บันทึกไว้ได้ จึงใช้ค่าเริ่มต้นสำหรับการทำงานครั้งนี้",
     u"无法读取已保存的设置，本次运行将使用默认值"},
    {"exportChecking", u"Checking every key before writing the file", u"ファイルに書き込む前にすべての鍵を検証しています", u"파일에 쓰기 전에 모든 키를 검증하는 중입니다", u"กำลังตรวจสอบคีย์ทั้งหมดก่อนเขียนไฟล์", u"写入文件前正在校验所有私钥"},
    {"difficulty", u"Difficulty", u"難易度", u"난이도", u"ความยาก", u"难度"},
    {"speed", u"Speed", u"速度", u"속도", u"ความเร็ว", u"速度"},
    {"expectedTime",
     u"50% chance in",
     u"50%の確率で見つかるまで",
     u"50% 확률 예상 시간",
     u"โอกาส 50% ภายใน",
     u"50% 概率所需时间"},
    {"probability", u"Probability", u"確率", u"확률", u"ความน่าจะเป็น", u"概率"},
    {"impossiblePattern",
     u"This pattern can never match",
     u"このパターンは一致しません",
     u"이 패턴은 일치할 수 없습니다",
     u"รูปแบบนี้ไม่มีทางตรงกัน",
     u"此模式永远无法匹配"},
};

using Getter = QString (AppLocalizations::*)() const;
const std::map<std::string, Getter>& gettersByKey() {
#define ORLIM_TEST_GETTER(key) {#key, &AppLocalizations::key},
    static const std::map<std::string, Getter> getters{ORLIM_L10N_TEXT_KEYS(ORLIM_TEST_GETTER)};
#undef ORLIM_TEST_GETTER
    return getters;
}

QString q(const char16_t* text) { return QString::fromUtf16(text); }

}  // namespace

TEST(AppLocalizationsTest, EveryTextOfEveryLanguage) {
    ASSERT_EQ(std::size(kTexts), 43u);  // every text the program shows
    EXPECT_EQ(gettersByKey().size(), std::size(kTexts));
    const auto catalogues = allCatalogues();
    for (std::size_t lang = 0; lang < kLanguages.size(); ++lang) {
        EXPECT_EQ(catalogues[lang]->languageCode(), kLanguages[lang]);
        for (const TextRow& row : kTexts) {
            SCOPED_TRACE(std::string(kLanguages[lang]) + "." + row.key);
            const auto getter = gettersByKey().find(row.key);
            ASSERT_NE(getter, gettersByKey().end());
            EXPECT_EQ(((*catalogues[lang]).*(getter->second))(), q(row.texts[lang]));
        }
    }
}

TEST(AppLocalizationsTest, PunctuationThatLooksAlike) {
    // Full-width colon U+FF1A in Japanese and Chinese, ASCII in Korean and Thai.
    EXPECT_TRUE(AppLocalizationsJa().securityWarningPrompt().endsWith(QChar(0xFF1A)));
    EXPECT_TRUE(AppLocalizationsZh().securityWarningPrompt().endsWith(QChar(0xFF1A)));
    EXPECT_TRUE(AppLocalizationsKo().securityWarningPrompt().endsWith(u':'));
    EXPECT_TRUE(AppLocalizationsTh().securityWarningPrompt().endsWith(u':'));
    EXPECT_EQ(AppLocalizationsJa().stop(), AppLocalizationsZh().stop());
}

TEST(AppLocalizationsTest, CompatibilityHintInEveryLanguage) {
    const QString chains = QStringLiteral("BSC, Polygon, Avalanche, Arbitrum, Optimism, Base");
    const std::array<QString, 5> ethereum{
        QStringLiteral("Private keys and public address from Ethereum are also compatible with "
                       "BSC, Polygon, Avalanche, Arbitrum, Optimism, Base"),
        QStringLiteral("Ethereum の秘密鍵と公開アドレスは、次のチェーンとも互換性があります: "
                       "BSC, Polygon, Avalanche, Arbitrum, Optimism, Base"),
        QStringLiteral("Ethereum의 개인 키와 공개 주소는 다음 체인과도 호환됩니다: "
                       "BSC, Polygon, Avalanche, Arbitrum, Optimism, Base"),
        QStringLiteral("คีย์ส่วนตัวและที่อยู่สาธารณะจาก Ethereum ยังใช้งานร่วมกับ: "
                       "BSC, Polygon, Avalanche, Arbitrum, Optimism, Base ได้ด้วย"),
        QStringLiteral("Ethereum 的私钥和公开地址也兼容以下链: "
                       "BSC, Polygon, Avalanche, Arbitrum, Optimism, Base"),
    };
    const std::array<QString, 5> tron{
        QStringLiteral("Private keys and public address from Tron are also compatible with BTTC"),
        QStringLiteral("Tron の秘密鍵と公開アドレスは、次のチェーンとも互換性があります: BTTC"),
        QStringLiteral("Tron의 개인 키와 공개 주소는 다음 체인과도 호환됩니다: BTTC"),
        QStringLiteral("คีย์ส่วนตัวและที่อยู่สาธารณะจาก Tron ยังใช้งานร่วมกับ: BTTC ได้ด้วย"),
        QStringLiteral("Tron 的私钥和公开地址也兼容以下链: BTTC"),
    };
    const auto catalogues = allCatalogues();
    for (std::size_t lang = 0; lang < kLanguages.size(); ++lang) {
        SCOPED_TRACE(kLanguages[lang]);
        EXPECT_EQ(catalogues[lang]->compatibilityHint(QStringLiteral("Ethereum"), chains),
                  ethereum[lang]);
        EXPECT_EQ(catalogues[lang]->compatibilityHint(QStringLiteral("Tron"),
                                                      QStringLiteral("BTTC")),
                  tron[lang]);
    }
}

TEST(AppLocalizationsTest, FormatDurationPicksUnitAndDigits) {
    struct Row {
        double seconds;
        std::array<const char16_t*, 5> texts;  // en, ja, ko, th, zh
    };
    constexpr double kDay = 86400, kYear = 365 * kDay;
    const Row rows[] = {
        {0, {u"0 seconds", u"0秒", u"0초", u"0 วินาที", u"0秒"}},
        {-5, {u"0 seconds", u"0秒", u"0초", u"0 วินาที", u"0秒"}},
        {0.25, {u"0.25 seconds", u"0.25秒", u"0.25초", u"0.25 วินาที", u"0.25秒"}},
        {1, {u"1 second", u"1秒", u"1초", u"1 วินาที", u"1秒"}},
        {45, {u"45 seconds", u"45秒", u"45초", u"45 วินาที", u"45秒"}},
        {90, {u"1.5 minutes", u"1.5分", u"1.5분", u"1.5 นาที", u"1.5分钟"}},
        // 59.9999 s shows as 1.00 minute at three digits, so it is one minute, not "60 seconds"
        {59.9999, {u"1 minute", u"1分", u"1분", u"1 นาที", u"1分钟"}},
        {3.2 * 3600, {u"3.2 hours", u"3.2時間", u"3.2시간", u"3.2 ชั่วโมง", u"3.2小时"}},
        {12345.678, {u"3.43 hours", u"3.43時間", u"3.43시간", u"3.43 ชั่วโมง", u"3.43小时"}},
        {kDay, {u"1 day", u"1日", u"1일", u"1 วัน", u"1天"}},
        {364 * kDay, {u"364 days", u"364日", u"364일", u"364 วัน", u"364天"}},
        {kYear, {u"1 year", u"1年", u"1년", u"1 ปี", u"1年"}},
        {12 * kYear, {u"12 years", u"12年", u"12년", u"12 ปี", u"12年"}},
        {1.23456e9 * kYear, {u"1.23e9 years", u"1.23e9年", u"1.23e9년", u"1.23e9 ปี", u"1.23e9年"}},
        {1e-7, {u"1e-7 seconds", u"1e-7秒", u"1e-7초", u"1e-7 วินาที", u"1e-7秒"}},
        {std::numeric_limits<double>::infinity(), {u"∞", u"∞", u"∞", u"∞", u"∞"}},
        {std::nan(""), {u"∞", u"∞", u"∞", u"∞", u"∞"}},
    };
    const auto catalogues = allCatalogues();
    for (const Row& row : rows) {
        for (std::size_t lang = 0; lang < kLanguages.size(); ++lang) {
            SCOPED_TRACE(std::string(kLanguages[lang]) + " " + std::to_string(row.seconds));
            EXPECT_EQ(catalogues[lang]->formatDuration(row.seconds), q(row.texts[lang]));
        }
    }
}

TEST(LookupTest, ChoosesByLanguageAloneAndRejectsOthers) {
    const std::pair<QLocale, const char*> cases[] = {
        {QLocale(QStringLiteral("en")), "en"},
        {QLocale(QStringLiteral("en_GB")), "en"},
        {QLocale(QStringLiteral("ja_JP")), "ja"},
        {QLocale(QStringLiteral("ko")), "ko"},
        {QLocale(QStringLiteral("th_TH")), "th"},
        {QLocale(QStringLiteral("zh_CN")), "zh"},
        {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan), "zh"},
        {QLocale(QStringLiteral("zh-Hant-HK")), "zh"},
    };
    for (const auto& [locale, code] : cases) {
        SCOPED_TRACE(locale.name().toStdString());
        EXPECT_TRUE(AppLocalizations::delegate.isSupported(locale));
        EXPECT_EQ(lookupAppLocalizations(locale)->languageCode(), code);
        EXPECT_EQ(AppLocalizations::delegate.load(locale)->languageCode(), code);
    }
    static_assert(!AppLocalizationsDelegate::shouldReload());

    for (const char* name : {"de_DE", "iw", "fr"}) {
        const QLocale locale{QString::fromLatin1(name)};
        SCOPED_TRACE(name);
        EXPECT_FALSE(AppLocalizations::delegate.isSupported(locale));
        try {
            (void)lookupAppLocalizations(locale);
            ADD_FAILURE() << "no error for an unsupported locale";
        } catch (const std::invalid_argument& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("unsupported locale"), std::string::npos) << message;
            EXPECT_NE(message.find(locale.name().toStdString()), std::string::npos) << message;
        }
    }
}

TEST(LanguageCodeTest, CanonicalCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"en", "en"}, {"ja", "ja"}, {"ko", "ko"},
        {"th", "th"}, {"zh", "zh"}, {"no", "no"}, {"tl", "tl"}, {"xx", "xx"}, {"", ""},
    };
    for (const auto& [code, canonical] : cases) {
        EXPECT_EQ(canonicalLanguageCode(QString::fromLatin1(code)), QString::fromLatin1(canonical))
            << code;
    }
    // QLocale agrees for the three it also knows.
    EXPECT_EQ(QLocale::languageToCode(QLocale(QStringLiteral("iw")).language()), u"he");
    EXPECT_EQ(QLocale::languageToCode(QLocale(QStringLiteral("in")).language()), u"id");

    const std::pair<const char*, const char*> tags[] = {
        {"zh-Hant-TW", "zh"}, {"de-DE", "de"}, {"pt_BR", "pt"}, {"iw-IL", "he"}, {"EN-us", "en"},
        {"ja", "ja"},
    };
    for (const auto& [tag, code] : tags)
        EXPECT_EQ(languageCodeOfTag(QString::fromLatin1(tag)), QString::fromLatin1(code)) << tag;
}

TEST(ResolutionTest, SavedLocaleOrFirstSupportedSystemLanguage) {
    struct Case {
        const char* what;
        std::optional<QString> saved;
        QStringList system;
        const char* expected;
    };
    const Case cases[] = {
        {"German then Japanese", std::nullopt, {"de-DE", "ja"}, "ja"},
        {"German only", std::nullopt, {"de-DE"}, "en"},
        {"no system languages", std::nullopt, {}, "en"},
        {"traditional Chinese, Taiwan", std::nullopt, {"zh-Hant-TW"}, "zh"},
        {"region and script kept apart", std::nullopt, {"fr-CA", "th-TH", "ko-KR"}, "th"},
        {"saved Korean beats the system", QStringLiteral("ko"), {"ja-JP"}, "ko"},
        {"saved unknown code alone is wanted", QStringLiteral("xx"), {"ja-JP"}, "en"},
        {"saved English on a Japanese system", QStringLiteral("en"), {"ja"}, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveLanguage(c.saved, c.system), QString::fromLatin1(c.expected)) << c.what;
}

TEST(ResolutionTest, SystemCodeLooksAtTheFirstLanguageOnly) {
    EXPECT_EQ(systemCode({"ja-JP", "en-US"}), QStringLiteral("ja"));
    EXPECT_EQ(systemCode({"zh-Hant-TW"}), QStringLiteral("zh"));
    EXPECT_EQ(systemCode({"en"}), QStringLiteral("en"));
    EXPECT_EQ(systemCode({"de-DE", "ja"}), std::nullopt);
    EXPECT_EQ(systemCode({"iw-IL"}), std::nullopt);
    EXPECT_EQ(systemCode({}), std::nullopt);
}

TEST(CatalogueTest, SwitchingEmitsAndChangesEveryText) {
    Catalogue catalogue;
    int changes = 0;
    QObject::connect(&catalogue, &Catalogue::languageChanged, [&changes] { ++changes; });
    EXPECT_EQ(catalogue.languageCode(), u"en");
    EXPECT_EQ(catalogue.start(), u"Start");

    catalogue.setLanguage(QStringLiteral("ja"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(catalogue.languageCode(), u"ja");
    // Every key is a property of the object, with the text of the language in force.
    for (const TextRow& row : kTexts) {
        EXPECT_EQ(catalogue.property(row.key).toString(), q(row.texts[1])) << row.key;
    }
    EXPECT_EQ(catalogue.property("languageCode").toString(), u"ja");
    QString hint;
    ASSERT_TRUE(QMetaObject::invokeMethod(&catalogue, "compatibilityHint", Q_RETURN_ARG(QString, hint),
                                          Q_ARG(QString, QStringLiteral("Tron")),
                                          Q_ARG(QString, QStringLiteral("BTTC"))));
    EXPECT_TRUE(hint.startsWith(u"Tron の"));
    QString duration;
    ASSERT_TRUE(QMetaObject::invokeMethod(&catalogue, "formatDuration",
                                          Q_RETURN_ARG(QString, duration), Q_ARG(double, 45.0)));
    EXPECT_EQ(duration, u"45秒");

    catalogue.setLanguage(QStringLiteral("zh-Hant-TW"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(catalogue.settings(), u"设置");

    catalogue.setLanguage(QStringLiteral("zh"));  // already in force
    EXPECT_EQ(changes, 2);

    EXPECT_THROW(catalogue.setLanguage(QStringLiteral("de")), std::invalid_argument);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(catalogue.languageCode(), u"zh");
}

TEST(CatalogueTest, InstallsQtTranslationsWhereQtHasThem) {
    int argc = 1;
    char name[] = "l10n_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QDir dir(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("qtbase_ja.qm"))))
        GTEST_SKIP() << "no Qt translations installed in " << dir.path().toStdString();

    Catalogue catalogue;
    int changes = 0;
    QObject::connect(&catalogue, &Catalogue::languageChanged, [&changes] { ++changes; });
    // Start-up in English: the texts stay, so no signal.
    catalogue.setLanguage(QStringLiteral("en"));
    EXPECT_EQ(changes, 0);

    catalogue.setLanguage(QStringLiteral("ja"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(catalogue.installedQtTranslations().contains(u"qtbase_ja"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"キャンセル");

    // Setting the same language again changes nothing and reloads nothing.
    catalogue.setLanguage(QStringLiteral("ja"));
    EXPECT_EQ(changes, 1);

    catalogue.setLanguage(QStringLiteral("zh"));
    EXPECT_TRUE(catalogue.installedQtTranslations().contains(u"qtbase_zh_CN"));

    // Qt ships nothing for Thai: the old translations go and none come.
    catalogue.setLanguage(QStringLiteral("th"));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(catalogue.languageCode(), u"th");
    EXPECT_TRUE(catalogue.installedQtTranslations().isEmpty());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel");
}
