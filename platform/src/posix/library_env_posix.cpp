// Linux programs run with the user's own rights: their environment stays as it is.
#include "platform/library_env.h"

namespace plat {

void ClearLibraryEnvironment() {}

}  // namespace plat
