/*
 * Turns elapsed clock time into a frame number: Start fixes the origin, Due measures from it,
 * Shown counts the gaps.
 */
#include "ui/app/frame_player.h"

#include <chrono>
#include <cmath>

double CFramePlayer::SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void CFramePlayer::Start(int from, double frameRate)
{
    // A stream without a usable rate plays at 25 frames a second.
    m_fRate = frameRate > 0 && frameRate < 1000 ? frameRate : 25;
    m_nFrom = m_nLastShown = from;
    m_nSkipped = 0;
    m_fStart = m_pClock();
    m_bPlaying = true;
}

int CFramePlayer::Due() const
{
    // The 1e-9 lifts a product rounded to just under a whole period, which floor would report one
    // frame early.
    double periods = std::floor((m_pClock() - m_fStart) * m_fRate + 1e-9);
    if (periods < 0)
        periods = 0;
    return m_nFrom + (periods > 1e9 ? 1000000000 : (int)periods);
}

void CFramePlayer::Shown(int frame)
{
    if (frame > m_nLastShown + 1)
        m_nSkipped += frame - m_nLastShown - 1;
    m_nLastShown = frame;
}

unsigned CFramePlayer::TickMilliseconds() const
{
    // 25 frames a second give 20; rates above 500 give 1.
    double half = 500 / m_fRate;
    return half < 1 ? 1u : (unsigned)half;
}
