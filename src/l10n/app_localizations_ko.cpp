// Korean texts of the message catalogue.
#include "l10n/app_localizations.h"

#include <array>

namespace orlim {

// Provides the Korean wording of the interface; apart from a compatibility sentence and a
// duration, the methods return constant text. After setLanguage has moved such an object into
// Catalogue, its code "ko" is what the next call compares against, so choosing Korean twice does
// not emit languageChanged again. The code also becomes part of the file names under which Qt's
// own Korean texts are looked up, such as qtbase_ko.qm. Changing it would therefore affect both
// the comparison and that lookup.
QString AppLocalizationsKo::languageCode() const { return QStringLiteral("ko"); }

QString AppLocalizationsKo::appTitle() const { return QStringLiteral("Orlim - 배니티 주소 생성기"); }
QString AppLocalizationsKo::exportTsv() const { return QStringLiteral("TSV 내보내기"); }
QString AppLocalizationsKo::settings() const { return QStringLiteral("설정"); }
QString AppLocalizationsKo::language() const { return QStringLiteral("언어"); }
QString AppLocalizationsKo::network() const { return QStringLiteral("네트워크"); }
QString AppLocalizationsKo::prefix() const { return QStringLiteral("접두사"); }
QString AppLocalizationsKo::suffix() const { return QStringLiteral("접미사"); }
QString AppLocalizationsKo::contains() const { return QStringLiteral("포함"); }
QString AppLocalizationsKo::caseSensitive() const { return QStringLiteral("대소문자 구분"); }
QString AppLocalizationsKo::threadCount() const { return QStringLiteral("스레드 수"); }
QString AppLocalizationsKo::start() const { return QStringLiteral("시작"); }
QString AppLocalizationsKo::stop() const { return QStringLiteral("중지"); }
QString AppLocalizationsKo::found() const { return QStringLiteral("찾음"); }
QString AppLocalizationsKo::totalChecked() const { return QStringLiteral("총 확인 수"); }
QString AppLocalizationsKo::noAddressesFound() const { return QStringLiteral("아직 주소를 찾지 못했습니다."); }
QString AppLocalizationsKo::addressLabel() const { return QStringLiteral("주소"); }
QString AppLocalizationsKo::privateKey() const { return QStringLiteral("개인 키"); }
QString AppLocalizationsKo::privateKeyWif() const { return QStringLiteral("개인 키 (WIF)"); }
QString AppLocalizationsKo::copied() const { return QStringLiteral("복사됨"); }
QString AppLocalizationsKo::showQrCode() const { return QStringLiteral("QR 코드 표시"); }
QString AppLocalizationsKo::close() const { return QStringLiteral("닫기"); }
QString AppLocalizationsKo::noAddressesToExport() const { return QStringLiteral("내보낼 주소가 없습니다."); }
QString AppLocalizationsKo::exportedTo() const { return QStringLiteral("내보낸 위치"); }
QString AppLocalizationsKo::selectLanguage() const { return QStringLiteral("언어 선택"); }
QString AppLocalizationsKo::systemDefault() const { return QStringLiteral("시스템 기본값"); }
QString AppLocalizationsKo::securityWarningTitle() const { return QStringLiteral("보안 경고"); }
// Claims fully offline generation, so it has to be revised together with the other languages if
// that ever stops being true.
QString AppLocalizationsKo::securityWarningIntro() const {
    return QStringLiteral("이 애플리케이션은 암호화 키와 주소를 완전히 오프라인으로 생성합니다.");
}
QString AppLocalizationsKo::securityWarningPrompt() const { return QStringLiteral("안전을 위해:"); }
QString AppLocalizationsKo::securityBullet1() const {
    return QStringLiteral("안전하고 사적인 환경에서 사용하십시오.");
}
QString AppLocalizationsKo::securityBullet2() const {
    return QStringLiteral("카메라나 화면 녹화 소프트웨어가 활성화되어 있지 않은지 확인하십시오.");
}
QString AppLocalizationsKo::securityBullet3() const {
    return QStringLiteral("내보낸 데이터의 전송 및 저장은 세심한 주의가 필요합니다.");
}
QString AppLocalizationsKo::securityBullet4() const {
    return QStringLiteral("데이터는 로컬의 암호화된 저장소에만 저장하는 것이 좋습니다.");
}
QString AppLocalizationsKo::dontShowAgain() const { return QStringLiteral("다시 표시하지 않음"); }
QString AppLocalizationsKo::iUnderstand() const { return QStringLiteral("이해했습니다"); }
QString AppLocalizationsKo::exportFailed() const { return QStringLiteral("내보내기에 실패했습니다"); }
// Written in the past tense, "was not used", so it fits only once the key has already been held
// back.
QString AppLocalizationsKo::selfCheckFailed() const { return QStringLiteral("내부 검증 실패: 이 키는 주소와 일치하지 않아 사용되지 않았습니다"); }
QString AppLocalizationsKo::settingsUnreadable() const { return QStringLiteral("저장된 설정을 읽을 수 없어 이번 실행에는 기본값을 사용합니다"); }
// Says that the keys are being checked before the file is written; the export has to keep that
// order for the text to be true.
QString AppLocalizationsKo::exportChecking() const { return QStringLiteral("파일에 쓰기 전에 모든 키를 검증하는 중입니다"); }
QString AppLocalizationsKo::difficulty() const { return QStringLiteral("난이도"); }
QString AppLocalizationsKo::speed() const { return QStringLiteral("속도"); }
// A complete noun phrase, unlike the English label, so it can stand before a value or above it.
QString AppLocalizationsKo::expectedTime() const { return QStringLiteral("50% 확률 예상 시간"); }
QString AppLocalizationsKo::probability() const { return QStringLiteral("확률"); }
QString AppLocalizationsKo::impossiblePattern() const { return QStringLiteral("이 패턴은 일치할 수 없습니다"); }

// The particle 의 is joined to the network name without a space, as Korean spelling requires, and
// it has the same form after a vowel or a consonant, so any name fits. Particles that vary with
// the last sound are kept off the arguments: 과도 follows the fixed word 체인, and the chains stand
// alone after the colon.
QString AppLocalizationsKo::compatibilityHint(const QString& network, const QString& chains) const {
    return network + QStringLiteral("의 개인 키와 공개 주소는 다음 체인과도 호환됩니다: ") + chains;
}

// The number comes from splitDuration already as text, and this method adds just the Korean unit;
// isOne is not needed, as the unit words do not change with the count.
QString AppLocalizationsKo::formatDuration(double seconds) const {
    // UTF-16 literals, because Hangul has no place in the Latin-1 strings that suffice for the
    // English units. The position in the table is the value of the unit.
    static constexpr std::array<const char16_t*, 5> kUnits{u"초", u"분", u"시간", u"일", u"년"};
    const auto parts = splitDuration(seconds);
    if (!parts) return QStringLiteral("∞");
    // fromUtf16 gets no length and reads up to the terminating zero of the literal. Number "3"
    // with unit 1 gives "3분".
    return parts->number + QString::fromUtf16(kUnits[static_cast<std::size_t>(parts->unit)]);
}

}  // namespace orlim
