// What the two constant key reducers (over animation curves and over key
// curves) share: their tolerances and switches, the choice of a band by
// what a channel animates, and the scan that removes the flat runs.
#pragma once

namespace rezida {

class KFCurveChannel;

class FbxKeyReducerSettings {
public:
    double Tolerance() const noexcept { return tolerance_; }
    void SetTolerance(double value) noexcept { tolerance_ = value; }
    double ValueTolerance() const noexcept { return valueTolerance_; }
    void SetValueTolerance(double value) noexcept { valueTolerance_ = value; }
    double TranslationPrecision() const noexcept { return translationPrecision_; }
    void SetTranslationPrecision(double value) noexcept { translationPrecision_ = value; }
    double RotationPrecision() const noexcept { return rotationPrecision_; }
    void SetRotationPrecision(double value) noexcept { rotationPrecision_ = value; }
    double ScalingPrecision() const noexcept { return scalingPrecision_; }
    void SetScalingPrecision(double value) noexcept { scalingPrecision_ = value; }
    double OtherPrecision() const noexcept { return otherPrecision_; }
    void SetOtherPrecision(double value) noexcept { otherPrecision_ = value; }
    bool KeepFirstAndLast() const noexcept { return keepFirstAndLast_; }
    void SetKeepFirstAndLast(bool on) noexcept { keepFirstAndLast_ = on; }
    bool KeepFirstWhenAllGo() const noexcept { return keepFirstWhenAllGo_; }
    void SetKeepFirstWhenAllGo(bool on) noexcept { keepFirstWhenAllGo_ = on; }
    bool AutoTangentsOnly() const noexcept { return autoTangentsOnly_; }
    void SetAutoTangentsOnly(bool on) noexcept { autoTangentsOnly_ = on; }

protected:
    // The value tolerance doubles as the other precision's default; the
    // tolerance starts equal to it.
    FbxKeyReducerSettings(double other, double translation, double rotation, double scaling)
        : tolerance_(other),
          valueTolerance_(other),
          translationPrecision_(translation),
          rotationPrecision_(rotation),
          scalingPrecision_(scaling),
          otherPrecision_(other) {}
    FbxKeyReducerSettings(const FbxKeyReducerSettings&) = default;
    FbxKeyReducerSettings& operator=(const FbxKeyReducerSettings&) = default;
    ~FbxKeyReducerSettings() = default;

    // The precision of what the channel (or else its parent) animates: "R"
    // or "Lcl Rotation", "S" or "Lcl Scaling", "T" or "Lcl Translation",
    // anything else. Within each pair the channel's own name is tested
    // before its parent's.
    double PrecisionFor(const KFCurveChannel* channel) const;

    // Removes, scanning down from the end of first..last (one key in from
    // each end with keep first and last), every run of keys that `flat`
    // accepts against the band around the key that starts it. Every round
    // lowers the key scanned, so the scan ends. The curve is reached
    // through the callables: `value(k)`, `flat(k, first, last, low, high)`,
    // `count()`, `remove(from, to)` and `removeAll()`.
    template <typename Band, typename Flat, typename Count, typename Remove, typename RemoveAll>
    void RemoveFlatRuns(int first, int last, Band band, Flat flat, Count count, Remove remove,
                        RemoveAll removeAll) const {
        int k = last;
        int bottom = first;
        if (keepFirstAndLast_) {
            if (last - 1 < 0) return;
            k = last - 1;
            bottom = first + 1;
        }
        while (k >= bottom) {
            double low = 0.0;
            double high = 0.0;
            band(k, low, high);
            int run = 0;
            int runStart = k;
            while (k >= bottom) {
                const bool isFlat = flat(k, first, last, low, high);
                --k;
                // The key that breaks a run starts no run of its own.
                if (!isFlat) break;
                runStart = k + 1;
                ++run;
            }
            if (run <= 0) continue;
            if (run != count()) {
                remove(runStart, runStart + run - 1);
            } else if (keepFirstWhenAllGo_) {
                if (last > first) remove(first + 1, last);
            } else {
                removeAll();
            }
            last -= run;
        }
    }

    void ResetSettings(const FbxKeyReducerSettings& defaults) { *this = defaults; }

private:
    double tolerance_;
    double valueTolerance_;
    double translationPrecision_;
    double rotationPrecision_;
    double scalingPrecision_;
    double otherPrecision_;
    bool keepFirstAndLast_ = false;
    bool keepFirstWhenAllGo_ = false;
    bool autoTangentsOnly_ = true;
};

}  // namespace rezida
