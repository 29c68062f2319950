/*
 * Unscrambles form fields with the shared FieldCodec. Scrambled decodes a key's first value, and
 * AllScrambled applies it key by key.
 */
#include "devserver/handlers/form_reader.h"

namespace devserver {

std::optional<std::string> FormReader::Scrambled(const std::string& key) const {
    if (!m_form.Has(key))
        return std::nullopt;
    return m_codec.Decode(m_form.Get(key));
}

bool FormReader::AllScrambled(const std::vector<std::string>& keys,
                              std::vector<std::string>* out) const {
    // out is cleared first. On failure it keeps only the values decoded before the failing key.
    out->clear();
    for (const std::string& key : keys) {
        const auto value = Scrambled(key);
        if (!value)
            return false;
        out->push_back(*value);
    }
    return true;
}

}  // namespace devserver
