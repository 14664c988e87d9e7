/*
 * Counts the frames of a FLAC file by decoding it fully through libFLAC callbacks that share one
 * Tally. The write callback adds each frame's block size, the metadata callback records the length
 * declared in STREAMINFO, and the error callback marks damage. The count is returned only if
 * decoding reached the end and the MD5 check at finish passed. It also requires that no error was
 * reported and that the count matches any declared length.
 */
#include "host/FlacStream.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace Zorv::Host
{
namespace
{
struct Tally
{
    juce::int64 frames = 0;
    juce::int64 declaredFrames = 0; // 0: not stated
    bool damaged = false;
};

FLAC__StreamDecoderWriteStatus countFrames (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                            const FLAC__int32* const*, void* tally)
{
    static_cast<Tally*> (tally)->frames += frame->header.blocksize;
    // The decoded samples are not kept; continuing lets decoding run to the end.
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void readDeclaredLength (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* tally)
{
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        static_cast<Tally*> (tally)->declaredFrames = (juce::int64)metadata->data.stream_info.total_samples;
}

void noteDamage (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* tally)
{
    // Every reported decoder error marks the file damaged, including ones the decoder recovers
    // from.
    static_cast<Tally*> (tally)->damaged = true;
}
} // namespace

std::optional<juce::int64> countIntactFlacFrames (const juce::File& file)
{
    // The deleter frees the decoder on every return path, including the early failures.
    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (
        FLAC__stream_decoder_new(), &FLAC__stream_decoder_delete);
    if (decoder == nullptr)
        return std::nullopt;

    Tally tally;
    // MD5 checking has to be switched on before init for finish to report a mismatch.
    FLAC__stream_decoder_set_md5_checking (decoder.get(), true);
    if (FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), countFrames,
                                        readDeclaredLength, noteDamage,
                                        &tally) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return std::nullopt;

    const bool decoded = FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    // finish returns false when the decoded audio's MD5 differs from the stored one.
    const bool signatureMatches = FLAC__stream_decoder_finish (decoder.get());
    if (!decoded || !signatureMatches || tally.damaged ||
        (tally.declaredFrames != 0 && tally.frames != tally.declaredFrames))
        return std::nullopt;
    return tally.frames;
}
} // namespace Zorv::Host
