// Scratch room for the values a channel writes: on the stack for the usual
// handful, from the memory hooks for larger trees.
#pragma once

#include "foundation/containers/dyn_array.h"

namespace rezida {

class KFCurveChannelScratch {
public:
    static constexpr int kInline = 16;

    // Room for n values, all 0; Data() is null when the room could not be
    // had.
    explicit KFCurveChannelScratch(int n) {
        if (n <= kInline) {
            data_ = inline_;
        } else if (heap_.Resize(n)) {
            data_ = heap_.Data();
        }
    }
    KFCurveChannelScratch(const KFCurveChannelScratch&) = delete;
    KFCurveChannelScratch& operator=(const KFCurveChannelScratch&) = delete;

    double* Data() { return data_; }
    double& operator[](int i) { return data_[i]; }

private:
    double inline_[kInline] = {};
    FbxDynArray<double> heap_;
    double* data_ = nullptr;
};

}  // namespace rezida
