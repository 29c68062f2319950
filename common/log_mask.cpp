/*
 * Masks secrets in log text in two passes. MaskFields first replaces the values of named form and
 * JSON fields by looking at the names around each equals sign and quote. Then every registered
 * secret is replaced wherever it occurs. Registered secrets live in a deque behind a mutex and are
 * copied and sorted longest first on each call, so any thread can register while others mask. The
 * templates serve wide and narrow text alike, and the narrow MaskSecrets searches for each secret
 * in both ANSI code-page and UTF-8 form.
 */
#include "common/log_mask.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/text.h"

namespace {

constexpr size_t kMaxSecrets = 64;
constexpr size_t kMinFreeSecretLength = 4;

enum class SecretName { kNo, kAnyValue, kFormOrStringValue };

// Registered values, kept for the whole process: a thread left to finish on its own may still
// log while the process ends.
struct SecretStore {
    std::mutex mutex;
    std::deque<std::wstring> values;  // oldest first
};

SecretStore& Store() {
    static auto* store = new SecretStore;
    return *store;
}

template <typename C>
bool IsNameChar(C c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

template <typename C>
bool IsBlank(C c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <typename C>
SecretName Classify(std::basic_string_view<C> name) {
    std::string lower;
    lower.reserve(name.size());
    for (const C c : name)
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (lower.find("password") != std::string::npos || lower.find("passwd") != std::string::npos ||
        lower.find("token") != std::string::npos || lower == "pass" || lower == "pwd" ||
        lower == "sn_pass" || lower == "param") {
        return SecretName::kAnyValue;
    }
    if (lower == "code")
        return SecretName::kFormOrStringValue;
    return SecretName::kNo;
}

template <typename C>
bool EndsFormValue(C c) {
    return c == '&' || c == '"' || c == '\'' || IsBlank(c);
}

template <typename C>
bool EndsJsonValue(C c) {
    return c == ',' || c == '}' || c == ']' || IsBlank(c);
}

template <typename C>
void AppendMask(std::basic_string<C>* out) {
    out->append(3, static_cast<C>('*'));
}

// Masks named fields: form pairs and JSON members.
template <typename C>
std::basic_string<C> MaskFields(std::basic_string_view<C> text) {
    std::basic_string<C> out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const C c = text[i];
        if (c == '=') {
            // The name is the run of letters, digits and underscores just before the equals sign.
            // It has already been copied to out, so only the value is replaced. Example:
            // user=a&pwd=secret&x=1 becomes user=a&pwd=***&x=1.
            size_t start = i;
            while (start > 0 && IsNameChar(text[start - 1]))
                --start;
            out.push_back(c);
            ++i;
            if (start < i - 1 && Classify(text.substr(start, i - 1 - start)) != SecretName::kNo) {
                size_t end = i;
                while (end < n && !EndsFormValue(text[end]))
                    ++end;
                if (end > i)
                    AppendMask(&out);
                i = end;
            }
            continue;
        }
        if (c == '"') {
            size_t nameEnd = i + 1;
            while (nameEnd < n && IsNameChar(text[nameEnd]))
                ++nameEnd;
            // A JSON member needs a quoted name of name characters, optional blanks and a colon.
            // Anything else falls through with only the quote copied, so scanning resumes inside
            // the string.
            if (nameEnd > i + 1 && nameEnd < n && text[nameEnd] == '"') {
                size_t k = nameEnd + 1;
                while (k < n && IsBlank(text[k]))
                    ++k;
                const SecretName kind = Classify(text.substr(i + 1, nameEnd - i - 1));
                if (k < n && text[k] == ':' && kind != SecretName::kNo) {
                    ++k;
                    while (k < n && IsBlank(text[k]))
                        ++k;
                    if (k < n && text[k] == '"') {
                        size_t end = k + 1;
                        while (end < n && text[end] != '"')
                            end += text[end] == '\\' ? 2 : 1;
                        out.append(text.substr(i, k + 1 - i));
                        if (end > k + 1)
                            AppendMask(&out);
                        if (end < n)
                            out.push_back('"');
                        i = std::min(end + 1, n);
                        continue;
                    }
                    // Only kAnyValue names mask a bare value, up to a comma, bracket, brace or
                    // blank. "token": 12345 becomes "token": ***, while "code": 0 is kept.
                    if (kind == SecretName::kAnyValue) {
                        size_t end = k;
                        while (end < n && !EndsJsonValue(text[end]))
                            ++end;
                        out.append(text.substr(i, k - i));
                        if (end > k)
                            AppendMask(&out);
                        i = end;
                        continue;
                    }
                }
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

template <typename C>
void ReplaceAll(std::basic_string<C>* text, const std::basic_string<C>& value) {
    if (value.size() < kMinFreeSecretLength)
        return;
    const std::basic_string<C> mask(3, static_cast<C>('*'));
    size_t pos = 0;
    while ((pos = text->find(value, pos)) != std::basic_string<C>::npos) {
        text->replace(pos, value.size(), mask);
        // Scanning resumes after the inserted mask, so the mask itself is never searched again.
        pos += mask.size();
    }
}

// The registered values, longest first so that a value inside another goes with it.
std::vector<std::wstring> SecretsLongestFirst() {
    SecretStore& store = Store();
    std::vector<std::wstring> values;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        values.assign(store.values.begin(), store.values.end());
    }
    // The sort runs on the copy, outside the lock, and being stable it keeps registration order
    // among values of one length. With abcd and abcdef registered, abcdef becomes *** rather than
    // ***ef.
    std::stable_sort(
        values.begin(), values.end(),
        [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
    return values;
}

}  // namespace

std::wstring MaskSecrets(std::wstring_view text) {
    std::wstring out = MaskFields(text);
    for (const std::wstring& value : SecretsLongestFirst())
        ReplaceAll(&out, value);
    return out;
}

std::string MaskSecrets(std::string_view text) {
    std::string out = MaskFields(text);
    for (const std::wstring& value : SecretsLongestFirst()) {
        ReplaceAll(&out, plat::ToCodePage(plat::AnsiCp(), value));
        ReplaceAll(&out, plat::WideToUtf8(value));
    }
    return out;
}

void AddLogSecret(std::wstring_view value) {
    if (value.empty())
        return;
    SecretStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    // A value registered again moves to the newest end, so it is the last to be dropped once more
    // than 64 are held.
    const auto it = std::find(store.values.begin(), store.values.end(), value);
    if (it != store.values.end())
        store.values.erase(it);
    store.values.emplace_back(value);
    while (store.values.size() > kMaxSecrets)
        store.values.pop_front();
}

void AddLogSecret(std::string_view bytes) {
    AddLogSecret(plat::FromCodePage(plat::AnsiCp(), bytes));
}
