/*
 * Chooses a reducer's precision by comparing the names of a channel and of its parent with the
 * short and long names of rotation, scaling and translation.
 */
#include "animation/filters/key_reducer_settings.h"

#include <cstring>

#include "animation/channels/curve_channel.h"

namespace rezida {

namespace {

bool NamedAs(const KFCurveChannel* channel, const char* shortName, const char* longName) {
    if (channel == nullptr) return false;
    const char* name = channel->Name();
    return name != nullptr &&
           (std::strcmp(name, shortName) == 0 || std::strcmp(name, longName) == 0);
}

bool Animates(const KFCurveChannel* channel, const char* shortName, const char* longName) {
    return NamedAs(channel, shortName, longName) ||
           (channel != nullptr && NamedAs(channel->Parent(), shortName, longName));
}

}  // namespace

// The order settles mixed cases: a channel "S" under a parent "R" gets the rotation precision,
// because the parent's name is tested for rotation before the channel's own is tested for scaling.
double FbxKeyReducerSettings::PrecisionFor(const KFCurveChannel* channel) const {
    if (Animates(channel, "R", "Lcl Rotation")) return rotationPrecision_;
    if (Animates(channel, "S", "Lcl Scaling")) return scalingPrecision_;
    if (Animates(channel, "T", "Lcl Translation")) return translationPrecision_;
    return otherPrecision_;
}

}  // namespace rezida
