// What the bitrate plot marks beside the stream's own figures; without Qt,
// so that zunt-cli can fill it in without loading the plot.
#pragma once

struct BitratePlotOptions {
    double limit = 0;       // bit/s; 0: no limit line
    int markedFrame = -1;   // frame number to mark; -1: none
};
