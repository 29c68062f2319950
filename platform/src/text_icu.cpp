#include "text_icu.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/text.h"

namespace plat::icuconv {
namespace {

struct CloseConverter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

std::string IcuName(UINT cp) {
    if (cp == 936)
        return "windows-936-2000";
    return "windows-" + std::to_string(cp);
}

// The converter of a code page for this thread (ICU converters are not shared between
// threads); null when ICU has none.
UConverter* ConverterFor(UINT cp) {
    thread_local std::unordered_map<UINT, Converter> converters;
    auto found = converters.find(cp);
    if (found == converters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        Converter converter(ucnv_open(IcuName(cp).c_str(), &status));
        if (U_FAILURE(status))
            converter.reset();
        else
            ucnv_setFallback(converter.get(), true);  // the best-fit mappings
        found = converters.emplace(cp, std::move(converter)).first;
    }
    if (found->second)
        ucnv_reset(found->second.get());
    return found->second.get();
}

bool IsConversionFault(UConverterCallbackReason reason) {
    return reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR;
}

// The default character: one '?' per character nothing maps.
void DefaultCharacter(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                      UConverterCallbackReason reason, UErrorCode* status) {
    if (!IsConversionFault(reason))
        return;
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, status);
}

// One U+FFFD per invalid or unassigned sequence.
void Replacement(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                 UConverterCallbackReason reason, UErrorCode* status) {
    if (!IsConversionFault(reason))
        return;
    *static_cast<bool*>(const_cast<void*>(context)) = true;
    *status = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

}  // namespace

bool Narrow(UINT cp, std::wstring_view text, std::string* out) {
    UConverter* converter = ConverterFor(cp);
    if (!converter)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter, DefaultCharacter, nullptr, nullptr, nullptr, &status);
    const std::u16string units = ToUtf16(text);
    out->assign(units.size() * 4 + 4, '\0');
    char* target = out->data();
    const UChar* source = reinterpret_cast<const UChar*>(units.data());
    status = U_ZERO_ERROR;
    ucnv_fromUnicode(converter, &target, out->data() + out->size(), &source, source + units.size(),
                     nullptr, true, &status);
    if (U_FAILURE(status))
        return false;
    out->resize(static_cast<size_t>(target - out->data()));
    return true;
}

bool Widen(UINT cp, std::string_view bytes, std::wstring* out, bool* hadInvalid) {
    UConverter* converter = ConverterFor(cp);
    if (!converter)
        return false;
    bool invalid = false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, Replacement, &invalid, nullptr, nullptr, &status);
    std::u16string units(bytes.size() * 2 + 2, u'\0');
    UChar* target = reinterpret_cast<UChar*>(units.data());
    const char* source = bytes.data();
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, reinterpret_cast<UChar*>(units.data()) + units.size(),
                   &source, source + bytes.size(), nullptr, true, &status);
    if (U_FAILURE(status))
        return false;
    units.resize(static_cast<size_t>(target - reinterpret_cast<UChar*>(units.data())));
    *out = FromUtf16(units);
    if (hadInvalid)
        *hadInvalid = invalid;
    return true;
}

}  // namespace plat::icuconv
