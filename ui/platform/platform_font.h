// Fonts by face name and size, and the dialog units they define.
#pragma once

#include <QFont>
#include <QSize>

// The face at the size in points; where the face is not installed, the
// system's sans-serif font at the same size.
QFont PlatformFont(const char *face, qreal points);
// Average character width and height of the font, as dialog units use them.
QSize DialogBaseUnits(const QFont &font);
// Rounds a * b / c to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);
