// SPDX-License-Identifier: MIT
#include "core/crypto/split_key_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/crypto/encoding.h"
#include "core/crypto/split_key.h"
#include "core/text/trim.h"

namespace orlim::crypto {

namespace {

/** Writes all of `data` to `fd`, going on after signals and short writes. */
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 counts as failure too, so the loop cannot spin without progress; errno is
        // left for the caller to read.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

/** The folder that holds `path`, for making its new entry durable. */
std::string folderOf(const std::string& path) {
    // "keys/d.txt" gives "keys", "/d.txt" gives "/", and a bare "d.txt" gives ".", the working
    // directory.
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

KeyFileMade makeSplitKeyFile(const std::string& path) {
    KeyFileMade made;
    // O_EXCL: a key file may already guard funds, so it is never replaced. O_NOFOLLOW: a link
    // planted at that name cannot send the key elsewhere (O_EXCL alone refuses it too, as an
    // existing name).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        made.error = errno;
        made.status = errno == EEXIST ? KeyFileMade::Status::exists : KeyFileMade::Status::cannotCreate;
        return made;
    }
    PrivateKey d;
    drawPrivateKey(d);
    // 64 digits and the line end, with no terminating zero, so the text is always passed on with
    // its size.
    Secret<std::array<char, 65>> text;
    hexEncode(d, text.data());
    text[64] = '\n';
    // fchmod: a umask must not leave the file less private than asked, nor more.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, {text.data(), text.size()}) && ::fsync(fd) == 0;
    // Saved before close, which may set errno itself.
    const int writeError = errno;
    // close comes first in the condition so that the descriptor is released on both paths; its own
    // failure also counts as a failed write.
    if (::close(fd) != 0 || !written) {
        made.error = written ? errno : writeError;
        ::unlink(path.c_str());
        made.status = KeyFileMade::Status::cannotWrite;
        return made;
    }
    if (const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    // P is handed out only once d is stored, so nobody can search against a point whose secret was
    // lost.
    made.publicKey = publicKey(d);
    made.status = KeyFileMade::Status::made;
    return made;
}

// `out` stays untouched when the length or a digit is wrong, but already holds the bytes when only
// the range check fails.
bool parseKeyHex(std::string_view text, PrivateKey& out) {
    if (text.size() != 64) return false;
    const auto bytes = hexDecode(text);
    if (!bytes) return false;
    std::memcpy(out.data(), bytes->data(), out.size());
    return isValidPrivateKey(out);
}

KeyFileRead readSplitKeyFile(const std::string& path, PrivateKey& d) {
    KeyFileRead read;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        read.error = errno;
        return read;
    }
    // Room for the 64 digits and some white space. A file that fills all 256 bytes is refused
    // below as notAKey, since more might follow.
    Secret<std::array<char, 256>> buf;
    std::size_t n = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buf.data() + n, buf.size() - n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        n += static_cast<std::size_t>(got);
        if (n == buf.size()) break;
    }
    // Taken from the open descriptor, so the mode belongs to the very file that was read. It is
    // only reported: 0640 sets openToOthers, yet the key is still read.
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        read.mode = static_cast<unsigned>(st.st_mode & 07777);
        read.openToOthers = (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
    }
    ::close(fd);
    read.status = n < buf.size() && parseKeyHex(text::trimmed({buf.data(), n}), d) ? KeyFileRead::Status::read
                                                                                 : KeyFileRead::Status::notAKey;
    return read;
}

CombinedLine combineSplitKeyLine(Network network, const PrivateKey& d, std::string_view input,
                                 std::string_view address) {
    CombinedLine out;
    std::vector<std::string_view> fields;
    // Two tabs make three fields. Even an empty input yields one empty field, so fields.back()
    // below is always valid.
    for (std::size_t start = 0;;) {
        const auto tab = input.find('\t', start);
        fields.push_back(text::trimmed(input.substr(start, tab - start)));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    std::string_view lineAddress;
    if (fields.size() == 3) {
        if (fields[0] != displayName(network)) {
            out.status = CombinedLine::Status::otherNetwork;
            out.lineNetwork = fields[0];
            return out;
        }
        lineAddress = fields[1];
    } else if (fields.size() == 2) {
        lineAddress = fields[0];
    } else if (fields.size() != 1) {
        out.status = CombinedLine::Status::notALine;
        return out;
    }
    PrivateKey s;
    if (!parseKeyHex(fields.back(), s)) {
        out.status = CombinedLine::Status::noPartialKey;
        return out;
    }
    PrivateKey whole;
    // s has already passed the range check, so with a valid d the only failure left is a sum of 0
    // mod n.
    if (!combineKeys(d, s, whole)) {
        out.status = CombinedLine::Status::negation;
        return out;
    }
    GeneratorResult r = derive(network, whole);
    out.address = r.address().view();
    // An empty address means none was given. The caller's address is compared first, so it is the
    // one reported when both differ.
    for (const std::string_view expected : {address, lineAddress}) {
        if (!expected.empty() && expected != r.address()) {
            out.status = CombinedLine::Status::otherAddress;
            out.expected = expected;
            return out;
        }
    }
    // A bare partial key without an address still combines, but leaves this false: nothing
    // confirmed that d and s belong together.
    out.checked = !address.empty() || !lineAddress.empty();
    out.result = r;
    out.status = CombinedLine::Status::combined;
    return out;
}

}  // namespace orlim::crypto
