#include "jucequorvellib/src/graphics/StackBlur.h"

#include <algorithm>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace {

// shift = floor(log2((r + 1)^2)) + 9 keeps every multiplier in [256, 512]; rounding the
// multiplier up makes a flat 255 come back as 255.
constexpr StackBlurTables BuildTables()
{
    StackBlurTables tables;
    for (int r = 0; r <= kStackBlurMaxRadius; ++r)
    {
        const std::uint64_t divisor = static_cast<std::uint64_t>(r + 1) * static_cast<std::uint64_t>(r + 1);
        int log2 = 0;
        while ((std::uint64_t{2} << log2) <= divisor)
            ++log2;
        const int shift = log2 + 9;
        const std::uint64_t numerator = std::uint64_t{1} << shift;
        tables.multiplier[static_cast<std::size_t>(r)] =
            static_cast<std::uint16_t>((numerator + divisor - 1) / divisor);
        tables.shift[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(shift);
    }
    return tables;
}

constexpr StackBlurTables kTables = BuildTables();

// One line of n values `step` bytes apart. The stack holds the 2r + 1 values of the window;
// sumIn and sumOut are the halves that will enter and leave the triangle's slope.
void BlurLine(std::uint8_t* line, int n, std::ptrdiff_t step, int r, std::vector<std::uint32_t>& stack)
{
    const std::uint32_t multiplier = kTables.multiplier[static_cast<std::size_t>(r)];
    const unsigned shift = kTables.shift[static_cast<std::size_t>(r)];
    const int size = 2 * r + 1;
    const auto at = [&](int i) -> std::uint32_t {
        return line[static_cast<std::ptrdiff_t>(std::clamp(i, 0, n - 1)) * step];
    };

    std::uint64_t sum = 0;
    std::uint64_t sumIn = 0;
    std::uint64_t sumOut = 0;
    // Window around value 0: stack[k] holds the value at distance k - r.
    for (int k = 0; k < size; ++k)
    {
        const std::uint32_t v = at(k - r);
        stack[static_cast<std::size_t>(k)] = v;
        const int weight = r + 1 - std::abs(k - r);
        sum += static_cast<std::uint64_t>(v) * static_cast<std::uint64_t>(weight);
        if (k <= r)
            sumOut += v;
        else
            sumIn += v;
    }

    int stackStart = 0; // index in the ring of the oldest value (distance -r)
    for (int i = 0; i < n; ++i)
    {
        line[static_cast<std::ptrdiff_t>(i) * step] = static_cast<std::uint8_t>((sum * multiplier) >> shift);

        // Slide the window by one: the triangle drops one level on the left half, gains one
        // level on the right half, and the newest value enters.
        sum -= sumOut;
        const std::uint32_t leaving = stack[static_cast<std::size_t>(stackStart)];
        sumOut -= leaving;
        const std::uint32_t entering = at(i + r + 1);
        stack[static_cast<std::size_t>(stackStart)] = entering;
        stackStart = stackStart + 1 == size ? 0 : stackStart + 1;
        sumIn += entering;
        sum += sumIn;
        // The value now at distance 0 moves from the incoming half to the outgoing one.
        const int centre = (stackStart + r) % size;
        const std::uint32_t middle = stack[static_cast<std::size_t>(centre)];
        sumOut += middle;
        sumIn -= middle;
    }
}

} // namespace

const StackBlurTables& GetStackBlurTables()
{
    return kTables;
}

int ClampStackBlurRadius(int radius)
{
    return std::clamp(radius, 2, kStackBlurMaxRadius);
}

void StackBlurSingleChannel(std::uint8_t* pixels, int width, int height, int stride, int radius)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const int r = ClampStackBlurRadius(radius);
    std::vector<std::uint32_t> stack(static_cast<std::size_t>(2 * r + 1));
    for (int y = 0; y < height; ++y)
        BlurLine(pixels + static_cast<std::ptrdiff_t>(y) * stride, width, 1, r, stack);
    for (int x = 0; x < width; ++x)
        BlurLine(pixels + x, height, stride, r, stack);
}

} // namespace Quorvel::JuceQuorvelLib
