// The update checker the controller drives lives in the update library.
#pragma once

#include "update/auto_update.h"
