// Icon groups from the resources.
#pragma once

#include "ui/platform/win_types.h"

// Shared, like the platform's icons from LoadIcon: never destroyed.
HICON LoadIconResource(UINT id);
