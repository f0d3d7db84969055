// The background every item is shown on: a two-colour gradient of one of eight kinds, optionally
// covered by a background picture that is tiled, fitted or centred.
//
// The background is painted once into a bitmap of the screen's size when the package is read
// (Paint) and, when the package asks for it, again before every item (Renew), with new random
// colours and kind where those options are set. The colours and the kind start as the package
// header's and are the background's own from then on: the header stays as it was read.
#pragma once

#include <QImage>
#include <QSize>
#include <optional>

#include "core/Expected.h"
#include "gfx/Color.h"
#include "gfx/PictureLoader.h"

namespace glimmer {

class RandomGenerator;
struct Package;
struct PackageHeader;

// The gradient painter's style for a gradient kind 1..8, or nothing for any other kind (the
// background is then filled with the first colour).
std::optional<int> GradientStyleOf(int kind);

// A colour of three draws, taken in the order blue, green, red.
ColorRef RandomColor(RandomGenerator& random);

// Draws picture on the w x h area of canvas: mode 0 tiles it from the top left, mode 1 fits it
// (reduced or enlarged), any other mode centres it at its own size, or fits it when it is larger
// than the area in either direction.
void DrawBackPicture(QImage& canvas, int w, int h, const QImage& picture, int mode);

// The two colours of the background's gradient and its kind.
struct BackgroundColors {
    ColorRef First = 0;
    ColorRef Second = 0;
    int GradientKind = 0;
};

// Fills canvas with the gradient of colors (or the first colour alone for a kind outside 1..8).
void PaintBackgroundColors(QImage& canvas, const BackgroundColors& colors);

class Background {
public:
    // While the package is read, before its tables: takes the header's colours and kind, with
    // random ones where RandomColors and RandomGradient ask, and returns the window's colour.
    ColorRef ChooseColors(const PackageHeader& header, RandomGenerator& random);

    // While the package is read, after its tables: paints the bitmap at size (logical pixels)
    // in the device pixels of ratio (in the colours ChooseColors chose, or else the header's),
    // and extracts, decodes and draws the background picture when the package has one: a
    // picture drawn at its own size covers as many logical pixels as it has pixels. A picture
    // that cannot be extracted or decoded is an error, which the reader reports as a broken
    // package.
    Expected<Ok, Error> Paint(const Package& package, QSize size, qreal ratio = 1.0);

    // Before an item is composed, when the header's RenewBackground is set: new colours and kind
    // as the header's options say, then the gradient and the picture again.
    void Renew(const PackageHeader& header, RandomGenerator& random);

    // The colours and kind the background is painted in; unset before ChooseColors or Paint.
    const std::optional<BackgroundColors>& Colors() const { return Chosen; }

    // Device pixels, DevicePixelRatio() per logical pixel.
    const QImage& Bitmap() const { return BackgroundBitmap; }
    qreal DevicePixelRatio() const { return Ratio; }
    // The decoded background picture, kept only when the background is renewed.
    const std::optional<QImage>& Picture() const { return BackgroundPicture; }

private:
    void PaintGradient();
    void DrawPicture(const QImage& picture);

    std::optional<BackgroundColors> Chosen;
    QImage BackgroundBitmap;
    std::optional<QImage> BackgroundPicture;
    int PictureMode = 0;
    qreal Ratio = 1.0;
};

// Extracts mask maskIndex of package and decodes it into bitmap (opaque 32-bit). On any failure
// bitmap keeps what it had and the result is false.
bool LoadMask(const Package& package, int maskIndex, QImage& bitmap);

}  // namespace glimmer
