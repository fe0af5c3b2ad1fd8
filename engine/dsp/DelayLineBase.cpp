#include "engine/dsp/DelayLineBase.h"

namespace Quorvel::dsp {

template <typename T>
T DelayLineBase<T>::ReadInterpolated(int32_t delay, float fraction) const
{
    const T y0 = Read(delay - 1); // one sample newer than y1
    const T y1 = Read(delay);
    const T y2 = Read(delay + 1);
    const T y3 = Read(delay + 2);
    const T t = static_cast<T>(fraction);
    const T c1 = (y2 - y0) * T(0.5);
    const T c2 = (y0 + y2) * T(0.5) - y1;
    const T c3 = T(4.5) * (y2 - y1) - T(1.5) * (y3 - y0);
    const T c4 = T(2.5) * (y3 - y0) - T(7.5) * (y2 - y1);
    const T c5 = T(3) * (y2 - y1) + y0 - y3;
    return y1 + t * (c1 + t * (c2 + t * (c3 + t * (c4 + t * c5))));
}

template class DelayLineBase<float>;

} // namespace Quorvel::dsp
