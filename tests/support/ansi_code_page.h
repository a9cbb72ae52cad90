// Makes the library's "ANSI" conversions use a given code page for a scope,
// as on a system set up for another language, and the system's own again
// when the scope ends.
#pragma once

#include "platform/text_conversion.h"

namespace rezida::testing {

class AnsiCodePageScope {
public:
    explicit AnsiCodePageScope(unsigned codePage)
        : ok_(platform::detail::OverrideAnsiCodePage(codePage)) {}
    ~AnsiCodePageScope() {
        if (ok_) (void)platform::detail::OverrideAnsiCodePage(0);
    }
    AnsiCodePageScope(const AnsiCodePageScope&) = delete;
    AnsiCodePageScope& operator=(const AnsiCodePageScope&) = delete;

    // False where the system cannot convert that code page (POSIX systems
    // know 1252 alone).
    bool Ok() const { return ok_; }

private:
    bool ok_;
};

}  // namespace rezida::testing
