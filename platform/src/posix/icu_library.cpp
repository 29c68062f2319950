/*
 * Opens libicuuc once per process through a function-local static whose constructor resolves each
 * converter call into an IcuApi table under its version-renamed export name. Icu() returns the
 * table only while the library object reports Ok. IcuLoadError() reads the same static's error
 * text, and either call builds the static if it comes first.
 */
#include "platform/src/posix/icu_library.h"

#include <unicode/uvernum.h>

#include "platform/src/posix/shared_library.h"

// The exported name of a call: the headers rename each one with the library's version.
#define BRIMLA_TEXT(x) #x
#define BRIMLA_EXPORTED_NAME(x) BRIMLA_TEXT(x)

namespace plat::icu {
namespace {

// The library of the headers built against.
constexpr char kIcuFile[] = "libicuuc.so." BRIMLA_EXPORTED_NAME(U_ICU_VERSION_MAJOR_NUM);

struct Loaded {
    SharedLibrary library{kIcuFile};
    IcuApi api;

    Loaded() {
        // The fields drop the ucnv_ prefix, but the lookup must use the renamed export, so each
        // name goes through the macro instead of being written as a plain string.
        library.Resolve(api.open, BRIMLA_EXPORTED_NAME(ucnv_open));
        library.Resolve(api.close, BRIMLA_EXPORTED_NAME(ucnv_close));
        library.Resolve(api.setFallback, BRIMLA_EXPORTED_NAME(ucnv_setFallback));
        library.Resolve(api.reset, BRIMLA_EXPORTED_NAME(ucnv_reset));
        library.Resolve(api.getType, BRIMLA_EXPORTED_NAME(ucnv_getType));
        library.Resolve(api.getStarters, BRIMLA_EXPORTED_NAME(ucnv_getStarters));
        library.Resolve(api.getNextUChar, BRIMLA_EXPORTED_NAME(ucnv_getNextUChar));
        library.Resolve(api.toUnicode, BRIMLA_EXPORTED_NAME(ucnv_toUnicode));
        library.Resolve(api.fromUnicode, BRIMLA_EXPORTED_NAME(ucnv_fromUnicode));
        library.Resolve(api.setToUCallBack, BRIMLA_EXPORTED_NAME(ucnv_setToUCallBack));
        library.Resolve(api.setFromUCallBack, BRIMLA_EXPORTED_NAME(ucnv_setFromUCallBack));
        library.Resolve(api.cbFromUWriteBytes, BRIMLA_EXPORTED_NAME(ucnv_cbFromUWriteBytes));
        library.Resolve(api.toUCallbackStop, BRIMLA_EXPORTED_NAME(UCNV_TO_U_CALLBACK_STOP));
    }
};

const Loaded& ProcessIcu() {
    // Built once even when threads race to the first call; a failed load stays failed.
    static const Loaded loaded;
    return loaded;
}

}  // namespace

const IcuApi* Icu() {
    const Loaded& loaded = ProcessIcu();
    return loaded.library.Ok() ? &loaded.api : nullptr;
}

const std::string& IcuLoadError() {
    return ProcessIcu().library.Error();
}

}  // namespace plat::icu
