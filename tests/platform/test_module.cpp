// Loaded by the module tests: one exported function and one that is not.
extern "C" __attribute__((visibility("default"))) int rezidaTestModuleTwice(int value) {
    return 2 * value;
}

extern "C" int rezidaTestModuleHidden(int value) { return value; }
