// The system's clipboard and work area are used as they are.
#include "platform/display_desktop.h"

namespace plat {

void SetDisplayDesktop(std::shared_ptr<IDisplayDesktop>) {}

}  // namespace plat
