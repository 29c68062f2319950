// Linux programs open their libraries by the loader's own rules.
#include "platform/dll_search.h"

namespace plat {

void LimitDllSearchToSystemFolder() {}

}  // namespace plat
