#pragma once

// Frame rates and timecode belong to the time library; spot mode still includes them by this name.
#include "timing/frame_rate.hpp"
