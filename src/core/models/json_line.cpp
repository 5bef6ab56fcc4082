// SPDX-License-Identifier: MIT
#include "core/models/json_line.h"

#include <algorithm>
#include <stdexcept>

namespace orlim {
namespace {

/** Printable ASCII without the two characters a JSON string escapes. */
bool plainString(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
}

/** One object on one line: what a keystore text is when it came from our own writer. */
bool oneLineObject(std::string_view text) {
    return text.size() >= 2 && text.front() == '{' && text.back() == '}' &&
           std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string_view memberOpening(KeyMember member) {
    switch (member) {
    case KeyMember::key: return R"(","key":")";
    case KeyMember::bip38: return R"(","encryptedKey":")";
    case KeyMember::keystore: return R"(","encryptedKey":)";
    case KeyMember::partialKey: return R"(","partialKey":")";
    }
    throw std::invalid_argument("jsonLine: no such key member");
}

}  // namespace

JsonLineParts jsonLine(Network network, std::string_view address, KeyMember member, std::string_view keyText) {
    const std::string_view code = networkInfo(network).code;
    const bool asObject = member == KeyMember::keystore;
    if (!plainString(address) || (asObject ? !oneLineObject(keyText) : !plainString(keyText)))
        throw std::invalid_argument("jsonLine: a value that would need escaping");
    return {R"({"network":")", code, R"(","address":")", address, memberOpening(member), keyText,
            asObject ? std::string_view() : std::string_view("\""), "}", "\n"};
}

}  // namespace orlim
