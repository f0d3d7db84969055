// Web addresses opened with the desktop's default handler (xdg-open on Linux, through Qt).
#pragma once

#include "platform/Links.h"

namespace glimmer {

class DesktopLinkOpener : public LinkOpener {
public:
    bool Open(std::string_view address) override;
};

}  // namespace glimmer
