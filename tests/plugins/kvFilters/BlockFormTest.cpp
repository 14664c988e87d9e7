/*
 * Checks that kvFilters processed a block at a time gives the same output and meter readings as
 * the same samples fed one by one, using a shared helper that takes a list of named cases. Each
 * case pairs a name with a function that sets fields on a kvFilters, so the comparison runs under
 * four settings.
 */
#include "FilterBlockForm.h"
#include "kvFilters.h"

TEST (FiltersBlockForm, GivesTheOutputAndMetersOfTheSampleBySampleForm)
{
    using Case = FilterBlockForm::Case<kvFilters>;
    // Order fields are zero-based indices into the radio options, so 2 selects "third" and 3
    // selects "fourth".
    constexpr int third = 2, fourth = 3;
    FilterBlockForm::expectBlockFormGivesPerSampleBits<kvFilters> ({
        Case{"the defaults", [] (kvFilters&) {}},
        Case{"fourth order at a high Q",
             [] (kvFilters& f)
             {
                 f.hpfOrder = f.lpfOrder = fourth;
                 f.hpfQ = f.lpfQ = 2.0f;
                 f.hpfFreq = 200.0f;
                 f.lpfFreq = 5000.0f;
             }},
        Case{"third order, both one-poles",
             [] (kvFilters& f)
             {
                 f.hpfOrder = f.lpfOrder = third;
                 f.hpfFreq = 100.0f;
                 f.lpfFreq = 8000.0f;
             }},
        Case{"the low-pass alone at third order",
             [] (kvFilters& f)
             {
                 // With the high-pass off, only the low-pass's stages shape the signal.
                 f.hpfOn = false;
                 f.lpfOrder = third;
             }},
    });
}
