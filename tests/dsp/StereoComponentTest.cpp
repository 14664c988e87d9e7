/*
 * Checks a stereo wrapper that holds a left and a right component of one type. The probes append
 * each call to a shared string, so the tests can see that processing runs left before right, that
 * components of mono samples are wrapped too, and in what order reset and update reach the
 * channels.
 */
#include "dsp/StereoComponent.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Records every call into a shared log so that the order across channels shows.
struct Log
{
    std::string text;
};

class FloatProbe : public Zorv::ComponentBase<float>
{
public:
    Log* log = nullptr;
    char name = '?';
    float gain = 1.0f;

    float process (float x) override
    {
        log->text += name;
        log->text += 'p';
        return gain * x;
    }
    void update() override
    {
        log->text += name;
        log->text += 'u';
    }
};

class MonoProbe : public Zorv::ComponentBase<Zorv::Mono<float>>
{
public:
    Zorv::Mono<float> process (Zorv::Mono<float> x) override { return {x.value + 1.0f}; }
};

// Names its channels L and R and logs P before calling the base update, so the pair's own update
// shows in the log.
class ProbePair : public Zorv::StereoComponent<float, FloatProbe>
{
public:
    explicit ProbePair (Log& log)
    {
        left.log = &log;
        left.name = 'L';
        right.log = &log;
        right.name = 'R';
    }

    void update() override
    {
        left.log->text += "P";
        StereoComponent::update();
    }
};
} // namespace

TEST (StereoComponent, ProcessesEachChannelWithItsOwnComponentLeftFirst)
{
    Log log;
    ProbePair pair (log);
    pair.left.gain = 2.0f;
    pair.right.gain = -3.0f;
    const auto y = pair.process ({1.5f, 0.25f});
    EXPECT_FLOAT_EQ (y.left, 3.0f);
    EXPECT_FLOAT_EQ (y.right, -0.75f);
    EXPECT_EQ (log.text, "LpRp");
}

TEST (StereoComponent, WrapsComponentsOfMonoSamples)
{
    Zorv::StereoComponent<float, MonoProbe> pair;
    const auto y = pair.process ({1.0f, -4.0f});
    EXPECT_FLOAT_EQ (y.left, 2.0f);
    EXPECT_FLOAT_EQ (y.right, -3.0f);
}

TEST (StereoComponent, ResetRatesTheChannelsThenRunsThePairsOwnUpdate)
{
    Log log;
    ProbePair pair (log);
    pair.reset (96000.0f);
    // Each channel's reset ends with its own update; the pair's override comes last.
    EXPECT_EQ (log.text, "LuRuPLuRu");
    // After P, the base update runs both channel updates again, which gives the trailing LuRu. The
    // pair's own sampleRate is left at 1.
    EXPECT_EQ (pair.left.sampleRate, 96000.0f);
    EXPECT_EQ (pair.right.sampleRate, 96000.0f);
    EXPECT_EQ (pair.sampleRate, 1.0f);
}
