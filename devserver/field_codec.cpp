/*
 * Converts between UTF-8 text and the hex-scrambled code-page bytes exchanged with the client,
 * keyed by m_key.
 */
#include "devserver/field_codec.h"

#include "common/scrambler.h"
#include "platform/text.h"

namespace devserver {

std::string FieldCodec::Encode(const std::string& utf8) const {
    const std::string bytes = plat::ToCodePage(plat::kCpOemCp, plat::Utf8ToWide(utf8));
    return XorHexEncode(m_key, bytes);
}

std::optional<std::string> FieldCodec::Decode(const std::string& hex) const {
    // An empty value decodes to empty text, while any other value whose decode comes back empty
    // counts as malformed and gives nullopt.
    if (hex.empty())
        return std::string();
    const std::string bytes = XorHexDecode(m_key, hex);
    if (bytes.empty())
        return std::nullopt;
    return plat::WideToUtf8(plat::FromCodePage(plat::kCpAcp, bytes));
}

std::string FieldCodec::DecodeBytes(const std::string& hex) const {
    return XorHexDecode(m_key, hex);
}

}  // namespace devserver
