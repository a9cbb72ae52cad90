// Stored values of any kind for the tests of the value kinds, their
// conversion and their slots: an owning holder and a plain printer that
// shows a stored value without going through the conversion under test.
#pragma once

#include <cstdint>
#include <string>

#include "object/values/value_kind.h"

namespace rezida::testing {

class StoredValue {
public:
    explicit StoredValue(std::int32_t kind)
        : kind_(kind), storage_(FbxValueKind::AllocateValue(kind)) {}
    ~StoredValue() { (void)FbxValueKind::FreeValue(kind_, storage_); }
    StoredValue(const StoredValue&) = delete;
    StoredValue& operator=(const StoredValue&) = delete;

    std::int32_t Kind() const { return kind_; }
    void* Get() { return storage_; }
    const void* Get() const { return storage_; }
    template <typename T>
    T& As() {
        return *static_cast<T*>(storage_);
    }

private:
    std::int32_t kind_;
    void* storage_;
};

// The value as text: integers in decimal, halves as their bits ("h3c00"),
// Bool as its byte ("b1"), reals with round-trip precision, vectors and
// matrices in parentheses, texts quoted, times in ticks ("t5"), blobs as
// hex bytes ("blob:0102"), distances as magnitude and centimetres per unit,
// date-times by their fields.
std::string Show(std::int32_t kind, const void* value);

// Fills the stored value with the test's representative value of its kind.
void FillSample(StoredValue& value);
// Fills it with a different value, the "before" state of a destination.
void FillPrior(StoredValue& value);

}  // namespace rezida::testing
