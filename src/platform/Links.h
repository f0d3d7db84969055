// Opening web addresses from the package (exit link, banner link, web site) and the builder's
// page with the desktop's default handler. Called on the GUI thread.
//
// The addresses come from an untrusted package, so only http and https addresses are ever
// handed to the desktop; anything else (file:, javascript:, a command line) is ignored.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace glimmer {

// True for an address that starts with "http://" or "https://" (in any case) and has more.
inline bool IsWebAddress(std::string_view address) {
    auto startsWith = [&](std::string_view prefix) {
        return address.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), address.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    return startsWith("http://") || startsWith("https://");
}

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // Opens address when it is a web address; false when it is not or the desktop failed.
    virtual bool Open(std::string_view address) = 0;
};

}  // namespace glimmer
