#include "dsp/Biquad.h"

#include "BenchSignal.h"

#include <array>
#include <cmath>

// Arithmetic each band states, per channel and sample (so twice per stereo sample),
// in double on a float input and output:
//   EqBandStereo:  1 multiplication and 4 fused multiply-adds, 4 state moves
//   EqBand6Stereo: the same plus 1 division, the six coefficients read through a pointer
// Only the last two multiply-adds depend on the previous output. Reference_Biquad
// runs exactly that arithmetic on local variables in a bare loop: the bands should
// cost at most twice as much.

namespace
{
using namespace Zorv;

const Biquad::Settings bell{Biquad::Shape::Bell, 1000.0f, 6.0f, 0.707f};

template <typename Band>
void runBand (benchmark::State& state)
{
    Band band;
    band.settings = bell;
    band.reset (Bench::benchRate);
    Bench::runStereo (state, band);
}

void EqBandStereo (benchmark::State& state)
{
    runBand<Biquad::EqBandStereo> (state);
}
ZORV_DSP_BENCHMARK (EqBandStereo);

void EqBand6Stereo (benchmark::State& state)
{
    runBand<Biquad::EqBand6Stereo> (state);
}
ZORV_DSP_BENCHMARK (EqBand6Stereo);

void Reference_Biquad (benchmark::State& state)
{
    const auto c = Biquad::calcCoeffs5 (bell, Bench::benchRate);
    const auto& input = Bench::testSignal();
    double lx1 = 0, lx2 = 0, ly1 = 0, ly2 = 0, rx1 = 0, rx2 = 0, ry1 = 0, ry2 = 0;
    for (auto _ : state)
    {
        Stereo<float> sum{};
        for (const auto& x : input)
        {
            const double lx = x.left, rx = x.right;
            double l = c[1] * lx1;
            l = std::fma (c[0], lx, l);
            l = std::fma (c[2], lx2, l);
            l = std::fma (-c[3], ly1, l);
            l = std::fma (-c[4], ly2, l);
            double r = c[1] * rx1;
            r = std::fma (c[0], rx, r);
            r = std::fma (c[2], rx2, r);
            r = std::fma (-c[3], ry1, r);
            r = std::fma (-c[4], ry2, r);
            lx2 = lx1, lx1 = lx, ly2 = ly1, ly1 = l;
            rx2 = rx1, rx1 = rx, ry2 = ry1, ry1 = r;
            sum += Stereo<float>{static_cast<float> (l), static_cast<float> (r)};
        }
        benchmark::DoNotOptimize (sum);
    }
    Bench::countStereoSamples (state);
}
ZORV_DSP_BENCHMARK (Reference_Biquad);
} // namespace
