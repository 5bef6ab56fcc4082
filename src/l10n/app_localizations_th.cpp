// Thai texts of the message catalogue.
#include "l10n/app_localizations.h"

#include <array>

namespace orlim {

// Provides the Thai wording of the interface, mostly as fixed texts, with one sentence and one
// duration put together at run time. Catalogue takes the code "th" from here and looks for
// qtbase_th.qm and qtdeclarative_th.qm; a file that does not exist is skipped, so these texts can
// be Thai while Qt's own stay in English. That skip does not hold up the switch: the texts are
// still replaced and languageChanged is still emitted when the code differs from the current one.
QString AppLocalizationsTh::languageCode() const { return QStringLiteral("th"); }

QString AppLocalizationsTh::appTitle() const {
    return QStringLiteral("Orlim - ตัวสร้างที่อยู่ Vanity");
}
QString AppLocalizationsTh::exportTsv() const { return QStringLiteral("ส่งออก TSV"); }
QString AppLocalizationsTh::settings() const { return QStringLiteral("การตั้งค่า"); }
QString AppLocalizationsTh::language() const { return QStringLiteral("ภาษา"); }
QString AppLocalizationsTh::network() const { return QStringLiteral("เครือข่าย"); }
QString AppLocalizationsTh::prefix() const { return QStringLiteral("คำนำหน้า"); }
QString AppLocalizationsTh::suffix() const { return QStringLiteral("คำลงท้าย"); }
QString AppLocalizationsTh::contains() const { return QStringLiteral("ประกอบด้วย"); }
QString AppLocalizationsTh::caseSensitive() const {
    return QStringLiteral("แยกแยะตัวพิมพ์ใหญ่-เล็ก");
}
QString AppLocalizationsTh::threadCount() const { return QStringLiteral("จำนวนเธรด"); }
QString AppLocalizationsTh::start() const { return QStringLiteral("เริ่ม"); }
QString AppLocalizationsTh::stop() const { return QStringLiteral("หยุด"); }
QString AppLocalizationsTh::found() const { return QStringLiteral("พบแล้ว"); }
QString AppLocalizationsTh::totalChecked() const { return QStringLiteral("ตรวจสอบแล้วทั้งหมด"); }
QString AppLocalizationsTh::noAddressesFound() const { return QStringLiteral("ยังไม่พบที่อยู่"); }
QString AppLocalizationsTh::addressLabel() const { return QStringLiteral("ที่อยู่"); }
QString AppLocalizationsTh::privateKey() const { return QStringLiteral("คีย์ส่วนตัว"); }
QString AppLocalizationsTh::privateKeyWif() const { return QStringLiteral("คีย์ส่วนตัว (WIF)"); }
QString AppLocalizationsTh::copied() const { return QStringLiteral("คัดลอกแล้ว"); }
QString AppLocalizationsTh::showQrCode() const { return QStringLiteral("แสดงรหัส QR"); }
QString AppLocalizationsTh::close() const { return QStringLiteral("ปิด"); }
QString AppLocalizationsTh::noAddressesToExport() const {
    return QStringLiteral("ไม่มีที่อยู่ที่จะส่งออก");
}
// Means "exported to" and stops there; the destination has to be added by the caller.
QString AppLocalizationsTh::exportedTo() const { return QStringLiteral("ส่งออกไปยัง"); }
QString AppLocalizationsTh::selectLanguage() const { return QStringLiteral("เลือกภาษา"); }
QString AppLocalizationsTh::systemDefault() const { return QStringLiteral("ค่าเริ่มต้นของระบบ"); }
QString AppLocalizationsTh::securityWarningTitle() const {
    return QStringLiteral("คำเตือนด้านความปลอดภัย");
}
QString AppLocalizationsTh::securityWarningIntro() const {
    return QStringLiteral("แอปพลิเคชันนี้สร้างคีย์ส่วนตัวและที่อยู่แบบออฟไลน์โดยสมบูรณ์");
}
// Introduces the bullets that follow as separate strings, so a bullet can be reworded without
// touching this line.
QString AppLocalizationsTh::securityWarningPrompt() const {
    return QStringLiteral("เพื่อความปลอดภัยของคุณ:");
}
QString AppLocalizationsTh::securityBullet1() const {
    return QStringLiteral("ใช้งานในสภาพแวดล้อมที่ปลอดภัยและเป็นส่วนตัว");
}
QString AppLocalizationsTh::securityBullet2() const {
    return QStringLiteral("ตรวจสอบให้แน่ใจว่าไม่มีกล้องหรือซอฟต์แวร์บันทึกหน้าจอที่ทำงานอยู่");
}
QString AppLocalizationsTh::securityBullet3() const {
    return QStringLiteral("การส่งผ่านและจัดเก็บข้อมูลที่ส่งออกควรดำเนินการด้วยความระมัดระวังอย่างยิ่ง");
}
QString AppLocalizationsTh::securityBullet4() const {
    return QStringLiteral("แนะนำให้จัดเก็บข้อมูลของคุณไว้ในที่จัดเก็บข้อมูลในตัวเครื่องที่มีการเข้ารหัสเท่านั้น");
}
QString AppLocalizationsTh::dontShowAgain() const { return QStringLiteral("ไม่ต้องแสดงอีก"); }
QString AppLocalizationsTh::iUnderstand() const { return QStringLiteral("ฉันเข้าใจ"); }
QString AppLocalizationsTh::exportFailed() const { return QStringLiteral("ส่งออกไม่สำเร็จ"); }
// Tells the user that the key does not match its address and is therefore not used, which the code
// raising it has to ensure.
QString AppLocalizationsTh::selfCheckFailed() const { return QStringLiteral("การตรวจสอบภายในล้มเหลว: คีย์นี้ไม่ตรงกับที่อยู่จึงไม่ถูกนำไปใช้"); }
QString AppLocalizationsTh::settingsUnreadable() const { return QStringLiteral("ไม่สามารถอ่านการตั้งค่าที่บันทึกไว้ได้ จึงใช้ค่าเริ่มต้นสำหรับการทำงานครั้งนี้"); }
QString AppLocalizationsTh::exportChecking() const { return QStringLiteral("กำลังตรวจสอบคีย์ทั้งหมดก่อนเขียนไฟล์"); }
QString AppLocalizationsTh::difficulty() const { return QStringLiteral("ความยาก"); }
QString AppLocalizationsTh::speed() const { return QStringLiteral("ความเร็ว"); }
// Ends with "within", so like the English label it needs a duration after it.
QString AppLocalizationsTh::expectedTime() const { return QStringLiteral("โอกาส 50% ภายใน"); }
QString AppLocalizationsTh::probability() const { return QStringLiteral("ความน่าจะเป็น"); }
QString AppLocalizationsTh::impossiblePattern() const {
    return QStringLiteral("รูปแบบนี้ไม่มีทางตรงกัน");
}

// Both arguments sit inside the sentence: the chains are followed by a closing phrase, so nothing
// can be appended to the result to extend the list, and the caller must pass the whole list at
// once. Thai does not put spaces between words, so the blanks in the literals are what sets the
// inserted names apart from the text around them.
QString AppLocalizationsTh::compatibilityHint(const QString& network, const QString& chains) const {
    return QStringLiteral("คีย์ส่วนตัวและที่อยู่สาธารณะจาก ") + network +
           QStringLiteral(" ยังใช้งานร่วมกับ: ") + chains + QStringLiteral(" ได้ด้วย");
}

// Thai unit words stay the same for one and for many, so isOne from splitDuration is left unread
// and a single table serves.
QString AppLocalizationsTh::formatDuration(double seconds) const {
    // Five entries in the order of the unit values, seconds to years; the lookup below does no
    // bounds check, so a new unit in splitDuration needs an entry here first.
    static constexpr std::array<const char16_t*, 5> kUnits{u"วินาที", u"นาที", u"ชั่วโมง", u"วัน", u"ปี"};
    const auto parts = splitDuration(seconds);
    // Stands for a time that splitDuration gives no parts for, and leaves before number and unit
    // are read.
    if (!parts) return QStringLiteral("∞");
    // Unlike the Japanese, Korean and Chinese versions, a space separates number and unit: "3"
    // with unit 2 gives "3 ชั่วโมง".
    return parts->number + u' ' + QString::fromUtf16(kUnits[static_cast<std::size_t>(parts->unit)]);
}

}  // namespace orlim
