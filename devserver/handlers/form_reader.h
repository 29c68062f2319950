// Reading the fields of a request form the way the service does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "devserver/field_codec.h"
#include "devserver/form.h"

namespace devserver {

// Plain fields and fields scrambled with the field key.
class FormReader {
public:
    FormReader(FormFields form, const FieldCodec& codec)
        : m_form(std::move(form)), m_codec(codec) {}

    bool Has(const std::string& key) const { return m_form.Has(key); }
    std::string Plain(const std::string& key) const { return m_form.Get(key); }
    // The unscrambled text; nullopt when the field is missing or not scrambled hex.
    std::optional<std::string> Scrambled(const std::string& key) const;
    // True when every key is present and unscrambles; fills `out` in key order.
    bool AllScrambled(const std::vector<std::string>& keys, std::vector<std::string>* out) const;

    const FormFields& form() const { return m_form; }

private:
    FormFields m_form;
    const FieldCodec& m_codec;
};

}  // namespace devserver
