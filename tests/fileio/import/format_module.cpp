// A format module the registry tests register by path: its reader and writer
// groups describe one format each, "obj", and create nothing. The SILENT
// variant exports only the info callbacks.
#include <cstdint>

#define REZIDA_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const void* Info(int request, const char* description) {
    static const char* const kExtensions[] = {"OBJ", nullptr};
    static const std::uint8_t kFbx = 0;
    static const char* descriptions[2] = {nullptr, nullptr};
    descriptions[0] = description;
    switch (request) {
        case 0:
            return kExtensions;
        case 1:
            return descriptions;
        case 64507:
            return &kFbx;
        default:
            return nullptr;
    }
}

}  // namespace

REZIDA_TEST_EXPORT const void* GetInfoReader(int request, int /*index*/) {
    return Info(request, "Module OBJ reader (*.obj)");
}

REZIDA_TEST_EXPORT const void* GetInfoWriter(int request, int /*index*/) {
    return Info(request, "Module OBJ writer (*.obj)");
}

#ifndef REZIDA_TEST_FORMAT_MODULE_SILENT
REZIDA_TEST_EXPORT void* CreateReader(void*, void*, int, int) { return nullptr; }
REZIDA_TEST_EXPORT void* CreateWriter(void*, void*, int, int) { return nullptr; }
#endif
