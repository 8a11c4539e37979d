// The largest source the loader takes.
#pragma once

#include <cstdint>

// The doubled size must fit the record's 32-bit signed capacity.
inline constexpr int64_t kMaxSrcSize = INT32_MAX / 2;
