// Redirects the current user's registry (HKEY_CURRENT_USER) of this process,
// for a scope, onto a scratch key made for it under the tests' own key: what
// a test or the library writes to the user's keys lands there, never in the
// user's own settings, also when a test crashes midway (the redirection ends
// with the process; a scratch key may then be left behind, and nothing
// else). The scratch key and everything in it go when the scope ends.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>

namespace rezida::testing {

class ScratchUserRegistry {
public:
    ScratchUserRegistry() : outer_(Active()) {
        // One name per process and scope: test programs run side by side.
        static unsigned scopes = 0;
        std::swprintf(name_, sizeof name_ / sizeof name_[0], L"Scratch-%lu-%u",
                      GetCurrentProcessId(), ++scopes);
        // Made in the user's registry as it is now (a scope's own scratch key
        // when scopes nest), through a handle that stays valid whatever the
        // redirection.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &tests_, nullptr) != ERROR_SUCCESS) {
            tests_ = nullptr;
            return;
        }
        RegDeleteTreeW(tests_, name_);  // left by a crashed run of the same process id
        if (RegCreateKeyExW(tests_, name_, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &scratch_,
                            nullptr) != ERROR_SUCCESS) {
            scratch_ = nullptr;
            return;
        }
        ready_ = RegOverridePredefKey(HKEY_CURRENT_USER, scratch_) == ERROR_SUCCESS;
        if (ready_) Active() = this;
    }
    ~ScratchUserRegistry() {
        if (ready_) {
            RegOverridePredefKey(HKEY_CURRENT_USER, outer_ != nullptr ? outer_->scratch_ : nullptr);
            Active() = outer_;
        }
        if (scratch_ != nullptr) RegCloseKey(scratch_);
        if (tests_ != nullptr) {
            RegDeleteTreeW(tests_, name_);
            RegCloseKey(tests_);
            // The tests' key goes too once no scratch key of any run is left.
            RegDeleteKeyW(HKEY_CURRENT_USER, kTestKey);
        }
    }
    ScratchUserRegistry(const ScratchUserRegistry&) = delete;
    ScratchUserRegistry& operator=(const ScratchUserRegistry&) = delete;

    // False when the redirection could not be made: nothing must then be
    // written to the user's registry.
    bool Ready() const { return ready_; }

private:
    static constexpr const wchar_t* kTestKey = L"Software\\RezidaTest";

    static ScratchUserRegistry*& Active() {
        static ScratchUserRegistry* active = nullptr;
        return active;
    }

    ScratchUserRegistry* outer_;
    wchar_t name_[64] = {};
    HKEY tests_ = nullptr;
    HKEY scratch_ = nullptr;
    bool ready_ = false;
};

}  // namespace rezida::testing
