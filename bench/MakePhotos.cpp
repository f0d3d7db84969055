// Writes a set of photo-like JPEGs for the benchmarks: FOLDER/photo-0000.jpg and on, each from
// its own seed (its number), leaving the ones already there, so that a set is made once.
//   glimmer-bench-photos FOLDER COUNT [WIDTHxHEIGHT [QUALITY]]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PhotoLike.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT [WIDTHxHEIGHT [QUALITY]]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    glimmer::bench::PhotoLikeSpec spec;
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &spec.Width, &spec.Height) != 2) {
        std::fprintf(stderr, "%s: the size is WIDTHxHEIGHT\n", argv[0]);
        return 2;
    }
    if (argc > 4) {
        spec.Quality = std::atoi(argv[4]);
    }
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo-%04d.jpg", i);
        const fs::path file = folder / name;
        if (fs::exists(file)) {
            continue;
        }
        spec.Seed = static_cast<std::uint32_t>(i + 1);
        const auto bytes = glimmer::bench::PhotoLikeJpeg(spec);
        // Written under a temporary name first, so an interrupted run leaves no half photo.
        const fs::path partial = folder / (std::string(name) + ".part");
        std::ofstream(partial, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        fs::rename(partial, file);
    }
    return 0;
}
