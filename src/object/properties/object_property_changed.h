// The event an object raises through its event handlers after a value of one
// of its properties was set.
#pragma once

#include "object/messages/event_type.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxObjectPropertyChanged final : public FbxTypedEvent<FbxObjectPropertyChanged> {
public:
    static constexpr const char* kTypeName = "FbxObjectPropertyChanged";

    explicit FbxObjectPropertyChanged(const FbxPropertyRef& property) noexcept
        : property_(property) {}

    // The property whose value was set.
    const FbxPropertyRef& Property() const noexcept { return property_; }

private:
    FbxPropertyRef property_;
};

}  // namespace rezida
