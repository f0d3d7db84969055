/*
 * Paints the background bitmap. Paint sizes the bitmap in device pixels, fills it with the chosen
 * gradient or a plain colour, then extracts the background picture to a temporary file, decodes it
 * and draws it. Renew redraws from the colours and the picture it keeps. Chosen holds the colours:
 * ChooseColors sets them from the header plus random draws, Paint falls back to the header's when
 * they are unset, and Renew draws new random ones into them. LoadMask follows the same
 * extract-then-decode path for masks.
 */
#include "display/Background.h"

#include <QPainter>
#include <array>
#include <cctype>
#include <filesystem>

#include "core/Random.h"
#include "display/DevicePixels.h"
#include "gfx/Blend.h"
#include "gfx/Gradient.h"
#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"

namespace glimmer {

namespace {

// Gradient kind 1..8 to the painter's style.
constexpr std::array<int, 8> KindStyles = {1, 0, 2, 3, 4, 5, 10, 12};

}  // namespace

std::optional<int> GradientStyleOf(int kind) {
    // Kind 3 gives KindStyles[2], which is style 2; kind 0 or kind 9 gives nothing.
    if (kind < 1 || kind > static_cast<int>(KindStyles.size())) {
        return std::nullopt;
    }
    return KindStyles[static_cast<std::size_t>(kind - 1)];
}

ColorRef RandomColor(RandomGenerator& random) {
    // The draw order blue, green, red fixes which colour a given seed produces, so reordering the
    // draws changes every random background.
    const int blue = random.Next(256);
    const int green = random.Next(256);
    const int red = random.Next(256);
    return MakeColorRef(red, green, blue);
}

void DrawBackPicture(QImage& canvas, int w, int h, const QImage& picture, int mode) {
    const int pw = picture.width();
    const int ph = picture.height();
    if (mode == 0) {
        if (pw <= 0 || ph <= 0) {
            return;
        }
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The clip keeps the last partial tile inside w x h. A 100-pixel-wide picture on a
        // 250-pixel width is drawn at x 0, 100 and 200.
        painter.setClipRect(QRect(0, 0, w, h));
        for (int y = 0; y < h; y += ph) {
            for (int x = 0; x < w; x += pw) {
                painter.drawImage(x, y, picture);
            }
        }
        return;
    }
    const int x = (w - pw) / 2;
    const int y = (h - ph) / 2;
    // The picture is centred only when it fits. A 300 x 200 picture on 640 x 480 lands at (170,
    // 140); a negative offset in either direction falls through to fitting.
    if (mode != 1 && x >= 0 && y >= 0) {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(x, y, picture);
        return;
    }
    DrawGraphicFitted(picture, canvas, FitRect(w, h, pw, ph), w, h);
}

namespace {

BackgroundColors HeaderColors(const PackageHeader& header) {
    return {header.BackColor1, header.BackColor2, header.GradientKind};
}

// New colours and kind where the header asks for random ones.
void DrawRandomChoices(const PackageHeader& header, RandomGenerator& random,
                       BackgroundColors& colors) {
    if (header.RandomColors) {
        colors.First = RandomColor(random);
        colors.Second = RandomColor(random);
    }
    if (header.RandomGradient) {
        colors.GradientKind = random.Next(8) + 1;
    }
}

}  // namespace

ColorRef Background::ChooseColors(const PackageHeader& header, RandomGenerator& random) {
    Chosen = HeaderColors(header);
    DrawRandomChoices(header, random, *Chosen);
    return Chosen->First;
}

void PaintBackgroundColors(QImage& canvas, const BackgroundColors& colors) {
    const Rect all{0, 0, canvas.width(), canvas.height()};
    if (const auto style = GradientStyleOf(colors.GradientKind)) {
        DrawGradient(canvas, *style, colors.First, colors.Second, all);
    } else {
        canvas.fill(ToRgb(colors.First));
    }
}

void Background::PaintGradient() {
    PaintBackgroundColors(BackgroundBitmap, *Chosen);
}

// A picture shown at its own size keeps its size in logical pixels: at a ratio above 1 it is
// enlarged (smoothly) to the device pixels it covers. Only the part that can show is enlarged.
void Background::DrawPicture(const QImage& picture) {
    const int w = BackgroundBitmap.width();
    const int h = BackgroundBitmap.height();
    const QSize natural = DeviceSize(picture.size(), Ratio);
    // ownSize repeats DrawBackPicture's choice, but tested on the enlarged size, so the picture is
    // enlarged only when it will be drawn at its own size.
    const bool ownSize =
        PictureMode == 0 || (PictureMode != 1 && natural.width() <= w && natural.height() <= h);
    if (Ratio == 1.0 || !ownSize) {
        DrawBackPicture(BackgroundBitmap, w, h, picture, PictureMode);
        return;
    }
    // At ratio 2 on a 1920 x 1080 bitmap, the copy is at most 961 x 541 source pixels, cut down to
    // the picture, before it is doubled; the extra pixel covers rounding.
    const QImage shown =
        picture.copy(QRect(QPoint(0, 0), QSize(w, h) / Ratio + QSize(1, 1)) & picture.rect());
    DrawBackPicture(BackgroundBitmap, w, h,
                    shown.scaled(DeviceSize(shown.size(), Ratio), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation),
                    PictureMode);
}

Expected<Ok, Error> Background::Paint(const Package& package, QSize size, qreal ratio) {
    const PackageHeader& header = package.Header;
    // Ratio and the bitmap are replaced on every call, and a ratio of zero or below counts as 1.
    Ratio = ratio > 0 ? ratio : 1.0;
    BackgroundBitmap = QImage(DeviceSize(size, Ratio), QImage::Format_RGB32);
    if (BackgroundBitmap.isNull()) {
        return Fail("out of memory for the background");
    }
    BackgroundBitmap.fill(Qt::black);
    // Colours already chosen by ChooseColors are kept. Only when there are none are the header's
    // taken, without any random draws.
    if (!Chosen) {
        Chosen = HeaderColors(header);
    }
    PaintGradient();
    // The old picture is dropped first, so a failure below, or a package without a picture, leaves
    // none for Renew.
    BackgroundPicture.reset();
    PictureMode = header.BackPictureMode;
    if (header.BackgroundPackedSize == 0) {
        return Ok{};
    }
    const std::string file = TempFileName("SSBG", header.BackgroundExt);
    if (auto extracted =
            ExtractEntry(package.FilePath, file, package.BackgroundEntry(), MaxPictureFileBytes);
        !extracted) {
        return MakeUnexpected(extracted.Error().WithContext("background picture"));
    }
    auto picture = LoadPicture(file, header.BackgroundExt);
    // The temporary file is removed whether or not decoding worked.
    RemoveTempFile(file);
    if (!picture) {
        return MakeUnexpected(picture.Error().WithContext("background picture"));
    }
    DrawPicture(*picture);
    // Only a background painted again before every item needs the picture again.
    if (header.RenewBackground) {
        BackgroundPicture = std::move(*picture);
    }
    return Ok{};
}

void Background::Renew(const PackageHeader& header, RandomGenerator& random) {
    if (!Chosen) {
        Chosen = HeaderColors(header);
    }
    DrawRandomChoices(header, random, *Chosen);
    // When no bitmap has been painted there is nothing to redraw, yet the colours above are still
    // renewed.
    if (BackgroundBitmap.isNull()) {
        return;
    }
    PaintGradient();
    if (BackgroundPicture) {
        DrawPicture(*BackgroundPicture);
    }
}

bool LoadMask(const Package& package, int maskIndex, QImage& bitmap) {
    if (maskIndex < 0 || static_cast<std::size_t>(maskIndex) >= package.Masks.size()) {
        return false;
    }
    const MaskRecord& mask = package.Masks[static_cast<std::size_t>(maskIndex)];
    // Format 0 is BMP, 1 is PNG, and any other value is GIF.
    const char* ext = mask.MaskFormat == 0 ? ".bmp" : mask.MaskFormat == 1 ? ".png" : ".gif";
    const std::string file = GetTempFolder() + "SSMASK" + ext;
    const auto extracted =
        ExtractEntry(package.FilePath, file, package.MaskEntry(mask), MaxPictureFileBytes);
    // Wrapping the extraction error into the same Expected lets one file removal and one test
    // serve both failures.
    auto picture = extracted ? LoadPicture(file, ext)
                             : Expected<QImage, Error>(MakeUnexpected(extracted.Error()));
    RemoveTempFile(file);
    if (!picture) {
        return false;
    }
    bitmap = std::move(*picture);
    return true;
}

}  // namespace glimmer
