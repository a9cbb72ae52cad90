// Internal: the wildcard matching that both systems' EntryNameMatchesPattern
// share, over the units in which each compares names.
#pragma once

namespace rezida::platform::detail {

// Whether the zero-terminated `name` matches `pattern`, where '*' matches any
// run of units (none included) and '?' exactly one; other units match when
// `same` says so. Greedy with one remembered star: enough for the patterns
// of folder listings and linear in practice.
template <typename Unit, typename Same>
bool MatchesPattern(const Unit* name, const Unit* pattern, Same same) {
    const Unit* star = nullptr;
    const Unit* resume = nullptr;
    while (*name != 0) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != 0 && (*pattern == '?' || same(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

}  // namespace rezida::platform::detail
