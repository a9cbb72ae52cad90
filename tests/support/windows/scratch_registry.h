// Redirects one root of the registry of this process (the current user's,
// HKEY_CURRENT_USER, or the machine's, HKEY_LOCAL_MACHINE), for a scope,
// onto a scratch key made for it under the tests' own key in the user's
// registry: what a test or the library writes to that root lands there,
// never in the user's or the machine's own settings, also when a test
// crashes midway (the redirection ends with the process; a scratch key may
// then be left behind, and nothing else). Writing the machine's keys so
// needs no administrator's right. The scratch key and everything in it go
// when the scope ends.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>

namespace rezida::testing {

enum class RegistryRoot { User, Machine };

namespace detail {

// One number per scope of either root: test programs run side by side, and
// a process's scratch keys lie side by side under the tests' key.
inline unsigned NextScratchScope() {
    static unsigned scopes = 0;
    return ++scopes;
}

}  // namespace detail

template <RegistryRoot kRoot>
class ScratchRegistry {
public:
    ScratchRegistry() : outer_(Active()) {
        std::swprintf(name_, sizeof name_ / sizeof name_[0], L"Scratch-%lu-%u",
                      GetCurrentProcessId(), detail::NextScratchScope());
        // Made in the user's registry as it is now (a scope's own scratch key
        // when scopes of the user's root nest), through a handle that stays
        // valid whatever the redirection.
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
        ready_ = RegOverridePredefKey(Root(), scratch_) == ERROR_SUCCESS;
        if (ready_) Active() = this;
    }
    ~ScratchRegistry() {
        if (ready_) {
            RegOverridePredefKey(Root(), outer_ != nullptr ? outer_->scratch_ : nullptr);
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
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

    // False when the redirection could not be made: nothing must then be
    // written to the root.
    bool Ready() const { return ready_; }

    static HKEY Root() {
        return kRoot == RegistryRoot::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    }

private:
    static constexpr const wchar_t* kTestKey = L"Software\\RezidaTest";

    static ScratchRegistry*& Active() {
        static ScratchRegistry* active = nullptr;
        return active;
    }

    ScratchRegistry* outer_;
    wchar_t name_[64] = {};
    HKEY tests_ = nullptr;
    HKEY scratch_ = nullptr;
    bool ready_ = false;
};

// Classes rather than aliases, so that a header can name them ahead.
class ScratchUserRegistry : public ScratchRegistry<RegistryRoot::User> {};
class ScratchMachineRegistry : public ScratchRegistry<RegistryRoot::Machine> {};

}  // namespace rezida::testing
