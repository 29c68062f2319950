// Form bodies (application/x-www-form-urlencoded) as a real form parser reads them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver {

// The fields of a body in their order; keys and values percent-decoded.
class FormFields {
public:
    FormFields() = default;
    explicit FormFields(std::vector<std::pair<std::string, std::string>> fields)
        : m_fields(std::move(fields)) {}

    bool Has(const std::string& key) const;
    // The first value of a key ("" when absent).
    std::string Get(const std::string& key) const;
    const std::vector<std::pair<std::string, std::string>>& All() const { return m_fields; }
    std::vector<std::string> Keys() const;

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

// Percent-decoding with '+' as a blank; a '%' not followed by two hex digits stays as it is.
std::string PercentDecode(std::string_view text);

// Splits at '&' and at the first '=' of each pair.
FormFields ParseForm(std::string_view body);

// Reads a body whose keys come in a known order: each value runs from "key=" to the
// "&nextkey=" of the following key, so a value may itself hold '&' or '='. Values are
// percent-decoded. Keys that are not found are absent.
FormFields ParseFormByKeys(std::string_view body, const std::vector<std::string>& keys);

}  // namespace devserver
