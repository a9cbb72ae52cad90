// Listeners that turn log records into lines: "<time stamp>: <kind>: <text>",
// on standard error, through a caller's function, or appended to a log file.
#pragma once

#include <cstdio>

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxLocalizationManager;
class FbxLocalizedTable;
class FbxMessage;

// Base of the listeners of a message emitter. Each owns a localization
// manager with the file prefix "FBXLOG", through which the translations of
// its texts are found.
class FbxLogEmitter {
public:
    static constexpr const char* kLocalizationPrefix = "FBXLOG";

    FbxLogEmitter();
    virtual ~FbxLogEmitter();
    FbxLogEmitter(const FbxLogEmitter&) = delete;
    FbxLogEmitter& operator=(const FbxLogEmitter&) = delete;

    // Null messages and messages it has no use for are ignored.
    virtual void Receive(const FbxMessage* message) = 0;

    // Null when it could not be made.
    FbxLocalizationManager* Localization() const noexcept { return localization_; }

protected:
    // The table of the language chosen in the localization manager (the
    // first call scans its folder); null when there is none.
    const FbxLocalizedTable* CurrentTable() const;
    // The record's text formatted into a 1024-byte buffer (empty when it
    // cannot be formatted), the time stamp and the kind name. False for
    // anything that is not a log record.
    struct Line {
        char timestamp[20];
        const char* kind;
        char text[1024];
    };
    static bool BuildLine(const FbxMessage* message, const FbxLocalizedTable* table, Line& line);

private:
    FbxLocalizationManager* localization_;
};

// Writes each log record as a line on standard error.
class FbxConsoleLogEmitter : public FbxLogEmitter {
public:
    void Receive(const FbxMessage* message) override;
};

// Hands every message to a caller's function.
class FbxCallbackLogEmitter : public FbxLogEmitter {
public:
    using Callback = void (*)(const FbxMessage* message, void* userValue);

    void SetCallback(Callback callback, void* userValue) noexcept {
        callback_ = callback;
        userValue_ = userValue;
    }
    void Receive(const FbxMessage* message) override;

private:
    Callback callback_ = nullptr;
    void* userValue_ = nullptr;
};

// Appends each log record as a line to a file, with CR LF line ends.
class FbxFileLogEmitter : public FbxLogEmitter {
public:
    FbxFileLogEmitter() = default;
    ~FbxFileLogEmitter() override;

    // Closes a file that is open, keeps the path and opens it: emptied when
    // overwrite is set, else appended to. False when the file cannot be
    // opened (the emitter then stays silent).
    bool OpenFile(const char* path, bool overwrite);
    void CloseFile();
    bool IsOpen() const noexcept { return file_ != nullptr; }
    const char* Path() const noexcept { return path_.Text(); }

    void Receive(const FbxMessage* message) override;

private:
    FbxCharString path_;
    std::FILE* file_ = nullptr;
};

}  // namespace rezida
