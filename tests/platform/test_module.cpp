// Loaded by the module tests: one exported function and one that is not.
#if defined(_WIN32)
#define REZIDA_TEST_EXPORT __declspec(dllexport)
#else
#define REZIDA_TEST_EXPORT __attribute__((visibility("default")))
#endif

extern "C" REZIDA_TEST_EXPORT int rezidaTestModuleTwice(int value) { return 2 * value; }

extern "C" int rezidaTestModuleHidden(int value) { return value; }
