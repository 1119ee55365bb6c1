#pragma once

#include <string>

#include "archives/Archive.h"

namespace Velmora {

// The application's packaged asset store, asked entry by entry through the
// host's native helper library. It keeps no index and takes no lock.
class AndroidAssetsArchive : public Archive {
public:
    AndroidAssetsArchive(const std::string& name, const std::string& prefixName);

    bool CheckFileExist(const std::string& path) override;
    // The asset's bytes, copied out of the native buffer, which goes back at
    // once; an empty or unreadable asset writes a console error and gives nothing.
    std::optional<std::vector<uint8_t>> ReadAsBinary(const std::string& entryName) override;
    bool Exists(const std::string& entryName) override;
};

}  // namespace Velmora
