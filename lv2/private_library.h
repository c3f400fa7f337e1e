// A module library loaded from a copy of its file that no other instance shares, so that
// what the module keeps process-wide (tables, rate values, random sequences) is its own.
#pragma once

#include <memory>
#include <string>

#include "host/library.h"

namespace modhost::lv2 {

class PrivateLibrary {
public:
    // Copies the file into an anonymous memory file and loads that. Throws LoadError.
    explicit PrivateLibrary(const std::string& path);
    // Releases the library, then the memory file: while the copy is loaded its descriptor
    // stays open, so no later copy can reuse its number and be taken for it by the loader.
    ~PrivateLibrary();
    PrivateLibrary(const PrivateLibrary&) = delete;
    PrivateLibrary& operator=(const PrivateLibrary&) = delete;

    const std::shared_ptr<ModuleLibrary>& Library() const { return m_library; }

private:
    int m_fd = -1;
    std::shared_ptr<ModuleLibrary> m_library;
};

}  // namespace modhost::lv2
