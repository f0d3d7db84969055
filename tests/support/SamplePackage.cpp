/*
 * Builds the byte inputs for the package tests: 24-bit BMP files with a known ramp or a single
 * colour, a sample PackageContent that sets header fields, texts, two items, one mask, three
 * sounds, a preview, a banner and a background, and a fake runtime. SolidBitmapFile starts from
 * SmallBitmapFile's header and overwrites its pixels. Every other entry comes from PatternBytes
 * with a fixed seed, so each call yields the same bytes.
 */
#include "support/SamplePackage.h"

namespace glimmer::test {

Bytes SolidBitmapFile(int width, int height, std::uint32_t rgb) {
    Bytes file = SmallBitmapFile(width, height);
    // Steps three bytes at a time from the end of the 54-byte header to the end of the file,
    // padding included, so pixels stay aligned only when rows carry no padding. Bytes go blue,
    // green, red: 0xFF0000 writes 00 00 FF.
    for (std::size_t at = 54; at + 2 < file.size(); at += 3) {
        file[at] = static_cast<std::uint8_t>(rgb);
        file[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
        file[at + 2] = static_cast<std::uint8_t>(rgb >> 16);
    }
    return file;
}

Bytes SmallBitmapFile(int width, int height) {
    // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16; width
    // 40 gives 120, unchanged.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const int pixelBytes = rowBytes * height;
    // The 54 bytes are the 14-byte file header plus the 40-byte info header; the 40x30 background
    // is 54 + 3600 = 3654 bytes.
    Bytes file(static_cast<std::size_t>(54 + pixelBytes));
    auto put32 = [&](std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;   // planes
    file[28] = 24;  // bits per pixel
    put32(34, static_cast<std::uint32_t>(pixelBytes));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(y * rowBytes + x * 3);
            // Channels wrap modulo 256: blue is x*6 and green y*8, so a 40x30 picture reaches 234
            // blue and 232 green.
            file[at] = static_cast<std::uint8_t>(x * 6);      // blue
            file[at + 1] = static_cast<std::uint8_t>(y * 8);  // green
            file[at + 2] = 0x80;                              // red
        }
    }
    return file;
}

PackageContent SamplePackageContent() {
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    content.Header.Seconds = 7;
    content.Header.DisplayOrder = 2;
    content.Header.BackColor1 = 0x102030;
    content.Header.BackColor2 = 0x405060;
    content.Header.GradientKind = 3;
    content.Header.BackPictureMode = 1;
    content.Header.RandomGradient = true;
    content.Header.Stretch = 5;
    content.Header.Mute = true;
    content.Header.IntroFirstItem = true;
    content.Header.ExitESC = true;
    content.Header.HideSoundTab = true;
    content.Header.EffectSpeed = 9;
    content.Header.BackgroundExt = ".bmp";

    content.Texts.Title = "Sample \x80 Saver";  // the euro sign in Windows-1252
    content.Texts.AboutText = "About text";
    content.Texts.Website = "https://example.org/";
    content.Texts.Unnamed[3] = "seventh";
    content.Texts.Exitlink = "https://example.org/bye";
    content.Texts.Readme = "readme";
    content.Texts.Effect = std::string("\x03\x01\x74", 3);

    ItemInput plain;
    plain.Record.Ext = ".MPEG";
    plain.Record.Caption = "First caption";
    plain.Record.CaptionFont = "Verdana";
    plain.Record.CaptionColor = 0x00FFFF;
    plain.Record.CaptionPosition = 6;
    plain.Record.CaptionSize = 18;
    plain.Record.ItemSeconds = 3;
    plain.Record.ItemStretch = 4;
    plain.Record.MaskIndex = 0;
    plain.Record.ItemEffect = 2;
    // The plain item is 1000 noise-like bytes stored as they are; the packed one is 70000 smooth
    // bytes marked for compression.
    plain.Source = EntrySource::FromBytes(PatternBytes(1000, 1));
    content.Items.push_back(plain);

    ItemInput packed;
    packed.Record.Ext = ".png";
    packed.Record.CaptionShadow = 1;
    packed.Record.CaptionStyle = 5;
    packed.Source = EntrySource::FromBytes(PatternBytes(70000, 2, true));
    packed.Compress = true;
    content.Items.push_back(packed);

    MaskInput mask;
    mask.Record.MaskFormat = 1;
    mask.Source = EntrySource::FromBytes(PatternBytes(300, 3, true));
    mask.Compress = true;
    content.Masks.push_back(mask);

    // Three sounds: 500 bytes of .wav noise, 600 smooth .ogg bytes marked for compression, and 700
    // bytes of .ogg noise; seeds 10, 11 and 12 keep their contents apart.
    for (std::uint32_t i = 0; i < 3; ++i) {
        SoundInput sound;
        sound.Record.Ext = i == 0 ? ".wav" : ".ogg";
        sound.Source = EntrySource::FromBytes(PatternBytes(500 + i * 100, 10 + i, i == 1));
        sound.Compress = i == 1;
        content.Sounds.push_back(sound);
    }
    content.Preview = EntrySource::FromBytes(PatternBytes(200, 20));
    content.Banner = EntrySource::FromBytes(PatternBytes(50, 21));
    content.Background = EntrySource::FromBytes(SmallBitmapFile(40, 30));
    return content;
}

Bytes FakeRuntime() {
    // The four ELF magic bytes are followed by 3000 noise bytes, 3004 bytes in all.
    Bytes runtime = {0x7F, 'E', 'L', 'F'};
    const Bytes filler = PatternBytes(3000, 99);
    runtime.insert(runtime.end(), filler.begin(), filler.end());
    return runtime;
}

}  // namespace glimmer::test
