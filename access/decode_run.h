// A decode run that is asked for frames: it starts at the restart picture of
// the frame it is made for and hands out one frame a call, in display order,
// until the file ends or the caller stops asking.
//
//     DecodeRun run(first);
//     HandedFrame frame;
//     while (run.Next(&frame)) ... pixels.SendFrame(frame) ...
//
// It drives the one decoder, so one run exists at a time.
#pragma once

#include <cstdint>
#include <sys/types.h>

#include "analysis/mpeg_info.h"
#include "decoder/decoder.h"

// One frame as the decoder handed it out. The planes belong to the decoder's
// frame store (or to the frame cache) and hold the frame until the next call
// of Next.
struct HandedFrame {
    DecoderFrame frame;
    int number = -1;
    int fields = 0;           // 1: interlaced, sent as its two fields
    int rows = 0;             // the rows handed over (of each field, for fields)
    int width = 0, height = 0;  // the record's picture size when it was handed out
};

class DecodeRun {
public:
    // Positions the decoder at the restart picture of frame first (which
    // the caller has checked lies in the picture index).
    explicit DecodeRun(int first);
    // Ends the sequence run the decoder is in; the frames not asked for are
    // never decoded.
    ~DecodeRun();
    DecodeRun(const DecodeRun &) = delete;
    DecodeRun &operator=(const DecodeRun &) = delete;

    // The next frame; false when the file has ended or Stop was called
    // during the call (by a hook).
    bool Next(HandedFrame *frame);
    // Ends the call of Next under way after the step it is in.
    void Stop() { stopped_ = true; }
    // A frame the decoder hands out during Next, through the frameOut
    // hook, whose cookie is this run meanwhile (the second field of the
    // frame taken is the same frame).
    void Take(const DecoderFrame &frame, int offset, int stride, int rows, int n);

    // The frame number the run started with (its restart picture).
    int Restart() const { return restart_; }
    // The number of the next frame Next hands out, as far as it is known.
    int NextNumber() const { return handed_ + 1 > restart_ ? handed_ + 1 : restart_; }
    // The number of the frame Next handed out last (in any call), or -1.
    int LastHanded() const { return handed_; }
    // Whether going on gives frame n exactly as a run made for n would:
    // n lies after the frames handed out, and its restart picture is this
    // run's, or (while the run's frame numbers still go with the index
    // entries) a later one not after the picture the decoder stands at.
    bool CanContinueTo(int n) const;
    // Whether frame n, handed out by this run, is the frame a run made for
    // n gives: its restart picture is this run's, or (numbers in step with
    // the entries) a later one, so it depends on no picture before the restart.
    bool Reliable(int n) const;

private:
    enum class State { BeginSequence, Picture, AfterPicture, Flush, EndSequence, Ended };
    void Step();
    // The picture index entry whose header the decoder has just read.
    int PictureReadLast() const;

    State state_ = State::BeginSequence;
    int restart_;
    int number_;          // the number the next picture decoded gives its frame
    int inSequence_ = 0;  // frames finished in this sequence run
    int handed_ = -1;     // the last frame number handed out
    int picture_ = -1;    // index entry of the picture read last
    bool lockstep_ = true;
    bool sequenceOpen_ = false;
    off_t resumeAt_ = -1;  // where the input reads on when the run goes on
    HandedFrame taken_;    // the frame handed out in this call of Next
    bool got_ = false;
    bool stopped_ = false;
};

// The restart picture of a run for frame n: the last I-picture from which
// frame n and every reference it depends on are decoded, or entry 0.
int RestartPicture(const MpegInfo *info, int n);
