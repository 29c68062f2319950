/*
 * Parses application/x-www-form-urlencoded bodies into FormFields, an ordered list of key/value
 * pairs that may repeat a key and is searched front to back. ParseForm splits a body at every '&'
 * and at the first '=' of each pair. ParseFormByKeys instead relies on a known key order, so its
 * values may contain '&' and '='. Both run keys or values through PercentDecode.
 */
#include "devserver/form.h"

#include <algorithm>

#include "common/hex_digit.h"

namespace devserver {

bool FormFields::Has(const std::string& key) const {
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [&](const auto& f) { return f.first == key; });
}

// A linear scan that returns the value of the earliest pair with this key, so a repeated key
// yields its first value.
std::string FormFields::Get(const std::string& key) const {
    for (const auto& [k, v] : m_fields) {
        if (k == key)
            return v;
    }
    return "";
}

std::vector<std::string> FormFields::Keys() const {
    std::vector<std::string> keys;
    for (const auto& f : m_fields)
        keys.push_back(f.first);
    return keys;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

FormFields ParseForm(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // The loop uses <= so the last pair, after the final '&' or in a body with no '&', is still
    // read. An empty body gives no fields.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        // Empty pairs, such as those from "&&" or a trailing '&', are skipped rather than stored
        // as empty keys.
        if (!pair.empty()) {
            // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c". A pair with no
            // '=' gets an empty value.
            const size_t eq = pair.find('=');
            if (eq == std::string_view::npos)
                fields.emplace_back(PercentDecode(pair), "");
            else
                fields.emplace_back(PercentDecode(pair.substr(0, eq)),
                                    PercentDecode(pair.substr(eq + 1)));
        }
        start = end + 1;
    }
    return FormFields(std::move(fields));
}

FormFields ParseFormByKeys(std::string_view body, const std::vector<std::string>& keys) {
    std::vector<std::pair<std::string, std::string>> fields;
    size_t pos = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
        const std::string head = (k == 0 ? "" : "&") + keys[k] + "=";
        size_t at = body.find(head, pos);
        // The first key counts only when it opens the body. Later keys are searched from where the
        // previous value ended. A missing key is skipped without moving pos.
        if (k == 0 && at != 0)
            at = std::string_view::npos;
        if (at == std::string_view::npos)
            continue;
        const size_t valueStart = at + head.size();
        size_t valueEnd = body.size();
        // The value ends at the first later key, in list order, whose "&key=" is found, so keys
        // {a,b} on "a=x&y&b=2" give a="x&y" and b="2".
        for (size_t n = k + 1; n < keys.size(); ++n) {
            const size_t next = body.find("&" + keys[n] + "=", valueStart);
            if (next != std::string_view::npos) {
                valueEnd = next;
                break;
            }
        }
        fields.emplace_back(keys[k], PercentDecode(body.substr(valueStart, valueEnd - valueStart)));
        pos = valueEnd;
    }
    return FormFields(std::move(fields));
}

}  // namespace devserver
