// ICU's converters opened on first use instead of at program start: the start's texts are
// ASCII or UTF-8, and loading libicuuc at exec costs thousands of relocations and maps its
// 30 MB data library in every start. Linux only (the Windows build converts with the system).
//
//   const plat::icu::IcuApi* icu = plat::icu::Icu();
//   if (!icu) return false;
//   UConverter* c = icu->open("windows-1252", &status);
#pragma once

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <string>

namespace plat::icu {

// The converter calls the platform makes.
struct IcuApi {
    decltype(&::ucnv_open) open = nullptr;
    decltype(&::ucnv_close) close = nullptr;
    decltype(&::ucnv_setFallback) setFallback = nullptr;
    decltype(&::ucnv_reset) reset = nullptr;
    decltype(&::ucnv_getType) getType = nullptr;
    decltype(&::ucnv_getStarters) getStarters = nullptr;
    decltype(&::ucnv_getNextUChar) getNextUChar = nullptr;
    decltype(&::ucnv_toUnicode) toUnicode = nullptr;
    decltype(&::ucnv_fromUnicode) fromUnicode = nullptr;
    decltype(&::ucnv_setToUCallBack) setToUCallBack = nullptr;
    decltype(&::ucnv_setFromUCallBack) setFromUCallBack = nullptr;
    decltype(&::ucnv_cbFromUWriteBytes) cbFromUWriteBytes = nullptr;
    decltype(&::UCNV_TO_U_CALLBACK_STOP) toUCallbackStop = nullptr;
};

// The calls, the library opened by the first call of the process; null when it or one of the
// calls is missing (then IcuLoadError says why).
const IcuApi* Icu();
const std::string& IcuLoadError();

}  // namespace plat::icu
