// The host's buffers for one processing call, as the block-wise loops take
// them: two inputs, two outputs, and whether the call replaces the outputs
// or adds to them.
#pragma once

struct StereoBlock {
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    int frames;
    bool replacing;
};
