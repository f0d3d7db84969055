/*
 * Turns a read Package into what list prints: either one JSON object or a text summary for people.
 * Both paths walk the field tables, so each field appears under its table name. Every stored text
 * is converted from Windows-1252 to UTF-8 through Text. On the summary path, anything taken from
 * the package passes through Printable before it reaches the terminal. PrintSummary calls the
 * section printers in a fixed order: texts, contents and options first, then the item, mask and
 * sound tables.
 */
#include "Listing.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <span>
#include <sstream>

#include "FieldValues.h"
#include "package/RecordFields.h"
#include "package/Windows1252.h"

namespace glimmer::pack {

namespace {

// The single place where stored Windows-1252 bytes become a QString, used by both the JSON and the
// summary paths.
QString Text(const std::string& stored) {
    return QString::fromStdString(Windows1252ToUtf8(stored));
}

// Numbers go out as qint64 whatever their stored width. Text fields are inserted after the
// numbers, so a name found in both spans would end up holding the text.
template <typename Record>
QJsonObject RecordToJson(const Record& record, std::span<const NumberField<Record>> numbers,
                         std::span<const TextField<Record>> texts) {
    QJsonObject object;
    for (const auto& field : numbers) {
        object.insert(Key(field.Name), static_cast<qint64>(GetNumber(record, field)));
    }
    for (const auto& field : texts) {
        object.insert(Key(field.Name), Text(record.*field.Member));
    }
    return object;
}

template <typename Record>
QJsonArray TableToJson(const std::vector<Record>& records,
                       std::span<const NumberField<Record>> numbers,
                       std::span<const TextField<Record>> texts) {
    QJsonArray table;
    for (const Record& record : records) {
        table.append(RecordToJson(record, numbers, texts));
    }
    return table;
}

// Colours are named through ColorName, and flags print as on for any nonzero value. Integers and
// bytes leave the switch and print in decimal, for example 24.
template <typename Record>
std::string ValueText(const Record& record, const NumberField<Record>& field) {
    const std::int64_t value = GetNumber(record, field);
    switch (KindOf(field)) {
        case ValueKind::Color:
            return ColorName(static_cast<ColorRef>(value));
        case ValueKind::Flag:
            return value != 0 ? "on" : "off";
        case ValueKind::Integer:
        case ValueKind::Byte:
            break;
    }
    return std::to_string(value);
}

// Text from a package made safe for a terminal: control characters (C0, DEL, C1), which could
// retitle, clear or reprogram it, are shown as \xNN instead.
std::string Printable(const QString& text) {
    std::string out;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // The test runs on UTF-16 code units: below 0x20 is C0, and 0x7F to 0x9F covers DEL and
        // C1. For example ESC (0x1B) prints as \x1B, while a tab (0x09) prints as \x09.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            char escaped[8];
            // Codes here are at most 0x9F, so %02X always gives two digits. The four characters
            // plus the terminator fit in the 8-byte buffer.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(code));
            out += escaped;
        } else {
            out += QString(c).toStdString();
        }
    }
    return out;
}

std::string Printable(const std::string& stored) {
    return Printable(Text(stored));
}

// The first line of a text, cut to about width characters.
std::string FirstLine(const std::string& stored, std::size_t width) {
    // The text stops at the first \n or \r, and cut records that something was dropped. A line
    // longer than width keeps width-1 characters so the ellipsis brings it to width: width 50 and
    // a 60-character line give 49 characters plus the ellipsis.
    QString text = Text(stored);
    const auto lineEnd = std::find_if(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r');
    });
    bool cut = lineEnd != text.end();
    text.truncate(lineEnd - text.begin());
    if (text.size() > static_cast<qsizetype>(width)) {
        text.truncate(static_cast<qsizetype>(width) - 1);
        cut = true;
    }
    return Printable(text) + (cut ? "…" : "");
}

// "1-3, 7, 9-116" for a selection of effect codes.
std::string EffectRanges(const std::string& effects) {
    std::ostringstream out;
    // Bytes are read unsigned, and each run of codes that rise by one collapses to first-last.
    // Bytes 1,2,3,7,9 give "1-3, 7, 9". Codes out of order stay as given, so 3,2 prints "3, 2".
    std::size_t i = 0;
    while (i < effects.size()) {
        const int first = static_cast<unsigned char>(effects[i]);
        std::size_t j = i;
        while (j + 1 < effects.size() && static_cast<unsigned char>(effects[j + 1]) ==
                                             static_cast<unsigned char>(effects[j]) + 1) {
            ++j;
        }
        out << (i > 0 ? ", " : "") << first;
        if (j > i) {
            out << "-" << static_cast<int>(static_cast<unsigned char>(effects[j]));
        }
        i = j + 1;
    }
    return out.str();
}

// A positive packed size prints as zlib with that size, for example "zlib 1200". Zero or a
// negative size prints as plain.
std::string Stored(std::int32_t packedSize) {
    return packedSize > 0 ? "zlib " + std::to_string(packedSize) : std::string("plain");
}

// The noun gets an s for every count but 1: "0 items", "1 item", "2 masks".
std::string Counted(std::int32_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void PrintHeaderOptions(const PackageHeader& header, std::ostream& out) {
    // Only fields owned by the author are listed, three cells to a line. Each cell starts with two
    // spaces and is padded to Column characters measured on the cell before it.
    constexpr std::size_t Column = 31;
    constexpr int PerLine = 3;
    out << "Options\n";
    int inLine = 0;
    std::string previous;
    for (const auto& field : HeaderNumberFields()) {
        if (field.Owner != FieldOwner::Author) {
            continue;
        }
        const std::string cell = std::string(field.Name) + " " + ValueText(header, field);
        if (inLine == PerLine) {
            out << "\n";
            inLine = 0;
        }
        // A cell pads the one before it, so that no line ends in spaces.
        if (inLine > 0) {
            // After a cell of 8 characters such as "Speed 10", 23 spaces come before the next
            // cell's two spaces. A previous cell of 31 characters or more gets no padding. The
            // width is counted in bytes.
            out << std::string(Column - std::min(previous.size(), Column), ' ');
        }
        out << "  " << cell;
        previous = cell;
        ++inLine;
    }
    // This ends the last partial line. With no author fields, only the heading is printed.
    if (inLine != 0) {
        out << "\n";
    }
}

// The text fields: Effect as its count and ranges, the others' first lines when set (Title
// always).
void PrintTexts(const TSCVarSizeInfo& texts, std::ostream& out) {
    // Fields() and TextFieldNames are indexed together, so both must list the fields in the same
    // order.
    const auto fields = texts.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (TextFieldNames[i] == "Effect") {
            // Effect holds effect codes as bytes, so it prints as a count and ranges, for example
            // "5 (1-3, 7, 9)". An empty Effect prints as "none".
            out << std::left << std::setw(12) << "Effect"
                << (texts.Effect.empty() ? std::string("none")
                                         : std::to_string(texts.Effect.size()) + " (" +
                                               EffectRanges(texts.Effect) + ")")
                << "\n";
        } else if (!fields[i]->empty() || TextFieldNames[i] == "Title") {
            out << std::left << std::setw(12) << TextFieldNames[i] << FirstLine(*fields[i], 76)
                << "\n";
        }
    }
}

// One line of what the package holds besides its options.
void PrintContents(const PackageHeader& header, std::ostream& out) {
    // Background counts as present when its packed size is nonzero, while preview and banner count
    // as present only when their size is positive.
    out << "\nContents    " << Counted(header.ItemCount, "item") << ", "
        << Counted(header.MaskCount, "mask") << ", " << Counted(header.SoundCount, "sound")
        << "; preview "
        << (header.PreviewSize > 0 ? std::to_string(header.PreviewSize) + " bytes" : "none")
        << "; banner "
        << (header.BannerSize > 0 ? std::to_string(header.BannerSize) + " bytes" : "none")
        << "; background "
        << (header.BackgroundPackedSize != 0
                ? Printable(header.BackgroundExt) + " " + std::to_string(header.BackgroundSize) +
                      " bytes (" + Stored(header.BackgroundPackedSize) + ")"
                : std::string("none"))
        << "\n\n";
}

void PrintItems(const std::vector<ItemRecord>& items, std::ostream& out) {
    // The column widths here must match the setw values used in the rows below, or the table loses
    // its alignment.
    out << "\nItems\n"
        << std::right << std::setw(6) << "#"
        << "  " << std::left << std::setw(6) << "Ext" << std::right << std::setw(10) << "Size"
        << "  " << std::left << std::setw(14) << "Stored" << std::right << std::setw(5) << "Mask"
        << "  Caption\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ItemRecord& item = items[i];
        // A negative MaskIndex prints as "-". Captions print only when set, cut to 50 characters
        // of their first line.
        out << std::right << std::setw(6) << i << "  " << std::left << std::setw(6)
            << Printable(item.Ext) << std::right << std::setw(10) << item.Size << "  " << std::left
            << std::setw(14) << Stored(item.PackedSize) << std::right << std::setw(5)
            << (item.MaskIndex >= 0 ? std::to_string(item.MaskIndex) : "-")
            << (item.Caption.empty() ? "" : "  " + FirstLine(item.Caption, 50)) << "\n";
    }
}

void PrintMasks(const std::vector<MaskRecord>& masks, std::ostream& out) {
    out << "\nMasks\n"
        << std::right << std::setw(6) << "#"
        << "  " << std::left << std::setw(6) << "Format" << std::right << std::setw(10) << "Size"
        << "  Stored\n";
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const MaskRecord& mask = masks[i];
        // MaskFormat 0 prints as BMP and 1 as PNG; any other value prints as GIF.
        const char* format = mask.MaskFormat == 0 ? "BMP" : mask.MaskFormat == 1 ? "PNG" : "GIF";
        out << std::right << std::setw(6) << i << "  " << std::left << std::setw(6) << format
            << std::right << std::setw(10) << mask.Size << "  " << Stored(mask.PackedSize) << "\n";
    }
}

void PrintSounds(const std::vector<SoundRecord>& sounds, std::ostream& out) {
    out << "\nSounds\n"
        << std::right << std::setw(6) << "#"
        << "  " << std::left << std::setw(6) << "Ext" << std::right << std::setw(10) << "Size"
        << "  Stored\n";
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const SoundRecord& sound = sounds[i];
        out << std::right << std::setw(6) << i << "  " << std::left << std::setw(6)
            << Printable(sound.Ext) << std::right << std::setw(10) << sound.Size << "  "
            << Stored(sound.PackedSize) << "\n";
    }
}

}  // namespace

// Every text field appears in the object, empty ones included. Effect becomes a list of its bytes
// read unsigned, so bytes 1 and 2 give [1,2].
QJsonObject TextsToJson(const TSCVarSizeInfo& texts) {
    QJsonObject object;
    const auto fields = texts.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (TextFieldNames[i] == "Effect") {
            QJsonArray codes;
            for (char c : *fields[i]) {
                codes.append(static_cast<int>(static_cast<unsigned char>(c)));
            }
            object.insert(Key(TextFieldNames[i]), codes);
        } else {
            object.insert(Key(TextFieldNames[i]), Text(*fields[i]));
        }
    }
    return object;
}

// Paths and sizes go out as JSON numbers and strings without escaping; the JSON encoder takes care
// of control characters.
QJsonObject PackageToJson(const Package& package) {
    QJsonObject file;
    file.insert(QStringLiteral("path"), QString::fromStdString(package.FilePath));
    file.insert(QStringLiteral("size"), static_cast<qint64>(package.FileSize));
    file.insert(QStringLiteral("packageStart"), static_cast<qint64>(package.PackageStart()));

    QJsonObject root;
    root.insert(QStringLiteral("file"), file);
    root.insert(QStringLiteral("header"),
                RecordToJson(package.Header, HeaderNumberFields(), HeaderTextFields()));
    root.insert(QStringLiteral("texts"), TextsToJson(package.ExtraData));
    root.insert(QStringLiteral("items"),
                TableToJson(package.Items, ItemNumberFields(), ItemTextFields()));
    root.insert(QStringLiteral("masks"),
                TableToJson<MaskRecord>(package.Masks, MaskNumberFields(), {}));
    root.insert(QStringLiteral("sounds"),
                TableToJson(package.Sounds, SoundNumberFields(), SoundTextFields()));
    return root;
}

// The file path is escaped too, because a file name may hold control characters.
void PrintSummary(const Package& package, std::ostream& out) {
    out << Printable(QString::fromStdString(package.FilePath)) << ": " << package.FileSize
        << " bytes, package of " << package.Header.PackageSize << " bytes at "
        << package.PackageStart() << "\n\n";
    PrintTexts(package.ExtraData, out);
    PrintContents(package.Header, out);
    PrintHeaderOptions(package.Header, out);
    PrintItems(package.Items, out);
    PrintMasks(package.Masks, out);
    PrintSounds(package.Sounds, out);
}

}  // namespace glimmer::pack
