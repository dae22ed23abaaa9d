/*
 * Picks an installed font for a face name, measures the average character size behind dialog
 * units, and scales integers through a wider product.
 */
#include "ui/platform/platform_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <cmath>

QFont PlatformFont(const char *face, qreal points)
{
    QString family = QString::fromLatin1(face ? face : "");
    if (family.isEmpty() || !QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

QSize DialogBaseUnits(const QFont &font)
{
    QFontMetrics fm(font);
    // The average over the 52 letters, rounded, as the platform measures it.
    int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounds to the nearest pixel: 377 / 26 is 14, and (14 + 1) / 2 gives 7.
    return QSize((letters / 26 + 1) / 2, fm.height());
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    long long p = (long long)a * b;
    // Magnitudes are rounded and the sign is put back afterwards: -7 * 1 / 2 gives (7 + 1) / 2 =
    // 4, returned as -4.
    long long q = (std::llabs(p) + std::llabs((long long)c) / 2) / std::llabs((long long)c);
    return (int)(((p < 0) != (c < 0)) ? -q : q);
}
