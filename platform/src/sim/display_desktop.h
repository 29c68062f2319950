// The display handed over by SetDisplayDesktop, for the simulation's desktop calls.
#pragma once

#include <memory>

#include "platform/display_desktop.h"

namespace plat {

// Null while no display was handed over.
std::shared_ptr<IDisplayDesktop> CurrentDisplayDesktop();

}  // namespace plat
