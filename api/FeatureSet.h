#pragma once
// temporary stand-in until the feature sets merge
class CFeatureSet { public: int IsVoipQosSupported() const { return 1; } };
