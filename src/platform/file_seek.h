// Internal to the platform layer: the C runtime's origin of a seek.
#pragma once

#include "platform/file.h"

namespace rezida::platform::detail {

int SeekWhence(SeekOrigin origin);

}  // namespace rezida::platform::detail
