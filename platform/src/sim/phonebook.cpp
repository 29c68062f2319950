/*
 * Pulls one entry out of an INI-style RAS phonebook file and formats GUIDs in registry form.
 * ReadPhonebookEntry reads the whole file and walks it line by line. It keeps the phone number,
 * VPN strategy and GUID of the first section whose name matches the entry regardless of case, and
 * passes the GUID through GuidRegistryForm. RandomGuid feeds random bytes through the same
 * formatter.
 */
#include "platform/src/sim/phonebook.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/errors.h"
#include "platform/src/sim/sim_util.h"

namespace plat {
namespace simras {
namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    // Strips spaces, tabs, CR and LF at both ends: "  VPN 1\r" gives "VPN 1", and an all-blank
    // line gives an empty string.
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char UpperHex(char c) {
    return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

DWORD ReadPhonebookEntry(const std::wstring& path, const std::wstring& entry, PhonebookEntry* out) {
    std::ifstream in(simutil::NativePath(path), std::ios::binary);
    if (!in)
        return kRasCannotOpenPhonebook;
    std::stringstream content;
    content << in.rdbuf();

    const std::string wanted = simutil::LowerA(simutil::ToUtf8(entry));
    bool inSection = false;
    bool found = false;
    bool havePhone = false;
    bool haveStrategy = false;
    bool haveGuid = false;
    PhonebookEntry result;
    std::string line;
    std::istringstream lines(content.str());
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (found && inSection)
                break;  // the first section of that name counts
            const size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name, so "[Work" names the
            // section "Work".
            const std::string name =
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            inSection = simutil::LowerA(name) == wanted;
            found = found || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = simutil::LowerA(Trim(line.substr(0, eq)));
        const std::string value = Trim(line.substr(eq + 1));
        // Only the first value of each key in the section counts; repeats are ignored.
        if (key == "phonenumber" && !havePhone) {
            result.phoneNumber = simutil::FromUtf8(value);
            havePhone = true;
        } else if (key == "vpnstrategy" && !haveStrategy) {
            // A value that is not a number gives strategy 0.
            result.vpnStrategy = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
            haveStrategy = true;
        } else if (key == "guid" && !haveGuid) {
            // A malformed GUID is stored as an empty string, as if the entry had none.
            result.guid = GuidRegistryForm(value);
            haveGuid = true;
        }
    }
    // A matching section with none of the keys still succeeds with empty or zero fields; out is
    // written only on success.
    if (!found)
        return kRasCannotFindPhonebookEntry;
    *out = result;
    return 0;
}

std::string GuidRegistryForm(const std::string& hex) {
    if (hex.size() != 32)
        return {};
    for (const char c : hex) {
        if (!IsHex(c))
            return {};
    }
    auto byteAt = [&](int i) {
        return std::string{UpperHex(hex[2 * i]), UpperHex(hex[2 * i + 1])};
    };
    std::string out = "{";
    // Bytes 0-3, 4-5 and 6-7 hold the GUID's first three fields in little-endian order and are
    // reversed; bytes 8-15 keep their order.
    for (int i : {3, 2, 1, 0})
        out += byteAt(i);
    out += "-";
    for (int i : {5, 4})
        out += byteAt(i);
    out += "-";
    for (int i : {7, 6})
        out += byteAt(i);
    out += "-";
    for (int i : {8, 9})
        out += byteAt(i);
    out += "-";
    for (int i = 10; i < 16; ++i)
        out += byteAt(i);
    out += "}";
    return out;
}

std::string RandomGuid() {
    std::random_device device;
    unsigned char bytes[16];
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(device() & 0xFF);
    // Byte 7 leads the third group once reversed, so that group starts with 4.
    bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);  // version 4
    // The top bits of byte 8 become 10, so the fourth group starts with 8, 9, A or B.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    return GuidRegistryForm(simutil::HexUpper(bytes, sizeof(bytes)));
}

}  // namespace simras
}  // namespace plat
