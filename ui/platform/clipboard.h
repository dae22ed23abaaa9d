// The desktop's clipboard, for the one thing the dialogs put there: an image.
#pragma once

// Puts width x height packed BGR rows (top row first) on the clipboard as
// an image. False when there is nothing to put.
bool SetClipboardImage(const unsigned char *pixels, int width, int height);
