/*
 * Fixes the test data folder at compile time, from a macro.
 */
#include "support/test_data.h"

namespace rezida::testing {

// Needs no trailing slash, since TestDataPath adds one.
const char* TestDataFolder() { return REZIDA_TEST_DATA; }

}  // namespace rezida::testing
