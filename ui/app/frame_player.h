// Playing: which frame is due on screen, from the frame play started at,
// the stream's frame rate and the clock. The clock runs on whatever the
// decoding costs; frames the screen could not keep up with are skipped,
// never the time.
#pragma once

class CFramePlayer {
public:
    // Seconds on a steady clock; tests put a clock of their own in.
    using Clock = double (*)();
    static double SteadySeconds();

    void Start(int from, double frameRate);
    void Stop() { m_bPlaying = false; }
    bool Playing() const { return m_bPlaying; }
    // The frame due now: from + the frame periods passed since Start.
    int Due() const;
    // The frame shown for the due one, so that skipped frames are counted.
    void Shown(int frame);
    int LastShown() const { return m_nLastShown; }
    // Frames the screen skipped since Start, for the benchmarks.
    int Skipped() const { return m_nSkipped; }
    // Milliseconds between two looks at the clock: half a frame period.
    unsigned TickMilliseconds() const;

    Clock m_pClock = SteadySeconds;

private:
    bool m_bPlaying = false;
    int m_nFrom = 0;
    int m_nLastShown = 0;
    int m_nSkipped = 0;
    double m_fRate = 25;
    double m_fStart = 0;
};
