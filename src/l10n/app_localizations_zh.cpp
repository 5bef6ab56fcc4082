// Chinese (simplified characters, for every Chinese locale) texts of the message catalogue.
#include "l10n/app_localizations.h"

#include <array>

namespace orlim {

// Provides the Chinese wording of the interface, returning literals except where a network name, a
// chain list or a duration has to be worked in. The code must stay exactly "zh", because
// qtFileSuffix in the catalogue tests for that value and turns it into "zh_CN" for Qt's files,
// such as qtbase_zh_CN.qm; other codes are used there unchanged. Catalogue compares the same short
// code to see whether the texts change, so the longer suffix matters just for the file names.
QString AppLocalizationsZh::languageCode() const { return QStringLiteral("zh"); }

QString AppLocalizationsZh::appTitle() const { return QStringLiteral("Orlim - 靓号地址生成器"); }
QString AppLocalizationsZh::exportTsv() const { return QStringLiteral("导出 TSV"); }
QString AppLocalizationsZh::settings() const { return QStringLiteral("设置"); }
QString AppLocalizationsZh::language() const { return QStringLiteral("语言"); }
QString AppLocalizationsZh::network() const { return QStringLiteral("网络"); }
QString AppLocalizationsZh::prefix() const { return QStringLiteral("前缀"); }
QString AppLocalizationsZh::suffix() const { return QStringLiteral("后缀"); }
QString AppLocalizationsZh::contains() const { return QStringLiteral("包含"); }
QString AppLocalizationsZh::caseSensitive() const { return QStringLiteral("区分大小写"); }
QString AppLocalizationsZh::threadCount() const { return QStringLiteral("线程数"); }
QString AppLocalizationsZh::start() const { return QStringLiteral("开始"); }
QString AppLocalizationsZh::stop() const { return QStringLiteral("停止"); }
QString AppLocalizationsZh::found() const { return QStringLiteral("已找到"); }
QString AppLocalizationsZh::totalChecked() const { return QStringLiteral("已检查"); }
QString AppLocalizationsZh::noAddressesFound() const { return QStringLiteral("尚未找到地址。"); }
QString AppLocalizationsZh::addressLabel() const { return QStringLiteral("地址"); }
QString AppLocalizationsZh::privateKey() const { return QStringLiteral("私钥"); }
QString AppLocalizationsZh::privateKeyWif() const { return QStringLiteral("私钥 (WIF)"); }
QString AppLocalizationsZh::copied() const { return QStringLiteral("已复制"); }
QString AppLocalizationsZh::showQrCode() const { return QStringLiteral("显示二维码"); }
QString AppLocalizationsZh::close() const { return QStringLiteral("关闭"); }
QString AppLocalizationsZh::noAddressesToExport() const { return QStringLiteral("无要导出的地址。"); }
QString AppLocalizationsZh::exportedTo() const { return QStringLiteral("已导出至"); }
QString AppLocalizationsZh::selectLanguage() const { return QStringLiteral("选择语言"); }
QString AppLocalizationsZh::systemDefault() const { return QStringLiteral("系统默认值"); }
QString AppLocalizationsZh::securityWarningTitle() const { return QStringLiteral("安全警告"); }
QString AppLocalizationsZh::securityWarningIntro() const {
    return QStringLiteral("此应用完全离线生成加密密钥和地址。");
}
// Uses the full-width colon, which needs no space after it.
QString AppLocalizationsZh::securityWarningPrompt() const { return QStringLiteral("为了确保您的安全："); }
QString AppLocalizationsZh::securityBullet1() const { return QStringLiteral("在安全、私密的环境中使用。"); }
QString AppLocalizationsZh::securityBullet2() const {
    return QStringLiteral("确保没有摄像头或录屏软件处于活动状态。");
}
QString AppLocalizationsZh::securityBullet3() const { return QStringLiteral("导出数据的传输和存储应极其小心。"); }
QString AppLocalizationsZh::securityBullet4() const { return QStringLiteral("建议仅将数据存储在本地加密存储中。"); }
QString AppLocalizationsZh::dontShowAgain() const { return QStringLiteral("不再提醒"); }
QString AppLocalizationsZh::iUnderstand() const { return QStringLiteral("我明白"); }
QString AppLocalizationsZh::exportFailed() const { return QStringLiteral("导出失败"); }
// Uses 私钥, the same term as the privateKey label, so that the user can tell which value is meant;
// keep the two in step. It also says the key was blocked, which the caller has to make true.
QString AppLocalizationsZh::selfCheckFailed() const { return QStringLiteral("内部校验失败：此私钥与地址不符，已被拦截"); }
QString AppLocalizationsZh::settingsUnreadable() const { return QStringLiteral("无法读取已保存的设置，本次运行将使用默认值"); }
// Describes checking as a step before writing, so it depends on the export keeping that order.
QString AppLocalizationsZh::exportChecking() const { return QStringLiteral("写入文件前正在校验所有私钥"); }
QString AppLocalizationsZh::difficulty() const { return QStringLiteral("难度"); }
QString AppLocalizationsZh::speed() const { return QStringLiteral("速度"); }
// Reads "time needed for 50% probability", a full label that does not depend on the value after it
// for its grammar.
QString AppLocalizationsZh::expectedTime() const { return QStringLiteral("50% 概率所需时间"); }
QString AppLocalizationsZh::probability() const { return QStringLiteral("概率"); }
QString AppLocalizationsZh::impossiblePattern() const { return QStringLiteral("此模式永远无法匹配"); }

// The network leads the sentence as the owner of the keys and addresses, and the chain list closes
// it after the colon. An empty chain list would leave the sentence ending at that colon, as it is
// not tested here.
QString AppLocalizationsZh::compatibilityHint(const QString& network, const QString& chains) const {
    return network + QStringLiteral(" 的私钥和公开地址也兼容以下链: ") + chains;
}

// Chinese units take no plural, so isOne plays no part and the result is just number and unit.
QString AppLocalizationsZh::formatDuration(double seconds) const {
    // The index is the unit value. 分钟 and 小时 are the words for lengths of time; 分 alone can also
    // mean points or a clock minute.
    static constexpr std::array<const char16_t*, 5> kUnits{u"秒", u"分钟", u"小时", u"天", u"年"};
    const auto parts = splitDuration(seconds);
    // Has to come before the return below, which reads parts without a further test.
    if (!parts) return QStringLiteral("∞");
    // No space is put in between: number "5" with unit 1 gives "5分钟".
    return parts->number + QString::fromUtf16(kUnits[static_cast<std::size_t>(parts->unit)]);
}

}  // namespace orlim
