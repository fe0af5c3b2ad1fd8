#pragma once

namespace Quorvel::JuceQuorvelLib {

// What other parts of the editor read of a slider besides its parameter binding: its number of
// discrete steps (0 for a continuous slider), whether it runs reversed, the number of frames of
// its image set and the layout code of its image (0 frames, 1 vertical strip, 4 horizontal
// strip, among others). The slider widget carries these fields.
class SliderFields
{
public:
    virtual ~SliderFields() = default;

    int mDiscreteSteps = 0;
    bool mReversed = false;
    int mFrameCount = 0;
    int mImageLayout = 0;
};

} // namespace Quorvel::JuceQuorvelLib
