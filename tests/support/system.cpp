/*
 * Saves, sets and restores an environment variable, and builds the listener's address.
 */
#include "support/system.h"

#include <cstdlib>

namespace rezida::testing {

EnvironmentGuard::EnvironmentGuard(const char* name, const std::string& value) : name_(name) {
    // Copied before the change, which may invalidate getenv's pointer; an unset variable leaves
    // old_ empty and is removed again.
    if (const char* old = std::getenv(name)) old_ = old;
    SetEnvironment(name, value);
}

EnvironmentGuard::~EnvironmentGuard() {
    if (old_) {
        SetEnvironment(name_, *old_);
    } else {
        UnsetEnvironment(name_);
    }
}

std::string LoopbackListener::Url(const char* file) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + file;
}

}  // namespace rezida::testing
