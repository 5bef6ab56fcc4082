// SPDX-License-Identifier: MIT
// The export file: its exact bytes, the extension rule, and a write that is private and safe.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "core/state/results_notifier.h"
#include "core/crypto/key_encryption.h"
#include "ui/encrypted_export.h"
#include "ui/json_lines_export.h"
#include "ui/tsv_export.h"

namespace orlim {
namespace {

// Checks the exported text and the way it reaches the disk. Results made from two fixed keys go
// through ResultsNotifier or straight in as a list, and the built text is compared byte for byte.
// The write tests use a fresh temporary folder each and judge a write by the result it returns and
// by what the folder holds afterwards. Failures are provoked by impossible paths, a lowered file
// size limit and symbolic links, since permissions do not stop root.
ResultBatch batchOf(std::vector<GeneratorResult> results) {
    return std::make_shared<const ResultVector>(results.begin(), results.end());
}

/** The keys 1 and 2, whose addresses and key texts are widely published. */
std::array<std::uint8_t, 32> smallKey(std::uint8_t value) {
    // Byte 31 is the lowest byte of the number, so value 1 appears in the expected hexadecimal
    // texts as 63 zeros and a 1.
    std::array<std::uint8_t, 32> key{};
    key[31] = value;
    return key;
}

const GeneratorResult kBtc1("1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH", smallKey(1), Network::btc);
const GeneratorResult kBtc2("1cMh228HTCiwS8ZsaakH8A8wze1JR5ZsP", smallKey(2), Network::btc);
const GeneratorResult kEth1("0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf", smallKey(1), Network::eth);
const GeneratorResult kEth2("0x2B5AD5c4795c026514f8317c7a215E218DcCD6cF", smallKey(2), Network::eth);
const GeneratorResult kTron1("TMVQGm1qAQYVdetCeGRRkTWYYrLXuHK2HC", smallKey(1), Network::tron);
const GeneratorResult kTron2("TDvSsdrNM5eeXNL3czpa6AxLDHZA9nwe9K", smallKey(2), Network::tron);

TEST(TsvExportBuildTest, WindowThenKeptResultsNewestFirstByteForByte) {
    // A window of 3: kBtc1 matched the search, so it stays held after leaving the window;
    // kBtc2 and kTron1 never matched and are gone.
    ResultsNotifier results(nullptr, 3, 2);
    // kBtc1's address ends in AMH; kBtc2 is on the same network but ends in ZsP. The search is set
    // before the batches, so it is in force when results leave the window.
    const VanityConfig config(Network::btc, "", "AMH", "", true, 1);
    results.setConfig(config);
    results.addBatch(batchOf({kBtc1, kBtc2}));
    results.addBatch(batchOf({kEth1, kTron1}));
    // A new batch goes in front with its own order unchanged. The window was kEth1, kTron1, kBtc1;
    // now it is kTron2, kEth2, kEth1, and kBtc1 moves to the kept results, which the text lists
    // last.
    results.addBatch(batchOf({kTron2, kEth2}));
    ASSERT_EQ(results.windowSize(), 3U);
    ASSERT_EQ(results.keptSize(), 1U);

    const TsvExport::Text text = TsvExport::build(results);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "Network\tAddress\tPrivateKey\n"
              "Tron (TRX)\tTDvSsdrNM5eeXNL3czpa6AxLDHZA9nwe9K\t"
              "0000000000000000000000000000000000000000000000000000000000000002\n"
              "Ethereum (ETH)\t0x2B5AD5c4795c026514f8317c7a215E218DcCD6cF\t"
              "0000000000000000000000000000000000000000000000000000000000000002\n"
              "Ethereum (ETH)\t0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf\t"
              "0000000000000000000000000000000000000000000000000000000000000001\n"
              "Bitcoin (BTC)\t1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH\t"
              "KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWn\n");
}

TEST(TsvExportBuildTest, NothingHeldGivesTheHeaderAlone) {
    const ResultsNotifier results(nullptr, 3, 2);
    const TsvExport::Text text = TsvExport::build(results);
    EXPECT_EQ(std::string(text.begin(), text.end()), "Network\tAddress\tPrivateKey\n");
}

// The key 1 on every network; the SegWit address is BIP 173's example for its public key.
TEST(JsonLinesExportTest, OneObjectALineInOrderWithoutAHeaderByteForByte) {
    const GeneratorResult segwit1("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", smallKey(1), Network::segwit);
    // The list is written in the order given, without sorting. The SegWit line carries the same
    // WIF text as the Bitcoin one, since both come from key 1.
    const TsvExport::Text text = JsonLinesExport::build({kTron1, kEth1, segwit1, kBtc1});
    EXPECT_EQ(std::string(text.begin(), text.end()),
              R"({"network":"tron","address":"TMVQGm1qAQYVdetCeGRRkTWYYrLXuHK2HC","key":")"
              "0000000000000000000000000000000000000000000000000000000000000001\"}\n"
              R"({"network":"eth","address":"0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf","key":")"
              "0000000000000000000000000000000000000000000000000000000000000001\"}\n"
              R"({"network":"segwit","address":"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4","key":")"
              "KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWn\"}\n"
              R"({"network":"btc","address":"1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH","key":")"
              "KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWn\"}\n");
    EXPECT_TRUE(JsonLinesExport::build({}).empty());
}

// The match includes the dot and is case sensitive: a.TSV becomes a.TSV.tsv, and tsv becomes
// tsv.tsv. An empty path is not refused; it gives .tsv.
TEST(TsvExportTest, AppendsTheExtensionUnlessThePathEndsWithExactlyIt) {
    const struct {
        QString path, suffix, expected;
    } cases[] = {
        {"a", "tsv", "a.tsv"},
        {"a.tsv", "tsv", "a.tsv"},
        {"a.TSV", "tsv", "a.TSV.tsv"},
        {"a.Tsv", "tsv", "a.Tsv.tsv"},
        {".tsv", "tsv", ".tsv"},
        {"tsv", "tsv", "tsv.tsv"},
        {"", "tsv", ".tsv"},
        {"/home/u/keys.tsv.txt", "tsv", "/home/u/keys.tsv.txt.tsv"},
        {"/home/u/orlim_export.tsv", "tsv", "/home/u/orlim_export.tsv"},
        {"a", "jsonl", "a.jsonl"},
        {"a.jsonl", "jsonl", "a.jsonl"},
        {"a.json", "jsonl", "a.json.jsonl"},
        {"a.tsv", "jsonl", "a.tsv.jsonl"},
        {"ajsonl", "jsonl", "ajsonl.jsonl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TsvExport::withExtension(c.path, c.suffix).toStdString(), c.expected.toStdString())
            << c.path.toStdString() << " " << c.suffix.toStdString();
}

/** Permission bits of `path`, or -1 when it cannot be read. */
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    return static_cast<int>(st.st_mode & 07777);
}

// A file that cannot be opened reads as empty. The callers compare with texts that are not empty,
// so a missing file still fails them.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The mode is set by chmod afterwards because the umask cuts the mode at creation. The return type
// is void since gtest's ASSERT macros return from the function they stand in; a failure ends this
// helper, not the calling test.
void writeFile(const QString& path, const QByteArray& content, int mode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(content), content.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
}

const QByteArray kText = "Network\tAddress\tPrivateKey\nTron (TRX)\tT1\tk1\n";

// gtest makes a new fixture object for each test, so each gets its own folder, which QTemporaryDir
// deletes at the end. dir_ has to stay declared before target_, whose initializer uses it.
class TsvExportWriteTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString target_ = dir_.filePath(QStringLiteral("out.tsv"));
    /** What the folder holds: no temporary file may be left behind. */
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST_F(TsvExportWriteTest, NewFileIsReadableAndWritableByItsOwnerOnly) {
    ASSERT_TRUE(dir_.isValid());
    EXPECT_EQ(TsvExport::write(target_, kText).error.toStdString(), "");
    EXPECT_EQ(contentOf(target_), kText);
    // Under the common umask 022 a file created with the usual 0666 would end as 0644, so write
    // has to ask for narrower rights itself.
    EXPECT_EQ(modeOf(target_), 0600);
    EXPECT_EQ(entries(), QStringList{"out.tsv"});
}

TEST_F(TsvExportWriteTest, ReplacingAFileTakesItsWholeContentAndNarrowsItsMode) {
    ASSERT_TRUE(dir_.isValid());
    // The old content is far longer than the 44 bytes of kText, so overwriting it in place without
    // truncation would leave a tail of x.
    writeFile(target_, QByteArray(4096, 'x'), 0644);
    EXPECT_EQ(TsvExport::write(target_, kText).error.toStdString(), "");
    EXPECT_EQ(contentOf(target_), kText);
    EXPECT_EQ(modeOf(target_), 0600);
    EXPECT_EQ(entries(), QStringList{"out.tsv"});
}

TEST_F(TsvExportWriteTest, UnwritablePathsGiveAReason) {
    ASSERT_TRUE(dir_.isValid());
    // The tests run as root, so permissions cannot make a write fail: use paths that no one can
    // write to.
    const QString plainFile = dir_.filePath(QStringLiteral("plain"));
    writeFile(plainFile, "plain\n", 0644);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    const QStringList paths = {
        plainFile + QStringLiteral("/out.tsv"),                   // a folder that is a file
        dir_.filePath(QStringLiteral("missing/out.tsv")),          // a folder that does not exist
        dir_.filePath(QStringLiteral("folder")),                   // the target is a folder
    };
    for (const QString& path : paths)
        EXPECT_NE(TsvExport::write(path, kText).error.toStdString(), "") << path.toStdString();
    EXPECT_EQ(contentOf(plainFile), "plain\n");
    // entryList sorts by name. The list would also show the folder named missing if the write had
    // created it.
    EXPECT_EQ(entries(), (QStringList{"folder", "plain"}));
    EXPECT_TRUE(QDir(dir_.filePath(QStringLiteral("folder"))).isEmpty());
}

/** Limits the size of files this process writes, as a full disk would, until destroyed. */
class FileSizeLimit {
public:
    // Only the soft limit is lowered, so the destructor can raise it again without privileges. The
    // signal is ignored before the limit drops, since by default SIGXFSZ ends the process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // fail the write with EFBIG instead
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit goes back up first, so no write can meet the low limit with the old signal action
    // in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    // Stays false when setrlimit refuses. A test has to check it, or its write would run without
    // the limit.
    bool ok_ = false;
};

TEST_F(TsvExportWriteTest, AWriteThatFailsHalfwayLeavesTheOldFileUntouched) {
    ASSERT_TRUE(dir_.isValid());
    const QByteArray old = "Network\tAddress\tPrivateKey\nBitcoin (BTC)\t1old\tKold\n";
    writeFile(target_, old, 0644);
    const QByteArray big(256 * 1024, 'k');
    QString reason;
    {
        // The limit holds for the whole process, including gtest's output if that goes to a file,
        // so the block lifts it before the expectations below.
        const FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        reason = TsvExport::write(target_, big).error;
    }
    // The system's own words, not a generic text.
    EXPECT_EQ(reason.toStdString(), std::strerror(EFBIG));
    EXPECT_EQ(contentOf(target_), old);
    // A finished export would have left 0600, so 0644 shows that the old file itself is still
    // there.
    EXPECT_EQ(modeOf(target_), 0644);
    EXPECT_EQ(entries(), QStringList{"out.tsv"});
}

// Whoever may write to the export's folder can plant a link at the name the export will use;
// the keys must not follow it, whether it leads to a file or to where none is yet. Every file an
// export writes is refused alike, and the refusal names it.
TEST_F(TsvExportWriteTest, NoFileIsWrittenThroughASymbolicLink) {
    ASSERT_TRUE(dir_.isValid());
    const QString folder = dir_.filePath(QStringLiteral("keystores"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The keystore's file name is made from this time and the address. A fixed time lets the test
    // work out the name that write will use and plant a link there beforehand.
    const auto created = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    const std::vector<EncryptedExport::Item> items = {
        {Network::eth, std::string(kEth1.address().view()), "{\"version\":3}", {}, false},
        {Network::btc, std::string(kBtc1.address().view()), "6PYtest", {}, false},
    };
    const QString keystore =
        QDir(folder).filePath(QString::fromStdString(crypto::keystoreFileName(created, kEth1.address().view())));
    const QString bip38 = QDir(folder).filePath(QStringLiteral("orlim_bip38.tsv"));
    struct Case {
        const char* what;
        QString link;
        std::function<TsvExport::WriteResult()> write;
    };
    const Case cases[] = {
        {"plain export", target_, [&] { return TsvExport::write(target_, kText); }},
        {"BIP38 file", target_,
         [&] { return EncryptedExport::write(target_, EncryptedExport::Target::file, items, created); }},
        {"keystore file in a folder", keystore,
         [&] { return EncryptedExport::write(folder, EncryptedExport::Target::folder, items, created); }},
        // Written after the keystore file, which goes again.
        {"BIP38 file in a folder", bip38,
         [&] { return EncryptedExport::write(folder, EncryptedExport::Target::folder, items, created); }},
    };
    const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere"));
    for (const Case& c : cases) {
        for (const bool dangling : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (dangling ? ", dangling link" : ", live link"));
            // A live round leaves this file behind, and the next dangling round needs it gone.
            QFile::remove(elsewhere);
            if (!dangling) writeFile(elsewhere, "someone else's\n", 0644);
            ASSERT_TRUE(QFile::link(elsewhere, c.link));
            const TsvExport::WriteResult r = c.write();
            // A refusal is reported through link while error stays empty, so a caller has to ask
            // ok() and not look at error alone.
            EXPECT_EQ(r.link.toStdString(), c.link.toStdString());
            EXPECT_EQ(r.error.toStdString(), "");
            EXPECT_FALSE(r.ok());
            // The link itself must survive too; a rename onto its name would have replaced it with
            // a regular file.
            EXPECT_EQ(QFileInfo(c.link).symLinkTarget(), elsewhere);
            if (dangling) EXPECT_FALSE(QFileInfo::exists(elsewhere));
            else EXPECT_EQ(contentOf(elsewhere), "someone else's\n");
            // QDir::System is needed for a dangling link to be listed. The count is 1 when the
            // planted link lies in this folder and 0 when it is at target_; a keystore file left
            // over in the last case would make it 2.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), c.link.startsWith(folder) ? 1 : 0);
            ASSERT_TRUE(QFile::remove(c.link));
        }
    }
    // Without a link in the way the same writes go through.
    EXPECT_TRUE(EncryptedExport::write(folder, EncryptedExport::Target::folder, items, created).ok());
    EXPECT_EQ(contentOf(bip38), "Network\tAddress\tEncryptedKey\nBitcoin (BTC)\t" + QByteArray(kBtc1.address().view().data(), static_cast<qsizetype>(kBtc1.address().view().size())) + "\t6PYtest\n");
    EXPECT_EQ(contentOf(keystore), "{\"version\":3}");
}

}  // namespace
}  // namespace orlim

int main(int argc, char** argv) {
    // Has to come before QGuiApplication, which picks its platform plugin when constructed. The
    // offscreen plugin needs no display; a value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
