// Item captions: text in a chosen font, colour and place on the composed picture, with an
// optional box behind it and an optional one-pixel black shadow.
//
// Sizes are points at 96 dots per inch, whatever the display reports, so a caption has the same
// size on every screen and in glimmer-pack render. An empty face means "Verdana", which
// fontconfig resolves to the closest installed face. Smooth captions are drawn line by line at
// twice the size without antialiasing and averaged over 2 x 2 blocks; plain captions are drawn
// without antialiasing. Rendering touches only the caption's area of the picture.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include "gfx/Color.h"

namespace glimmer {

struct ItemRecord;

struct CaptionStyle {
    QString Text;
    ColorRef TextColor = 0;
    ColorRef BoxColor = 0;
    int Position = 0;  // 0 top left, 1 top right, 2 top centre, 3 bottom left, 4 bottom right,
                       // 5 bottom centre, anything else the middle
    int Margin = 0;    // distance from the edges; 5 more pixels are added
    int Style = 0;     // bits: 1 underline, 2 bold, 4 italic, 8 strike-out
    int Size = 0;      // points
    QString FontName;  // empty: "Verdana"
    bool Transparent = false;
    bool Smooth = false;
    bool Shadow = false;
};

// The caption's font: face, style bits and size in points at 96 dpi.
QFont CaptionFont(const QString& fontName, int style, int size, bool antialiased);

// Where a caption's text goes on a screen: its lines as drawn and the top left corner and size of
// the text block (the box reaches 5 pixels beyond it on every side).
struct CaptionLayout {
    QStringList Lines;
    QPoint Origin;
    QSize Text;
};

// Lays caption out for a screen of size screen, measured with metrics (the caption's font).
// A caption whose lines fit between the margins keeps its lines and its place. A longer line is
// wrapped at spaces, and a word that alone is too wide is cut and ends in "…"; lines that do not
// fit in the screen's height are dropped, the last one kept ending in "…". The box then stays
// inside the screen at its margin (margins that would leave the text less than half the screen
// give way, and so does a negative margin: the box never leaves the screen).
CaptionLayout LayOutCaption(const CaptionStyle& caption, const QFontMetrics& metrics, QSize screen);

// Draws caption onto picture (a 32-bit picture of the screen's size in device pixels, ratio of
// them per logical pixel). Sizes, margins and places are logical pixels; the text is drawn at the
// picture's own resolution.
void RenderText(QImage& picture, const CaptionStyle& caption, qreal ratio = 1.0);

// The caption of a picture item, when it has one (its text is Windows-1252, as stored).
void DrawItemCaption(QImage& picture, const ItemRecord& item, qreal ratio = 1.0);

}  // namespace glimmer
