#include "object/messages/log_emitter.h"

#include "object/messages/localization_manager.h"
#include "object/messages/message.h"
#include "platform/file_system.h"

namespace rezida {

FbxLogEmitter::FbxLogEmitter() : localization_(FbxLocalizationManager::Create()) {
    if (localization_ != nullptr) localization_->SetPrefix(kLocalizationPrefix);
}

FbxLogEmitter::~FbxLogEmitter() { FbxLocalizationManager::Destroy(localization_); }

const FbxLocalizedTable* FbxLogEmitter::CurrentTable() const {
    return localization_ != nullptr ? localization_->CurrentTable() : nullptr;
}

bool FbxLogEmitter::BuildLine(const FbxMessage* message, const FbxLocalizedTable* table,
                              Line& line) {
    if (message == nullptr || !message->IsOfClass("FbxLogMsg")) return false;
    // Only log records carry the "FbxLogMsg" class text; a plain message
    // claiming it has no record behind it and is skipped.
    const auto* record = dynamic_cast<const FbxLogMsg*>(message);
    if (record == nullptr) return false;
    if (!record->FormatText(line.text, static_cast<int>(sizeof line.text), table)) {
        line.text[0] = '\0';
    }
    FbxMessage::TimestampText(line.timestamp, sizeof line.timestamp);
    line.kind = record->KindName();
    return true;
}

void FbxConsoleLogEmitter::Receive(const FbxMessage* message) {
    if (message == nullptr || !message->IsOfClass("FbxLogMsg")) return;
    Line line;
    if (!BuildLine(message, CurrentTable(), line)) return;
    std::fprintf(stderr, "%s: %s: %s\n", line.timestamp, line.kind, line.text);
    std::fflush(stderr);
}

void FbxCallbackLogEmitter::Receive(const FbxMessage* message) {
    if (callback_ != nullptr) callback_(message, userValue_);
}

FbxFileLogEmitter::~FbxFileLogEmitter() { CloseFile(); }

bool FbxFileLogEmitter::OpenFile(const char* path, bool overwrite) {
    CloseFile();
    path_.AssignText(path);
    // Binary: the line ends are written as CR LF here, and a text stream on
    // Windows would turn each LF into a second CR LF.
    file_ = platform::OpenStdio(path_.Text(), overwrite ? "wb" : "a+b");
    return file_ != nullptr;
}

void FbxFileLogEmitter::CloseFile() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
}

void FbxFileLogEmitter::Receive(const FbxMessage* message) {
    if (file_ == nullptr) return;
    Line line;
    if (!BuildLine(message, nullptr, line)) return;
    // The file keeps CR LF line ends whatever the text brings: the two
    // characters "\n" written out in a text become a line break, and every
    // line break is written as CR LF, never with a second CR.
    const char* pieces[] = {line.timestamp, ": ", line.kind, ": ", line.text, "\n"};
    char previous = '\0';
    for (const char* piece : pieces) {
        for (const char* p = piece; *p != '\0'; ++p) {
            char c = *p;
            if (c == '\\' && p[1] == 'n') {
                c = '\n';
                ++p;
            }
            if (c == '\n' && previous != '\r') std::fputc('\r', file_);
            std::fputc(c, file_);
            previous = c;
        }
    }
    std::fflush(file_);
}

}  // namespace rezida
