/*
 * Checks a priority against the exact set of named levels; values between them, such as 5 or -10,
 * are refused, not rounded.
 */
#include "platform/thread.h"

namespace rezida::platform {

bool IsThreadPriorityLevel(std::int32_t priority) {
    switch (priority) {
        case kThreadPriorityIdle:
        case kThreadPriorityLowest:
        case kThreadPriorityBelowNormal:
        case kThreadPriorityNormal:
        case kThreadPriorityAboveNormal:
        case kThreadPriorityHighest:
        case kThreadPriorityTimeCritical:
            return true;
        default:
            return false;
    }
}

}  // namespace rezida::platform
