// SPDX-License-Identifier: MIT
// The message catalogue against its table of texts, the choice of catalogue for a locale, the
// resolution of the interface language, and the Catalogue object the window binds to.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

/** One row of messages.tsv, read here independently of the generator. */
struct TableRow {
    std::string key;
    QStringList params;
    std::array<QString, 5> texts;  // en, ja, ko, th, zh, with {@key} still in place
};

std::vector<TableRow> readTable() {
    QFile file(QStringLiteral(ORLIM_MESSAGES_TABLE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ORLIM_MESSAGES_TABLE;
    std::vector<TableRow> rows;
    bool header = true;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (std::exchange(header, false)) continue;
        const QStringList cells = line.split(u'\t');
        EXPECT_EQ(cells.size(), 7) << line.toStdString();
        if (cells.size() != 7) continue;
        TableRow row{cells[0].toStdString(), cells[1].isEmpty() ? QStringList() : cells[1].split(u','), {}};
        for (std::size_t l = 0; l < 5; ++l) row.texts[l] = cells[static_cast<qsizetype>(2 + l)];
        rows.push_back(std::move(row));
    }
    return rows;
}

/** A row's text in one language with every {@key} replaced by that plain text. */
QString resolved(const std::vector<TableRow>& rows, const TableRow& row, std::size_t lang) {
    QString text = row.texts[lang];
    for (const TableRow& other : rows)
        if (other.params.isEmpty())
            text.replace(QStringLiteral("{@") + QString::fromStdString(other.key) + u'}', other.texts[lang]);
    return text;
}

/** Calls a composed message by name with each value given as "{name}", so the result is its template. */
QString invokeWithPlaceholders(QObject& catalogue, const TableRow& row) {
    std::array<QString, 3> values;
    EXPECT_LE(row.params.size(), 3) << row.key;
    for (qsizetype i = 0; i < row.params.size() && i < 3; ++i)
        values[static_cast<std::size_t>(i)] = u'{' + row.params[i] + u'}';
    QString result;
    bool ok = false;
    const char* name = row.key.c_str();
    switch (row.params.size()) {
    case 1: ok = QMetaObject::invokeMethod(&catalogue, name, Q_RETURN_ARG(QString, result), Q_ARG(QString, values[0])); break;
    case 2: ok = QMetaObject::invokeMethod(&catalogue, name, Q_RETURN_ARG(QString, result), Q_ARG(QString, values[0]), Q_ARG(QString, values[1])); break;
    case 3: ok = QMetaObject::invokeMethod(&catalogue, name, Q_RETURN_ARG(QString, result), Q_ARG(QString, values[0]), Q_ARG(QString, values[1]), Q_ARG(QString, values[2])); break;
    default: break;
    }
    EXPECT_TRUE(ok) << row.key << " is not a method QML can call";
    return result;
}

QString q(const char16_t* text) { return QString::fromUtf16(text); }

using Getter = QString (AppLocalizations::*)() const;
const std::map<std::string, Getter>& gettersByKey() {
#define ORLIM_TEST_GETTER(key) {#key, &AppLocalizations::key},
    static const std::map<std::string, Getter> getters{ORLIM_L10N_TEXT_KEYS(ORLIM_TEST_GETTER)};
#undef ORLIM_TEST_GETTER
    return getters;
}

}  // namespace

// The catalogue serves exactly the table's texts: every plain text through its getter and as a
// property of the object QML binds to, every composed message as a method, in every language.
TEST(AppLocalizationsTest, EveryTextOfTheTableInEveryLanguage) {
    const auto rows = readTable();
    ASSERT_FALSE(rows.empty());
    const auto catalogues = allCatalogues();
    std::size_t plain = 0;
    for (const TableRow& row : rows) plain += row.params.isEmpty() ? 1 : 0;
    EXPECT_EQ(gettersByKey().size(), plain);
    for (std::size_t lang = 0; lang < kLanguages.size(); ++lang) {
        EXPECT_EQ(catalogues[lang]->languageCode(), kLanguages[lang]);
        Catalogue catalogue;
        catalogue.setLanguage(QString::fromLatin1(kLanguages[lang]));
        for (const TableRow& row : rows) {
            SCOPED_TRACE(std::string(kLanguages[lang]) + "." + row.key);
            const QString want = resolved(rows, row, lang);
            if (!row.params.isEmpty()) {
                EXPECT_EQ(invokeWithPlaceholders(catalogue, row), want);
                continue;
            }
            const auto getter = gettersByKey().find(row.key);
            ASSERT_NE(getter, gettersByKey().end());
            EXPECT_EQ(((*catalogues[lang]).*(getter->second))(), want);
            EXPECT_EQ(catalogue.property(row.key.c_str()).toString(), want);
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

// The window's durations: whole units people read at a glance, in every language.
TEST(AppLocalizationsTest, ReadableDurationInEveryLanguage) {
    struct Row {
        double seconds;
        std::array<const char16_t*, 5> texts;  // en, ja, ko, th, zh
    };
    constexpr double kMinute = 60, kHour = 3600, kDay = 86400, kYear = 365 * kDay;
    const Row rows[] = {
        {0.00231, {u"less than a second", u"1秒未満", u"1초 미만", u"น้อยกว่าหนึ่งวินาที", u"不到1秒"}},
        {-5, {u"less than a second", u"1秒未満", u"1초 미만", u"น้อยกว่าหนึ่งวินาที", u"不到1秒"}},
        {1, {u"1 second", u"1秒", u"1초", u"1 วินาที", u"1秒"}},
        {45.7, {u"45 seconds", u"45秒", u"45초", u"45 วินาที", u"45秒"}},
        {kMinute, {u"1 minute", u"1分", u"1분", u"1 นาที", u"1分钟"}},
        {2 * kMinute + 1, {u"2 minutes 1 second", u"2分1秒", u"2분 1초", u"2 นาที 1 วินาที", u"2分钟1秒"}},
        {3 * kHour + 12 * kMinute + 59, {u"3 hours 12 minutes", u"3時間12分", u"3시간 12분", u"3 ชั่วโมง 12 นาที", u"3小时12分钟"}},
        {kDay + 30 * kMinute, {u"1 day", u"1日", u"1일", u"1 วัน", u"1天"}},
        {2 * kYear + 40 * kDay, {u"2 years 40 days", u"2年40日", u"2년 40일", u"2 ปี 40 วัน", u"2年40天"}},
        {71234 * kYear, {u"about 71,000 years", u"約71,000年", u"약 71,000년", u"ประมาณ 71,000 ปี", u"约71,000年"}},
        {2e9 * kYear, {u"more than a million years", u"100万年以上", u"100만 년 이상", u"มากกว่าหนึ่งล้านปี", u"超过一百万年"}},
        {std::numeric_limits<double>::infinity(), {u"∞", u"∞", u"∞", u"∞", u"∞"}},
    };
    const auto catalogues = allCatalogues();
    for (const Row& row : rows) {
        for (std::size_t lang = 0; lang < kLanguages.size(); ++lang) {
            SCOPED_TRACE(std::string(kLanguages[lang]) + " " + std::to_string(row.seconds));
            EXPECT_EQ(catalogues[lang]->readableDuration(row.seconds), q(row.texts[lang]));
        }
    }
}

// Counts grouped as the language writes them; huge ones as a power of ten with superscripts.
TEST(AppLocalizationsTest, ReadableCountGroupsAndUsesPowersOfTen) {
    struct Row {
        double count;
        const char16_t* en;
    };
    const Row rows[] = {
        {1, u"1"},
        {58.4, u"58"},
        {89123456, u"89,123,456"},
        {999999999999999, u"999,999,999,999,999"},
        {8.92e43, u"8.9 × 10⁴³"},
        {9.96e20, u"1.0 × 10²¹"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        EXPECT_EQ(AppLocalizationsEn().readableCount(row.count), q(row.en));
    }
    // Each language groups its own way (Thai and the CJK languages as English here).
    EXPECT_EQ(AppLocalizationsJa().readableCount(1234567), u"1,234,567");
    EXPECT_EQ(AppLocalizationsZh().oneIn(AppLocalizationsZh().readableCount(8.92e43)), u"8.9 × 10⁴³分之一");
}

// The chance per key as the window and the command line show it: a likely pattern keeps its
// decimal, so a 70 % chance is never "1 in 1".
TEST(AppLocalizationsTest, ReadableOddsKeepALikelyChanceApartFromACertainOne) {
    const struct {
        double p;
        const char16_t* en;
    } rows[] = {
        {1, u"1 in 1"},         {0.7, u"1 in 1.4"},          {0.5, u"1 in 2"},
        {0.101, u"1 in 9.9"},   {0.1, u"1 in 10"},           {1.0 / 16, u"1 in 16"},
        {1.0 / 58.4, u"1 in 58"}, {1.0 / 8.92e43, u"1 in 8.9 × 10⁴³"}, {0, u"—"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.p);
        EXPECT_EQ(AppLocalizationsEn().readableOdds(row.p), q(row.en));
    }
    EXPECT_EQ(AppLocalizationsJa().readableOdds(0.7), u"1.4分の1");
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
    // Every text is a property of the object, with the text of the language in force (a plain
    // text may name another one).
    const auto rows = readTable();
    for (const TableRow& row : rows) {
        if (!row.params.isEmpty()) continue;
        EXPECT_EQ(catalogue.property(row.key.c_str()).toString(), resolved(rows, row, 1)) << row.key;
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
