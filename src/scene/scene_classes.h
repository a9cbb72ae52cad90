// The classes of the scene library in the object system's class table, and
// the creation pair every one of them offers.
#pragma once

#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"

namespace rezida {

class FbxSceneClasses {
public:
    // Makes the scene library's classes part of the program: binds their
    // slots of the class table with their allocators. Runs before the first
    // object manager of the process is made; repeating it does nothing new.
    static void Bind() noexcept;
};

// The creation pair of a registered class T (T::StaticClassId): made by the
// manager without container, or in the manager of a container and connected
// to it. Null for a null manager or container, a container without manager,
// a class that is not part of the program, or when memory runs out.
template <typename T>
T* FbxCreateObject(FbxObjectManager* manager, const char* name) {
    if (manager == nullptr) return nullptr;
    // The allocator of a registered class can be replaced: only an object of
    // the class is handed out as one.
    FbxObject* object = manager->MakeObject(T::StaticClassId(), name, nullptr, nullptr);
    T* typed = dynamic_cast<T*>(object);
    if (object != nullptr && typed == nullptr) object->Dispose(false);
    return typed;
}

template <typename T>
T* FbxCreateObjectIn(FbxObject* container, const char* name) {
    if (container == nullptr || container->OwningManager() == nullptr) return nullptr;
    FbxObject* object =
        container->OwningManager()->MakeObject(T::StaticClassId(), name, container, nullptr);
    T* typed = dynamic_cast<T*>(object);
    if (object != nullptr && typed == nullptr) object->Dispose(false);
    return typed;
}

}  // namespace rezida
