#include "text_icu.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/src/posix/icu_library.h"
#include "platform/text.h"

namespace plat::icuconv {
namespace {

struct CloseConverter {
    void operator()(UConverter* converter) const { icu::Icu()->close(converter); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

std::string IcuName(UINT cp) {
    if (cp == 936)
        return "windows-936-2000";
    return "windows-" + std::to_string(cp);
}

// The converter of a code page for this thread (ICU converters are not shared between
// threads); null when ICU has none.
UConverter* ConverterFor(const icu::IcuApi& icu, UINT cp) {
    thread_local std::unordered_map<UINT, Converter> converters;
    auto found = converters.find(cp);
    if (found == converters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        Converter converter(icu.open(IcuName(cp).c_str(), &status));
        if (U_FAILURE(status))
            converter.reset();
        else
            icu.setFallback(converter.get(), true);  // the best-fit mappings
        found = converters.emplace(cp, std::move(converter)).first;
    }
    if (found->second)
        icu.reset(found->second.get());
    return found->second.get();
}

bool IsConversionFault(UConverterCallbackReason reason) {
    return reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR;
}

// The default character for a character nothing maps: one '?' per UTF-16 unit, as Windows
// narrows each half of a surrogate pair on its own.
void DefaultCharacter(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                      UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* status) {
    if (!IsConversionFault(reason))
        return;
    *status = U_ZERO_ERROR;
    icu::Icu()->cbFromUWriteBytes(args, "??", codePoint > 0xFFFF ? 2 : 1, 0, status);
}

// ICU's table for code page 936 carries five fall-backs into control bytes (the half-width
// arrows and white circle U+FFE9-U+FFEC, U+FFEE to 1B 18 1A 19 09) that Windows lacks: there
// a control byte only ever stands for the same control character.
bool ControlBytesOnlyForControls(UINT cp) {
    return cp == 936;
}

void ReplaceControlFallbacks(const std::u16string& units, const std::vector<int32_t>& offsets,
                             std::string* out) {
    for (size_t i = 0; i < out->size(); ++i) {
        const auto byte = static_cast<unsigned char>((*out)[i]);
        if (byte >= 0x20 && byte != 0x7F)
            continue;
        const int32_t from = offsets[i];
        if (from >= 0 && static_cast<size_t>(from) < units.size() && units[from] != byte)
            (*out)[i] = '?';
    }
}

// The whole input in one pass; false at the first invalid or unassigned sequence.
bool WidenValid(const icu::IcuApi& icu, UConverter* converter, std::string_view bytes,
                std::u16string* units) {
    units->assign(bytes.size() * 2 + 2, u'\0');
    UChar* begin = reinterpret_cast<UChar*>(units->data());
    UChar* target = begin;
    const char* source = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    icu.toUnicode(converter, &target, begin + units->size(), &source, source + bytes.size(),
                  nullptr, true, &status);
    if (U_FAILURE(status))
        return false;
    units->resize(static_cast<size_t>(target - begin));
    return true;
}

// Windows' rule for input with faults: a lead byte and the byte after it (any but NUL) are
// one character, and a pair the table lacks gives one '?'; a lead byte at the end or before
// a NUL, and a single byte the table lacks, give one '?' each.
void WidenByCharacters(const icu::IcuApi& icu, UConverter* converter, std::string_view bytes,
                       std::u16string* units) {
    UBool leads[256] = {};
    UErrorCode status = U_ZERO_ERROR;
    if (icu.getType(converter) == UCNV_MBCS || icu.getType(converter) == UCNV_DBCS)
        icu.getStarters(converter, leads, &status);
    if (U_FAILURE(status))
        std::fill(std::begin(leads), std::end(leads), false);
    units->clear();
    const char* const end = bytes.data() + bytes.size();
    for (const char* at = bytes.data(); at < end;) {
        const bool pair = leads[static_cast<unsigned char>(*at)] && end - at > 1 && at[1] != '\0';
        const char* const next = at + (pair ? 2 : 1);
        const char* source = at;
        status = U_ZERO_ERROR;
        icu.reset(converter);
        const UChar32 c = icu.getNextUChar(converter, &source, next, &status);
        if (U_FAILURE(status) || source != next || c < 0) {
            units->push_back(u'?');
        } else if (c > 0xFFFF) {
            units->push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
            units->push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        } else {
            units->push_back(static_cast<char16_t>(c));
        }
        at = next;
    }
}

}  // namespace

bool Narrow(UINT cp, std::wstring_view text, std::string* out) {
    const icu::IcuApi* icu = icu::Icu();
    UConverter* converter = icu ? ConverterFor(*icu, cp) : nullptr;
    if (!converter)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu->setFromUCallBack(converter, DefaultCharacter, nullptr, nullptr, nullptr, &status);
    const std::u16string units = ToUtf16(text);
    out->assign(units.size() * 4 + 4, '\0');
    std::vector<int32_t> offsets(out->size(), -1);
    char* target = out->data();
    const UChar* source = reinterpret_cast<const UChar*>(units.data());
    status = U_ZERO_ERROR;
    icu->fromUnicode(converter, &target, out->data() + out->size(), &source, source + units.size(),
                     offsets.data(), true, &status);
    if (U_FAILURE(status))
        return false;
    out->resize(static_cast<size_t>(target - out->data()));
    if (ControlBytesOnlyForControls(cp))
        ReplaceControlFallbacks(units, offsets, out);
    return true;
}

bool Widen(UINT cp, std::string_view bytes, std::wstring* out, bool* hadInvalid) {
    const icu::IcuApi* icu = icu::Icu();
    UConverter* converter = icu ? ConverterFor(*icu, cp) : nullptr;
    if (!converter)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu->setToUCallBack(converter, icu->toUCallbackStop, nullptr, nullptr, nullptr, &status);
    std::u16string units;
    const bool valid = WidenValid(*icu, converter, bytes, &units);
    if (!valid)
        WidenByCharacters(*icu, converter, bytes, &units);
    *out = FromUtf16(units);
    if (hadInvalid)
        *hadInvalid = !valid;
    return true;
}

}  // namespace plat::icuconv
