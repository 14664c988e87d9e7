/*
 * Checks that kvEqualizer's processBlock gives the same bits as its process() fed one sample at a
 * time, through the FilterBlockForm harness. It covers four settings: the defaults, every stage
 * engaged, fourth-order resonant filters with a band switched off, and a first-order high-pass on
 * its own.
 */
#include "FilterBlockForm.h"
#include "kvEqualizer.h"

TEST (EqualizerBlockForm, GivesTheOutputAndMetersOfTheSampleBySampleForm)
{
    using Case = FilterBlockForm::Case<kvEqualizer>;
    FilterBlockForm::expectBlockFormGivesPerSampleBits<kvEqualizer> ({
        Case{"the defaults", [] (kvEqualizer&) {}},
        Case{"every section and both one-poles",
             [] (kvEqualizer& eq)
             {
                 // Order 3 on both sides with every band at +6 dB, so that no stage of the chain
                 // is left passing its input unchanged.
                 eq.hpfOrder = 3;
                 eq.lpfOrder = 3;
                 eq.hpfFreq = 60.0f;
                 eq.lpfFreq = 9000.0f;
                 for (auto& band : eq.cascade.settings)
                     band.gainDb = 6.0f;
             }},
        Case{"fourth-order filters around resonant bands",
             [] (kvEqualizer& eq)
             {
                 eq.hpfOrder = 4;
                 eq.lpfOrder = 4;
                 eq.hpfQ = eq.lpfQ = 10.0f;
                 eq.cascade.settings[1] = {Zorv::Biquad::Shape::Bell, 1000.0f, 20.0f, 10.0f};
                 // Band 2 is switched off while the bands around it stay active, so a bypassed
                 // band sits between working ones.
                 eq.bandShape[2] = static_cast<int> (Zorv::Biquad::Shape::Off);
             }},
        Case{"a first-order high-pass alone",
             [] (kvEqualizer& eq)
             {
                 eq.hpfOrder = 1;
                 eq.hpfFreq = 300.0f;
                 for (int k = 0; k < kvEqualizer::numBands; ++k)
                     eq.bandShape[k] = static_cast<int> (Zorv::Biquad::Shape::Off);
             }},
    });
}
