// Scrambled form fields and reply values, with the field key of the deployment's settings.
#pragma once

#include <optional>
#include <string>

namespace devserver {

class FieldCodec {
public:
    explicit FieldCodec(std::string fieldKey) : m_key(std::move(fieldKey)) {}

    // Scrambles UTF-8 text the way the client does: the text in the client's code page,
    // then XorHexEncode.
    std::string Encode(const std::string& utf8) const;
    // The text back as UTF-8; nullopt when the value is not scrambled hex.
    std::optional<std::string> Decode(const std::string& hex) const;
    // The raw bytes back (the client's code page); "" for a malformed value.
    std::string DecodeBytes(const std::string& hex) const;

    const std::string& key() const { return m_key; }

private:
    std::string m_key;
};

}  // namespace devserver
