// The form of the system's paths: the separator its own paths use, and the
// longest path its file calls take. A longer path names nothing the system
// could reach, so a look-up can answer "not found" for it without asking
// the file system (and without converting or walking a text of megabytes
// that a file may hold).
#pragma once

#include <cstddef>

namespace rezida::platform {

// The separator of the system's own paths: '/' on POSIX, '\' on Windows.
// Both are read as separators everywhere; this is the one written where a
// path is put in its normal form.
char PathSeparator();

// Whether a UTF-8 path of `length` bytes is short enough for the system's
// file calls: on POSIX fewer than PATH_MAX bytes (the terminator takes the
// last one); on Windows fewer UTF-16 units than the long form of a path
// holds with its terminator (32,768). Only the length counts: a path that
// fits may still be refused for other reasons. No more of the text is read
// than the limit needs.
bool PathLengthFits(const char* path, std::size_t length);

}  // namespace rezida::platform
