// The object manager's message emitter, notification list and translation
// tables.
#include "object/objects/object_manager.h"

#include "foundation/memory/memory_hooks.h"
#include "object/messages/localized_table.h"
#include "object/messages/log_emitter.h"
#include "object/messages/message_emitter.h"
#include "object/messages/notification_list.h"

namespace rezida {

// Made on first use. When the allocation fails the member stays null, so this call returns null
// and the next one tries again.
FbxMessageEmitter* FbxObjectManager::MessageEmitter() {
    if (messageEmitter_ == nullptr) messageEmitter_ = FbxNew<FbxMessageEmitter>();
    return messageEmitter_;
}

// Takes the emitter over: the manager deletes it once another replaces it. Null asks for a fresh
// emitter, and if that cannot be made the current one stays in service.
bool FbxObjectManager::ReplaceMessageEmitter(FbxMessageEmitter* emitter) {
    if (emitter != nullptr && emitter == messageEmitter_) return true;
    if (emitter == nullptr) {
        emitter = FbxNew<FbxMessageEmitter>();
        if (emitter == nullptr) return false;
    }
    if (messageEmitter_ != nullptr) {
        // The listeners are carried over before the old emitter is deleted, so whoever was
        // registered stays registered.
        for (int i = 0; i < messageEmitter_->ListenerCount(); ++i) {
            emitter->AddListener(messageEmitter_->ListenerAt(i));
        }
        FbxDelete(messageEmitter_);
    }
    messageEmitter_ = emitter;
    if (notificationList_ != nullptr) notificationList_->SetMessageEmitter(emitter);
    return true;
}

FbxNotificationList* FbxObjectManager::CreateNotificationList(const char* logFileName,
                                                              const char* header) {
    // An existing list is returned as it is, and the file name and header are then ignored.
    if (notificationList_ != nullptr) return notificationList_;
    auto* list = FbxNew<FbxNotificationList>(this, logFileName, header);
    if (list == nullptr) return nullptr;
    if (!list->Initialize()) {
        FbxDelete(list);
        return nullptr;
    }
    notificationList_ = list;
    return list;
}

void FbxObjectManager::DestroyNotificationList() {
    if (notificationList_ == nullptr) return;
    notificationList_->Finish();
    notificationList_->Close();
    FbxDelete(notificationList_);
    notificationList_ = nullptr;
}

bool FbxObjectManager::AddLocalizationTable(FbxLocalizedTable* table) {
    return table != nullptr && localizationTables_.Append(table);
}

// Takes out the first match alone and does not delete the table; a table added twice has to be
// removed twice.
void FbxObjectManager::RemoveLocalizationTable(FbxLocalizedTable* table) {
    for (int i = 0; i < localizationTables_.Count(); ++i) {
        if (localizationTables_[i] == table) {
            localizationTables_.RemoveAt(i);
            return;
        }
    }
}

bool FbxObjectManager::LoadLocalizationFile(const char* path) {
    // With no tables the answer is false. ReadXliff stands left of &&, so a failure in one table
    // does not keep the others from reading the file.
    bool all = !localizationTables_.IsEmpty();
    for (FbxLocalizedTable* table : localizationTables_) all = table->ReadXliff(path) && all;
    return all;
}

}  // namespace rezida
