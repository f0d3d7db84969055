// A link opener that records the addresses it was asked to open, for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/Links.h"

namespace glimmer {

class RecordingLinkOpener : public LinkOpener {
public:
    bool Open(std::string_view address) override {
        if (!IsWebAddress(address)) {
            return false;
        }
        Opened.emplace_back(address);
        return true;
    }

    std::vector<std::string> Opened;
};

}  // namespace glimmer
