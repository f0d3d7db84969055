// Writes a set of photo-like JPEGs for the benchmarks: FOLDER/photo-0000.jpg and on, each from
// its own seed (its number), leaving the ones already there, so that a set is made once. A
// FOLDER/photo-NNNN.jpg.part left by an interrupted run must be removed by hand.
//   glimmer-bench-photos FOLDER COUNT [WIDTHxHEIGHT [QUALITY]]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    glimmer::bench::PhotoLikeRecipe recipe;
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &recipe.Width, &recipe.Height) != 2) {
        std::fprintf(stderr, "%s: the size is WIDTHxHEIGHT\n", argv[0]);
        return 2;
    }
    if (argc > 4) {
        recipe.Quality = std::atoi(argv[4]);
    }
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo-%04d.jpg", i);
        const fs::path file = folder / name;
        if (fs::exists(file)) {
            continue;
        }
        // Written under a temporary name first, so an interrupted run leaves no half photo; made
        // exclusively, so that several runs at once share the set out between them.
        const fs::path partial = folder / (std::string(name) + ".part");
        const int claim = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (claim < 0) {
            continue;
        }
        recipe.Seed = static_cast<std::uint32_t>(i + 1);
        const auto bytes = glimmer::bench::PhotoLikeJpeg(recipe);
        const bool written =
            ::write(claim, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(claim);
        if (!written) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], partial.c_str());
            return 1;
        }
        fs::rename(partial, file);
    }
    return 0;
}
