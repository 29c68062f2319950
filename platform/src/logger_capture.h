// Hand-over from the loggers to the installed test captures.
#pragma once

#include <string_view>

#include "platform/logger.h"

namespace plat::detail {

// True while at least one LogCapture exists.
bool AnyLogCapture();

// Records a write in every installed capture.
void CaptureLogWrite(LogLevel level, std::wstring_view text);

}  // namespace plat::detail
