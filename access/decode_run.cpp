// The decode run: restart search, positioning, and the sequence loop taken
// one frame at a time.

#include "access/decode_run.h"

#include <unistd.h>

#include <algorithm>

#include "access/access.h"
#include "decoder/decoder.h"
#include "base/hooks.h"
#include "container/transport.h"

namespace {

// The decoder's hand-outs reach the run through the frameOut hook's cookie
// for the one call of Next, also when a fatal error unwinds it.
class Collecting {
public:
    explicit Collecting(DecodeRun *run) : before_(Hooks().frameOut.cookie) { Hooks().frameOut.cookie = run; }
    ~Collecting() { Hooks().frameOut.cookie = before_; }
    Collecting(const Collecting &) = delete;
    Collecting &operator=(const Collecting &) = delete;

private:
    void *before_;
};

}  // namespace

int RestartPicture(const MpegInfo *info, int n)
{
    // A run from the I-picture at entry k numbers its frames k, k + 1, ...:
    // the first come from the B-pictures that follow k in coding order but
    // are shown before it, which need the reference before k and so are
    // wrong unless the run started earlier. Frame n is right from k when it
    // is not one of them: k + (leading B-pictures of k) <= n.
    for (int k = std::min(n, info->picCount - 1); k > 0; k--) {
        if (info->picIndex[k].type != 'I')
            continue;
        int leading = 0;
        while (k + 1 + leading < info->picCount && info->picIndex[k + 1 + leading].type == 'B')
            leading++;
        if (k + leading <= n)
            return k;
    }
    return 0;
}

void DecodeRun::Take(const DecoderFrame &frame, int offset, int stride, int rows, int n)
{
    if (got_ && taken_.number == n)
        return;  // the second field of the frame taken
    int cw = frame.codedWidth;
    taken_.frame = frame;
    taken_.number = n;
    taken_.fields = cw > 0 && stride > cw;
    taken_.rows = taken_.fields ? FieldRows(frame, offset) : rows;
    taken_.width = currentInfo->width;
    taken_.height = currentInfo->height;
    got_ = true;
}

DecodeRun::DecodeRun(int first)
{
    MpegInfo *info = currentInfo;
    int k = RestartPicture(info, first);
    restart_ = number_ = k;
    int64_t picture = info->picIndex[k].offset;
    // A system stream restarts at a pack start before the picture, so that
    // the packet layer never begins inside a packet; a transport stream at
    // the packet that holds the picture's start code.
    int64_t start = DecoderInput().transportStream ? TransportPacketStart(picture)
                    : systemStream  ? FindPackStartBefore(picture)
                                    : picture;
    lseek(DecoderInput().fd, start, SEEK_SET);
    info->frameNumber = k;
    DecoderInitInput();
    DecoderRestartAt(picture);
    // A file's first listed I-picture may be followed by B-pictures shown
    // before it whose forward reference is not in the file: not listed,
    // they are not decoded either.
    if (k == 0)
        DecoderPassOverBPicturesBefore(info->picCount > 1 ? (int64_t)info->picIndex[1].offset : INT64_MAX);
    // Whatever sequence and GOP headers lie in the way, and the header of
    // the restart picture; a run decodes one sequence run whatever it says.
    DecoderReadHeaders();
    picture_ = PictureReadLast();
}

DecodeRun::~DecodeRun()
{
    if (sequenceOpen_)
        DecoderEndSequence();
}

int DecodeRun::PictureReadLast() const
{
    const MpegInfo *info = currentInfo;
    int64_t at = DecoderInputOffset();
    // The last entry that starts before the input's position.
    int lo = 0, hi = info->picCount;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (info->picIndex[mid].offset < at)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

void DecodeRun::Step()
{
    switch (state_) {
    case State::BeginSequence:
        DecoderBeginSequence();
        sequenceOpen_ = true;
        inSequence_ = 0;
        state_ = State::Picture;
        break;
    case State::Picture:
        // A field pair takes two index entries for one frame number: from
        // there on the numbers and the entries part.
        if (picture_ != number_)
            lockstep_ = false;
        Hooks().decodePicture(number_, inSequence_);
        if (!DecoderSecondFieldPending()) {
            number_++;
            inSequence_++;
        }
        state_ = State::AfterPicture;
        break;
    case State::AfterPicture:
        switch (DecoderReadHeaders()) {
        case 0:
            state_ = State::Flush;
            break;
        case 2:
            // A first field alone before a GOP or sequence header: a frame
            // of its own, as the index lists it; the headers are read on
            // next step.
            DecoderEndLoneField(number_, inSequence_);
            number_++;
            inSequence_++;
            break;
        default:
            picture_ = PictureReadLast();
            state_ = State::Picture;
            break;
        }
        break;
    case State::Flush:
        if (DecoderSecondFieldPending()) {
            // A first field whose second never came: a frame of its own, as
            // the index lists it, so that the next sequence's frames keep
            // their numbers. One hand-out a step: the flush follows.
            DecoderEndLoneField(number_, inSequence_);
            number_++;
            inSequence_++;
            break;
        }
        if (inSequence_ > 0)
            DecoderFlushLastFrame(number_);
        state_ = State::EndSequence;
        break;
    case State::EndSequence:
        DecoderEndSequence();
        sequenceOpen_ = false;
        currentInfo->frameNumber = number_;
        if (DecoderReadHeaders() != 1) {
            state_ = State::Ended;
        } else {
            picture_ = PictureReadLast();
            state_ = State::BeginSequence;
        }
        break;
    case State::Ended:
        break;
    }
}

bool DecodeRun::Next(HandedFrame *frame)
{
    int fd = DecoderInput().fd;
    // Something else may have read the file between two calls.
    if (resumeAt_ >= 0)
        lseek(fd, resumeAt_, SEEK_SET);
    got_ = stopped_ = false;
    {
        Collecting scope(this);
        while (!got_ && state_ != State::Ended && !stopped_)
            Step();
    }
    resumeAt_ = lseek(fd, 0, SEEK_CUR);
    if (!got_)
        return false;
    handed_ = taken_.number;
    *frame = taken_;
    return true;
}

bool DecodeRun::CanContinueTo(int n) const
{
    const MpegInfo *info = currentInfo;
    if (state_ == State::Ended || n <= handed_ || n >= info->picCount)
        return false;
    int k = RestartPicture(info, n);
    // A run made for n starts where this one did: it is this run, whatever
    // its frame numbers do. From a later restart picture it decodes what
    // this one goes on to decode only while the numbers go with the entries.
    return k == restart_ || (lockstep_ && k > restart_ && k <= picture_ + 1);
}

bool DecodeRun::Reliable(int n) const
{
    if (n < 0 || n >= currentInfo->picCount)
        return false;
    int k = RestartPicture(currentInfo, n);
    return k == restart_ || (lockstep_ && k > restart_);
}
