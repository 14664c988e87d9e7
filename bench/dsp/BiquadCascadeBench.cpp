#include "dsp/BiquadCascade.h"

#include "BenchSignal.h"

#include <array>

// Arithmetic per channel and sample: N sections of 1 multiplication and 4 fused
// multiply-adds each in double (the direct form I of EqBandStereo), 4 history
// moves and the output's rounding to float per section; twice that per stereo
// sample.

namespace
{
using namespace Zorv;
using Biquad::Shape;

template <std::size_t N>
void runCascade (benchmark::State& state, const std::array<Biquad::Settings, N>& settings)
{
    Biquad::Cascade<N> cascade;
    cascade.settings = settings;
    cascade.reset (Bench::benchRate);
    Bench::runStereo (state, cascade);
}

// The equaliser: four bands, fourth-order high- and low-pass.
void Cascade8 (benchmark::State& state)
{
    runCascade<8> (state, {{{Shape::LowShelf, 100.0f, 3.0f, 0.707f},
                            {Shape::Bell, 200.0f, -2.0f, 1.0f},
                            {Shape::Bell, 2000.0f, 4.0f, 1.0f},
                            {Shape::HighShelf, 12000.0f, -3.0f, 0.707f},
                            {Shape::HighPass, 30.0f, 0.0f, 0.707f},
                            {Shape::HighPass, 30.0f, 0.0f, 0.707f},
                            {Shape::LowPass, 18000.0f, 0.0f, 0.707f},
                            {Shape::LowPass, 18000.0f, 0.0f, 0.707f}}});
}
ZORV_DSP_BENCHMARK (Cascade8);

// The filters plug-in: fourth-order high- and low-pass.
void Cascade4 (benchmark::State& state)
{
    runCascade<4> (state, {{{Shape::HighPass, 80.0f, 0.0f, 0.54f},
                            {Shape::HighPass, 80.0f, 0.0f, 1.31f},
                            {Shape::LowPass, 12000.0f, 0.0f, 0.54f},
                            {Shape::LowPass, 12000.0f, 0.0f, 1.31f}}});
}
ZORV_DSP_BENCHMARK (Cascade4);
} // namespace
