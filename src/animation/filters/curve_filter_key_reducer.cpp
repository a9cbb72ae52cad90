/*
 * Thins a curve by testing whether keys sit on flat stretches and dropping those that do.
 * ApplyCurve supplies the band, the flatness test and the removal calls as callbacks to
 * RemoveFlatRuns, and IsFlatAround is the test. ApplyNode wraps this for a whole curve node: it
 * swaps in tolerances suited to the node, runs the base class's gathering form, then puts the old
 * tolerances back. ReadSettings loads the precisions from the import or export options.
 */
#include "animation/filters/curve_filter_key_reducer.h"

#include "animation/channels/curve_channel.h"
#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/result.h"
#include "foundation/strings/char_string.h"

namespace rezida {

bool FbxCurveFilterConstantKeyReducer::IsFlatAround(FbxAnimCurve& curve, int k, int first,
                                                    int last, double low, double high,
                                                    bool autoOnly) {
    const auto* keyed = dynamic_cast<const FbxAnimCurveKFCurve*>(&curve);
    const KFCurve* keys = keyed != nullptr ? keyed->KeyCurve() : nullptr;
    if (keys == nullptr) return false;
    // Neighbours outside first..last or outside the curve are skipped, not counted as failures, so
    // end keys are judged on fewer keys: with first = 0 and k = 0, keys 2, 1 and 0 are tested.
    for (int i = k + 2; i >= k - 2; --i) {
        if (i < first || i > last || i < 0 || i >= keys->KeyCount()) continue;
        const std::uint32_t flags = keys->KeyFlags(i);
        if ((flags & KFCurveKeyAttr::Cubic) != 0) {
            if (autoOnly && (flags & KFCurveKeyAttr::TangeantAuto) == 0) return false;
            // The automatic slopes must be exactly zero on both sides; the band applies to values
            // and gives slopes no leeway.
            if (keys->LeftAuto(i, false) != 0.0f || keys->RightAuto(i, false) != 0.0f) {
                return false;
            }
        }
        const auto value = static_cast<double>(keys->KeyValue(i));
        // Written as a negated "inside" test so that a NaN value also counts as not flat.
        if (!(value >= low && value <= high)) return false;
    }
    return true;
}

bool FbxCurveFilterConstantKeyReducer::ApplyCurve(FbxAnimCurve& curve, FbxResult* status) {
    ResetStatus(status);
    if (curve.KeyCount() <= 0) {
        Fail(status, "No key to be filtered");
        return false;
    }
    const double tolerance = ValueTolerance();
    // The band is centred on the key under test: a value of 5 with a tolerance of 0.009 gives
    // about 4.991 to 5.009. The key count is a callback because removals change it during the run.
    RemoveFlatRuns(
        FirstKeyInRange(curve), LastKeyInRange(curve),
        [&](int k, double& low, double& high) {
            const auto value = static_cast<double>(curve.KeyValue(k));
            low = value - tolerance;
            high = value + tolerance;
        },
        [&](int k, int first, int last, double low, double high) {
            return IsFlatAround(curve, k, first, last, low, high, AutoTangentsOnly());
        },
        [&] { return curve.KeyCount(); },
        [&](int from, int to) { (void)curve.RemoveKeyRange(from, to); },
        [&] { curve.ClearKeys(); });
    return true;
}

bool FbxCurveFilterConstantKeyReducer::ApplyNode(FbxAnimCurveNode* node, FbxResult* status) {
    if (node == nullptr || !node->HasCurves(false) || node->QuaternionModeOf() != 0) return false;
    const double savedTolerance = Tolerance();
    const double savedValueTolerance = ValueTolerance();

    const KFCurveChannel* mirror = node->BuildCurveChannel(false);
    if (mirror != nullptr &&
        KFCurveChannel::AllKeysHaveInterpolation(*mirror, KFCurveKeyAttr::Constant, false)) {
        node->DropCurveChannel();
        return false;
    }
    // The precision is read from the mirror, so this comes before the mirror is dropped.
    const double precision = PrecisionFor(mirror);
    SetTolerance(precision);
    SetValueTolerance(precision);
    node->DropCurveChannel();
    const bool result = FbxCurveFilter::ApplyNode(node, status);
    // The node's precision is only lent to the filter; the caller's own tolerances return whatever
    // the result was.
    SetTolerance(savedTolerance);
    SetValueTolerance(savedValueTolerance);
    return result;
}

void FbxCurveFilterConstantKeyReducer::Reset() {
    // The defaults come from a newly constructed filter, which keeps them in the constructor
    // alone.
    ResetSettings(FbxCurveFilterConstantKeyReducer());
    ResetSpan();
}

void FbxCurveFilterConstantKeyReducer::ReadSettings(bool forExport, const FbxIOSettings* settings) {
    const char* root = forExport ? "Export" : "Import";
    // Builds paths such as
    // "Import|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec";
    // without settings the default passed in is used.
    auto read = [&](const char* option, double defaultValue) {
        if (settings == nullptr) return defaultValue;
        FbxCharString path(root);
        path.AppendText("|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|");
        path.AppendText(option);
        return settings->GetDoubleOption(path.Text(), defaultValue);
    };
    SetOtherPrecision(read("CurveFilterCstKeyRedOPrec", 0.009));
    SetTranslationPrecision(read("CurveFilterCstKeyRedTPrec", 0.00009));
    SetRotationPrecision(read("CurveFilterCstKeyRedRPrec", 0.009));
    SetScalingPrecision(read("CurveFilterCstKeyRedSPrec", 0.004));
    if (!forExport) SetKeepFirstWhenAllGo(true);
}

}  // namespace rezida
