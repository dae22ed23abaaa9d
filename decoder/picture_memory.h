// How much memory one picture size may take: its frame stores (three, and
// the black frame beside them) and the frame buffer of the pixels shown. A
// size that needs more than an eighth of the memory at hand is declined
// before anything is allocated, with a text that says so.
#pragma once

#include <cstdint>
#include <string>

constexpr int kPictureMemoryShare = 8;  // at most 1/8 of the memory at hand

// Physical memory, or the address-space limit when that is lower (bytes).
uint64_t MemoryAtHand();
// Bytes for stores of coded size codedWidth x codedHeight with chroma planes
// of chromaWidth x chromaHeight, and a frame buffer of width x height.
uint64_t PictureMemoryNeed(int codedWidth, int codedHeight, int chromaWidth, int chromaHeight, int width,
                           int height);
// Empty when need fits the share, otherwise the text that declines it.
std::string DeclinePicture(uint64_t need, int width, int height);
