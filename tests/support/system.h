// The few system services the tests use themselves, beside the library:
// folders, links, modes, the environment, the documents folder and a
// loopback socket, in one form for every system. Paths are UTF-8 with '/'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace rezida::testing {

// The longest current folder the system takes: Windows keeps the current
// folder within MAX_PATH.
std::size_t LongestCurrentFolder();

// A library of the system found by its bare name, with "strlen" among its
// exports: the C library.
const char* SystemCLibraryName();

// Levels of 200-byte folder names that together pass the longest path the
// system takes by name (PATH_MAX on POSIX, MAX_PATH on Windows) and that it
// can still make: wine makes no path longer than its host's PATH_MAX.
int DeepTreeLevels();

// Creates one folder, open to its owner alone where the system has modes.
bool MakeFolder(const std::string& path);

// The path with every link and "." or ".." resolved, in the form the system
// gives its current folder; "" when it cannot be resolved.
std::string RealPath(const std::string& path);

// A symbolic link at `link` to the folder or file `target`. False when the
// system makes none: Windows asks for a privilege (or developer mode) that
// a test run may not hold, and wine makes no links at all.
bool MakeLink(const std::string& target, const std::string& link);

// Makes `depth` nested folders of 200-byte names below the folder `root`,
// with a file "f" in each, and at the bottom a link "up" to `linkTarget`
// where the system makes links. The paths inside run past the longest path
// the system takes by name.
bool MakeDeepTree(const std::string& root, int depth, const std::string& linkTarget);

// The permission bits of a path (0600, 0700...), or nothing where the
// system keeps no such bits: Windows decides access by the folder's
// inherited access list instead.
std::optional<unsigned> PermissionBits(const std::string& path);

// Whether a folder without write permission still takes new entries from
// this process: the superuser on POSIX, and anyone on Windows, where the
// read-only attribute of a folder does not stop writes.
bool FolderPermissionsAreIgnored();

// Whether this process may write into a file marked read-only (only the
// superuser on POSIX).
bool FilePermissionsAreIgnored();

// The file name of a test program called `name` on this system.
std::string ProgramFileName(const std::string& name);

// Whether the system can stop a running thread where it is (Windows can;
// POSIX can hold a thread only before its entry begins).
bool RunningThreadsCanBeSuspended();

// Queues call(argument) to the calling thread, to run in its next alertable
// wait (an asynchronous procedure call on Windows). False where the system
// queues no calls to a thread (POSIX).
bool QueueCallToThisThread(void (*call)(void*), void* argument);

// Sets or removes a variable of the process's environment.
void SetEnvironment(const char* name, const std::string& value);
void UnsetEnvironment(const char* name);

// Sets a variable of the environment for the scope, then restores it.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const std::string& value);
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

#ifdef _WIN32
class ScratchUserRegistry;
#endif

// Makes `folder` the user's documents folder for the scope: HOME (with no
// XDG configuration to name another) on POSIX, the "Personal" shell folder
// of the current user's registry on Windows, redirected for the scope onto
// a scratch key (support/windows/scratch_registry.h) so that the user's own
// stays untouched. Restored when the scope ends.
class DocumentsFolderGuard {
public:
    explicit DocumentsFolderGuard(const std::string& folder);
    ~DocumentsFolderGuard();
    DocumentsFolderGuard(const DocumentsFolderGuard&) = delete;
    DocumentsFolderGuard& operator=(const DocumentsFolderGuard&) = delete;

private:
#ifdef _WIN32
    std::unique_ptr<ScratchUserRegistry> registry_;
#else
    EnvironmentGuard home_;
    EnvironmentGuard config_;
#endif
};

// A listening TCP socket on the loopback: any attempt to fetch a resource
// from it leaves a pending connection.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool Ready() const { return port_ != 0; }
    std::string Url(const char* file) const;
    // Whether a connection waits to be accepted.
    bool WasContacted() const;

private:
    std::intptr_t socket_ = -1;
    int port_ = 0;
};

}  // namespace rezida::testing
