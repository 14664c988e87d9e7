// The DSP object's block form leaves what the same samples fed one by one
// leave, in every mode: the output, every meter's peak block by block, and
// the filters' and side chains' state.

#include "kvDynamicEq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace DynamicEqBlockForm
{
// The sample rate that every object and filter in this file is reset to.
constexpr float rate = 48000.0f;
// Half a second at 48 kHz. This covers eight loud and eight quiet 3000-sample stretches of the
// bursts, and the late non-finite samples at 20003 and 22004.
constexpr int length = 24000;

// A named configuration. Its set function changes a freshly made DSP object before that object is
// reset.
struct ModeCase
{
    std::string name;
    std::function<void (kvDynamicEq&)> set;
};

// Compares the stored bits rather than using ==, so +0 and -0 count as different and a NaN can
// equal itself. The same holds for the double overload below.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// The same output: the same bits, or both NaN. Which of two NaNs an addition
// passes on depends on the order of its operands, which a vectorised loop may
// swap; the processor turns any NaN output into 0.
bool sameOutput (float a, float b)
{
    // For example, a NaN from either form matches a NaN from the other even if their payloads
    // differ. A finite value must match bit for bit.
    return sameBits (a, b) || (std::isnan (a) && std::isnan (b));
}

// Noise in bursts that push every band above and below a -30 dB threshold,
// with samples near the float limit, where a band's output overflows to
// infinity. With nonFinite, a NaN and an infinity follow late in the signal:
// the DSP object is never handed them, but both forms must still agree.
std::vector<float> bursts (unsigned seed, float loud, bool nonFinite)
{
    // A fixed seed gives both forms identical input and makes a failure repeatable.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (static_cast<std::size_t> (length));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = uniform (generator) * ((i / 3000) % 2 == 0 ? loud : 0.001f);
    // These near-limit samples sit inside the first loud stretch (0 to 2999 is loud, 3000 to 5999
    // quiet, so 4001 is quiet-level noise replaced by these values). Both signs are used so the
    // filters' sums can overflow either way.
    x[4001] = 3e38f;
    x[4002] = -3.4e38f;
    x[9002] = std::numeric_limits<float>::max();
    // Only the second pass of the test sets these. They land in the last quiet and loud stretches,
    // so most of the signal runs before them.
    if (nonFinite)
    {
        x[20003] = std::numeric_limits<float>::quiet_NaN();
        x[22004] = std::numeric_limits<float>::infinity();
    }
    return x;
}

// Every side chain gets a -30 dB threshold and ratio 4 first, so the case only states what
// differs. Reset comes last, so the two objects built from one case start from the same state.
std::unique_ptr<kvDynamicEq> eqWith (const ModeCase& c)
{
    auto dsp = std::make_unique<kvDynamicEq>();
    for (auto& sc : dsp->sideChains)
    {
        sc.settings.thresholdDb = -30.0f;
        sc.settings.ratio = 4.0f;
    }
    c.set (*dsp);
    dsp->reset (rate);
    return dsp;
}

// Compares, bit for bit, each band's four left and right filter state values, each side chain's
// two states, and every field of both channels' peak-hold sensors, including the whole envelope
// ring.
void expectSameState (const kvDynamicEq& a, const kvDynamicEq& b)
{
    for (int k = 0; k < kvDynamicEq::numBands; ++k)
    {
        SCOPED_TRACE ("band " + std::to_string (k));
        for (std::size_t s = 0; s < 4; ++s)
        {
            EXPECT_TRUE (sameBits (a.bands[k].leftState[s], b.bands[k].leftState[s])) << s;
            EXPECT_TRUE (sameBits (a.bands[k].rightState[s], b.bands[k].rightState[s])) << s;
        }
        const auto& x = a.sideChains[k];
        const auto& y = b.sideChains[k];
        EXPECT_TRUE (sameBits (x.stateLeft, y.stateLeft));
        EXPECT_TRUE (sameBits (x.stateRight, y.stateRight));
        // Pairs the two objects' sensors channel by channel, so one loop checks left and right
        // alike.
        const std::pair<const Zorv::PeakHoldSensorMono<15360>*, const Zorv::PeakHoldSensorMono<15360>*>
            channels[]{{&x.sensor.left, &y.sensor.left}, {&x.sensor.right, &y.sensor.right}};
        for (const auto& [p, q] : channels)
        {
            EXPECT_TRUE (sameBits (p->envelope, q->envelope));
            EXPECT_TRUE (sameBits (p->heldPeak, q->heldPeak));
            EXPECT_EQ (p->writeIndex, q->writeIndex);
            EXPECT_EQ (p->holdCounter, q->holdCounter);
            EXPECT_EQ (std::memcmp (p->envelopeRing, q->envelopeRing, sizeof p->envelopeRing), 0);
        }
    }
}
} // namespace DynamicEqBlockForm

TEST (DynamicEqBlockForm, GivesTheOutputMetersAndStateOfTheSampleBySampleForm)
{
    using namespace DynamicEqBlockForm;
    // Switches to attack/release mode 1 with the same attack and release on every band. The
    // "variable, gains and Q" case reuses it.
    const auto variable = [] (kvDynamicEq& d)
    {
        d.attRelMode = 1;
        for (int k = 0; k < kvDynamicEq::numBands; ++k)
        {
            d.attackMs[k] = 10.0f;
            d.releaseMs[k] = 80.0f;
        }
    };
    const ModeCase cases[] = {
        {"relative", [] (kvDynamicEq&) {}},
        {"variable, gains and Q",
         [variable] (kvDynamicEq& d)
         {
             variable (d);
             // Boosts, cuts and Qs that differ per band, so each band's filter has its own
             // coefficients.
             const float gains[]{6.0f, -12.0f, 20.0f, -3.0f}, qs[]{0.5f, 2.0f, 10.0f, 1.0f};
             for (int k = 0; k < kvDynamicEq::numBands; ++k)
             {
                 d.bands[k].settings.gainDb = gains[k];
                 d.bands[k].settings.q = qs[k];
             }
         }},
        {"linked",
         [] (kvDynamicEq& d)
         {
             d.sideChains[0].settings.link = true;
             d.sideChains[3].settings.link = true;
         }},
        {"band bypassed", [] (kvDynamicEq& d) { d.bandBypass[1] = true; }},
        {"solo",
         [] (kvDynamicEq& d)
         {
             // Band 3 is both soloed and bypassed, so the solo path is tried with a bypassed
             // member.
             d.solo[2] = true;
             d.solo[3] = true;
             d.bandBypass[3] = true;
             d.bands[2].settings.gainDb = 9.0f;
         }},
        {"bypass", [] (kvDynamicEq& d) { d.bypass = true; }},
        {"sensor hold", [] (kvDynamicEq& d) { d.sideChains[1].settings.peakHoldMs = 2.0f; }},
    };
    // Each case runs twice: once on finite bursts, once with the NaN and infinity added.
    for (const bool nonFinite : {false, true})
    {
        // Different seeds and loudness per channel make left and right differ, which the linked
        // case needs in order to matter.
        const auto left = bursts (1, 0.5f, nonFinite), right = bursts (2, 0.3f, nonFinite);
        for (const auto& c : cases)
            for (const int blockSize : {512, 61, 1})
            {
                SCOPED_TRACE (c.name + (nonFinite ? ", non-finite input" : "") + ", blocks of " +
                              std::to_string (blockSize));
                // Two fresh objects per case and block size. One is fed whole blocks, the other
                // single samples.
                auto blocks = eqWith (c), samples = eqWith (c);
                // processBlock overwrites its buffers in place, so it gets copies. The per-sample
                // form reads the untouched originals.
                auto l = left, r = right;
                int mismatches = 0;
                // Stops after the first block that mismatches, so one divergence does not flood
                // the log.
                for (int start = 0; start < length && mismatches == 0; start += blockSize)
                {
                    // The last block may be short. For example, 24000 = 393 × 61 + 27, so with
                    // blocks of 61 the final block holds 27 samples.
                    const int n = std::min (blockSize, length - start);
                    blocks->processBlock (Zorv::DspBlock{l.data() + start, r.data() + start, nullptr, n});
                    for (int i = start; i < start + n; ++i)
                    {
                        const auto at = static_cast<std::size_t> (i);
                        const auto y = samples->process ({left[at], right[at]});
                        // A bool adds as 0 or 1, so this counts the samples where either channel
                        // differs.
                        mismatches += !sameOutput (y.left, l[at]) || !sameOutput (y.right, r[at]);
                    }
                    // Compares the six meters' block peaks after every block, before they are
                    // published.
                    for (std::size_t m = 0; m < 6; ++m)
                        mismatches += !sameBits (blocks->blockPeaks[m].left, samples->blockPeaks[m].left) ||
                                      !sameBits (blocks->blockPeaks[m].right, samples->blockPeaks[m].right);
                    EXPECT_EQ (mismatches, 0) << "in the block from sample " << start;
                    // Both objects publish at the same points, so their meters run alike into the
                    // next block.
                    blocks->publishPeakLevels();
                    samples->publishPeakLevels();
                }
                // The state is checked once, after the whole signal has run through.
                expectSameState (*blocks, *samples);
            }
    }
}

// Both forms of the parallel band filters, the scalar one (for a CPU without
// stereo lanes) and the one the CPU takes, give the outputs, levels and
// states of the bands' and sensors' process().
TEST (DynamicEqBlockForm, BothFormsOfTheBandFiltersGiveTheSampleBySampleResult)
{
    using namespace DynamicEqBlockForm;
    constexpr int bandCount = kvDynamicEq::numBands;
    // The row capacity. The largest block size, 512, fits in one row.
    constexpr std::size_t rowLength = 512;
    using Passes = ParallelBandPasses<bandCount, 15360, rowLength>;
    using Sensor = Passes::Sensor;
    // Four band-pass filters, each with a different frequency and Q, each feeding its own sensor
    // with a 20 ms release.
    struct Bands
    {
        Zorv::Biquad::EqBandStereo filters[bandCount];
        Sensor sensors[bandCount];

        Bands()
        {
            const float freqs[]{100.0f, 1000.0f, 6000.0f, 15000.0f}, qs[]{0.5f, 2.0f, 10.0f, 1.0f};
            for (int k = 0; k < bandCount; ++k)
            {
                filters[k].settings.shape = Zorv::Biquad::Shape::BandPass;
                filters[k].settings.freq = freqs[k];
                filters[k].settings.q = qs[k];
                filters[k].reset (rate);
                sensors[k].envelopeReleaseMs = 20.0f;
                sensors[k].reset (rate);
            }
        }
    };
    const auto left = bursts (3, 0.7f, false), right = bursts (4, 0.2f, false);
    // The scalar form and the form the CPU takes. Each gets an array of pointers to the bands'
    // sensors.
    const std::function<void (Bands&, float*, float*, Passes::Rows, Passes::Rows, std::size_t)> forms[] = {
        [] (Bands& b, float* l, float* r, Passes::Rows out, Passes::Rows levels, std::size_t n)
        {
            Sensor* sensors[bandCount];
            for (int k = 0; k < bandCount; ++k)
                sensors[k] = &b.sensors[k];
            Passes::processInScalars (b.filters, sensors, l, r, out, levels, n);
        },
        [] (Bands& b, float* l, float* r, Passes::Rows out, Passes::Rows levels, std::size_t n)
        {
            Sensor* sensors[bandCount];
            for (int k = 0; k < bandCount; ++k)
                sensors[k] = &b.sensors[k];
            Passes::process (b.filters, sensors, l, r, out, levels, n);
        },
    };
    for (std::size_t form = 0; form < std::size (forms); ++form)
        for (const int blockSize : {512, 61, 1})
        {
            SCOPED_TRACE ((form == 0 ? std::string ("scalars") : std::string ("the CPU's form")) +
                          ", blocks of " + std::to_string (blockSize));
            auto blocks = std::make_unique<Bands>(), samples = std::make_unique<Bands>();
            // 2 channels × 4 bands of output rows, then as many level rows, each 512 floats long:
            // 8192 floats in all.
            std::vector<float> rows (2 * 2 * bandCount * rowLength);
            const auto out = reinterpret_cast<Passes::Rows> (rows.data());
            // The level rows follow the 2 × bandCount output rows in the same buffer.
            const auto levels = out + 2 * bandCount;
            auto l = left, r = right;
            int mismatches = 0;
            for (int start = 0; start < length && mismatches == 0; start += blockSize)
            {
                const int n = std::min (blockSize, length - start);
                forms[form](*blocks, l.data() + start, r.data() + start, out, levels, std::size_t (n));
                for (int i = 0; i < n; ++i)
                {
                    const auto at = static_cast<std::size_t> (start + i);
                    // Rows alternate by channel: row 2k holds band k's left channel and row 2k + 1
                    // its right.
                    for (std::size_t k = 0; k < bandCount; ++k)
                    {
                        const auto y = samples->filters[k].process ({left[at], right[at]});
                        // The sensor reads the filter's output, as it does in the block forms.
                        const auto e = samples->sensors[k].process (y);
                        mismatches +=
                            !sameBits (y.left, out[2 * k][i]) || !sameBits (y.right, out[2 * k + 1][i]) ||
                            !sameBits (e.left, levels[2 * k][i]) || !sameBits (e.right, levels[2 * k + 1][i]);
                    }
                }
                EXPECT_EQ (mismatches, 0) << "in the block from sample " << start;
            }
            // After the last block, both sets of filters and sensors must hold the same state bit
            // for bit.
            for (std::size_t k = 0; k < bandCount; ++k)
            {
                for (std::size_t s = 0; s < 4; ++s)
                {
                    EXPECT_TRUE (
                        sameBits (blocks->filters[k].leftState[s], samples->filters[k].leftState[s]));
                    EXPECT_TRUE (
                        sameBits (blocks->filters[k].rightState[s], samples->filters[k].rightState[s]));
                }
                const std::pair<const Zorv::PeakHoldSensorMono<15360>*,
                                const Zorv::PeakHoldSensorMono<15360>*>
                    channels[]{{&blocks->sensors[k].left, &samples->sensors[k].left},
                               {&blocks->sensors[k].right, &samples->sensors[k].right}};
                for (const auto& [p, q] : channels)
                {
                    EXPECT_TRUE (sameBits (p->envelope, q->envelope));
                    EXPECT_TRUE (sameBits (p->heldPeak, q->heldPeak));
                    EXPECT_EQ (p->writeIndex, q->writeIndex);
                    EXPECT_EQ (p->holdCounter, q->holdCounter);
                    EXPECT_EQ (std::memcmp (p->envelopeRing, q->envelopeRing, sizeof p->envelopeRing), 0);
                }
            }
        }
}
