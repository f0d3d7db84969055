// Writes the fuzzer's seed corpus: a few small, valid packages assembled by the package writer,
// so that the fuzzer starts from inputs that reach the tables and the extraction.
//
// Usage: fuzz-make-corpus DIR   (writes DIR/seed-*.pkg, replacing files of those names)
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "package/PackageWriter.h"

namespace {

using namespace glimmer;

// Bytes that look a little like a picture file: a signature, then a smooth ramp, so that a
// compressed entry holds real back references and literals.
std::vector<std::uint8_t> Pattern(std::string_view signature, std::size_t length,
                                  std::uint8_t step) {
    std::vector<std::uint8_t> bytes(signature.begin(), signature.end());
    for (std::size_t i = 0; bytes.size() < length; ++i) {
        bytes.push_back(static_cast<std::uint8_t>((i / 7) * step));
    }
    return bytes;
}

ItemInput Item(std::string ext, std::vector<std::uint8_t> bytes, bool compress,
               std::string caption = {}) {
    ItemInput item;
    item.Record.Ext = std::move(ext);
    item.Record.Caption = std::move(caption);
    item.Record.CaptionFont = item.Record.Caption.empty() ? "" : "Verdana";
    item.Record.CaptionSize = 12;
    item.Source = EntrySource::FromBytes(std::move(bytes));
    item.Compress = compress;
    return item;
}

MaskInput Mask(std::uint8_t format, std::vector<std::uint8_t> bytes, bool compress) {
    MaskInput mask;
    mask.Record.MaskFormat = format;
    mask.Source = EntrySource::FromBytes(std::move(bytes));
    mask.Compress = compress;
    return mask;
}

SoundInput Sound(std::string ext, std::vector<std::uint8_t> bytes, bool compress) {
    SoundInput sound;
    sound.Record.Ext = std::move(ext);
    sound.Source = EntrySource::FromBytes(std::move(bytes));
    sound.Compress = compress;
    return sound;
}

PackageContent Base(std::string title) {
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    content.Texts.Title = std::move(title);
    return content;
}

struct Seed {
    std::string Name;
    PackageContent Content;
    std::size_t Prefix = 0;  // bytes of a stand-in runtime before the package
};

std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;

    // Texts only: no entries, every table empty.
    Seed texts{"seed-texts.pkg", Base("Texts only"), 0};
    texts.Content.Texts.AboutText = "About this screen saver";
    texts.Content.Texts.Website = "https://example.org/";
    texts.Content.Texts.Exitlink = "https://example.org/bye";
    texts.Content.Texts.Effect = "\x01\x05\x73";
    seeds.push_back(std::move(texts));

    // Plain items and a preview picture, behind a stand-in runtime.
    Seed plain{"seed-plain-items.pkg", Base("Plain items"), 64};
    plain.Content.Items.push_back(Item(".bmp", Pattern("BM", 120, 3), false, "First"));
    plain.Content.Items.push_back(Item(".jpeg", Pattern("\xff\xd8\xff", 90, 5), false));
    plain.Content.Preview = EntrySource::FromBytes(Pattern("BM", 60, 9));
    seeds.push_back(std::move(plain));

    // Compressed items with plain and compressed masks, and a background picture.
    Seed masked{"seed-masks-background.pkg", Base("Masks"), 0};
    masked.Content.Items.push_back(Item(".png", Pattern("\x89PNG", 400, 1), true, "Masked"));
    masked.Content.Items.back().Record.MaskIndex = 0;
    masked.Content.Items.push_back(Item(".gif", Pattern("GIF89a", 300, 2), true));
    masked.Content.Items.back().Record.MaskIndex = 1;
    masked.Content.Masks.push_back(Mask(0, Pattern("BM", 80, 4), false));
    masked.Content.Masks.push_back(Mask(1, Pattern("\x89PNG", 200, 2), true));
    masked.Content.Header.BackgroundExt = ".jpg";
    masked.Content.Background = EntrySource::FromBytes(Pattern("\xff\xd8\xff", 500, 1));
    seeds.push_back(std::move(masked));

    // Plain and compressed sounds, one of them to be played at random.
    Seed sounds{"seed-sounds.pkg", Base("Sounds"), 0};
    sounds.Content.Header.PlayOneRandom = true;
    sounds.Content.Items.push_back(Item(".jpg", Pattern("\xff\xd8\xff", 64, 7), false));
    sounds.Content.Sounds.push_back(Sound(".mp3", Pattern("ID3", 150, 1), false));
    sounds.Content.Sounds.push_back(Sound(".wav", Pattern("RIFF", 300, 1), true));
    sounds.Content.Sounds.push_back(Sound(".mid", Pattern("MThd", 40, 11), false));
    seeds.push_back(std::move(sounds));

    // Everything at once, with a banner and every text field set.
    Seed all{"seed-everything.pkg", Base("Everything"), 32};
    for (std::string* field : all.Content.Texts.Fields()) {
        if (field->empty()) {
            *field = "text";
        }
    }
    all.Content.Items.push_back(Item(".MPEG", Pattern("\x00\x00\x01\xba", 200, 1), false));
    all.Content.Items.push_back(Item(".bmp", Pattern("BM", 600, 1), true, "Caption"));
    all.Content.Items.back().Record.MaskIndex = 0;
    all.Content.Masks.push_back(Mask(2, Pattern("GIF87a", 100, 3), true));
    all.Content.Preview = EntrySource::FromBytes(Pattern("BM", 40, 17));
    all.Content.Banner = EntrySource::FromBytes(Pattern("BM", 30, 13));
    all.Content.Header.BackgroundExt = ".png";
    all.Content.Background = EntrySource::FromBytes(Pattern("\x89PNG", 300, 2));
    all.Content.Sounds.push_back(Sound(".ogg", Pattern("OggS", 250, 1), true));
    seeds.push_back(std::move(all));

    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (const Seed& seed : Seeds()) {
        auto bytes = BuildPackageBytes(seed.Content);
        if (!bytes) {
            std::fprintf(stderr, "%s: %s\n", seed.Name.c_str(), bytes.Error().Detail.c_str());
            return 1;
        }
        const std::string path = folder + "/" + seed.Name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::vector<char> prefix(seed.Prefix, 'R');
        out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
        out.write(reinterpret_cast<const char*>(bytes->data()),
                  static_cast<std::streamsize>(bytes->size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
