// The wallpaper tests run in a headless QApplication (the image control is a widget) with the
// user's folders moved to a private folder of the run: the wallpaper file goes to its
// XDG_DATA_HOME, and GIO's keyfile back end keeps desktop settings in its XDG_CONFIG_HOME, so
// no test touches the real desktop. GIO reads these once, so they are set before anything runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "glimmer-wallpaper-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    const std::filesystem::path home(pattern);
    std::filesystem::create_directories(home / "data");
    std::filesystem::create_directories(home / "config");
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int status = 0;
    {
        QApplication application(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
