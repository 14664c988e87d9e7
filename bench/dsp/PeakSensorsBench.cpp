/*
 * Benchmarks two peak sensors through the shared stereo runner. One is a pair of mono peak sensors
 * with a 1 ms envelope release on each channel. The other is a heap-held stereo peak-hold sensor
 * with a 20 ms release and a 5 ms hold. Each sensor's times are set before it is reset to the
 * bench rate.
 */
#include "dsp/PeakSensors.h"

#include "BenchSignal.h"

namespace
{
using namespace Zorv;

template <typename Sensor>
void runStereo (benchmark::State& state, Sensor& sensor)
{
    Bench::runStereo (state, sensor);
}

void PeakSensorMono_TwoChannels (benchmark::State& state)
{
    StereoComponent<float, PeakSensorMono> sensor;
    sensor.left.envelopeReleaseMs = 1.0f;
    sensor.right.envelopeReleaseMs = 1.0f;
    sensor.reset (Bench::benchRate);
    runStereo (state, sensor);
}
ZORV_DSP_BENCHMARK (PeakSensorMono_TwoChannels);

void PeakHoldSensorStereo_15360 (benchmark::State& state)
{
    Bench::Heap<PeakHoldSensorStereo<15360>> sensor;
    sensor->envelopeReleaseMs = 20.0f;
    sensor->envelopeHoldMs = 5.0f;
    sensor->reset (Bench::benchRate);
    runStereo (state, *sensor);
}
ZORV_DSP_BENCHMARK (PeakHoldSensorStereo_15360);
} // namespace
