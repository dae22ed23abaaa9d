// Start codes: the byte after a 00 00 01 prefix, and the classes of codes
// that the scan, the decoder input and the packet layer tell apart.
#pragma once

#include <cstdint>

// Video (ISO/IEC 11172-2, 13818-2).
constexpr uint8_t kPictureStartCode = 0x00;
constexpr uint8_t kFirstSliceCode = 0x01;
constexpr uint8_t kLastSliceCode = 0xAF;
constexpr uint8_t kUserDataCode = 0xB2;
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kExtensionCode = 0xB5;
constexpr uint8_t kSequenceEndCode = 0xB7;
constexpr uint8_t kGroupStartCode = 0xB8;

// Systems (ISO/IEC 11172-1, 13818-1).
constexpr uint8_t kSystemEndCode = 0xB9;
constexpr uint8_t kPackStartCode = 0xBA;
constexpr uint8_t kFirstStreamCode = 0xBB;  // system header; from here on every code is a packet
constexpr uint8_t kPrivateStream1 = 0xBD;  // DVD audio: AC-3, DTS, LPCM sub-streams
constexpr uint8_t kAudioStream0 = 0xC0;
constexpr uint8_t kLastAudioStream = 0xDF;
constexpr uint8_t kVideoStream0 = 0xE0;

// The 32-bit start code 0x000001xx of code byte c.
constexpr uint32_t StartCodeValue(uint8_t c) { return 0x100u | c; }

constexpr bool IsMpegAudioStream(uint8_t c) { return c >= kAudioStream0 && c <= kLastAudioStream; }

constexpr bool IsSliceCode(uint8_t c) { return c >= kFirstSliceCode && c <= kLastSliceCode; }

// Codes the picture decoder must never see (reserved, sequence error, and
// every system code): one between a picture header and its first slice
// makes libmpeg2 drop the picture.
constexpr bool IsUnusualCode(uint8_t c) { return c == 0xB0 || c == 0xB1 || c == 0xB4 || c == 0xB6 || c >= 0xB9; }
