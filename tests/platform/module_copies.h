// Copies of the test module (tests/platform/two_copies_module.cpp) under a
// temporary folder, loaded with dlopen as a host loads plug-ins: each copy
// from its own file, with local symbols.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/objc/runtime.h"

namespace StandIn::Testing {

class CModuleCopy
{
public:
    // Copies the module to `path` (folders made as needed) and loads it; the
    // copy stays loaded for the rest of the process, since the classes it made
    // point into its code.
    explicit CModuleCopy(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(ORRIN_PLATFORM_TEST_MODULE, path,
                                   std::filesystem::copy_options::overwrite_existing);
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }

    bool IsLoaded() const { return m_handle != nullptr; }

    Class MakeClass(const char* name) const { return Call<Class (*)(const char*)>("MakeClass")(name); }
    Class FindClass(const char* name) const { return Call<Class (*)(const char*)>("FindClass")(name); }
    SEL Intern(const char* name) const { return Call<SEL (*)(const char*)>("Intern")(name); }
    id MainThread() const { return Call<id (*)()>("MainThread")(); }

private:
    template <typename Function>
    Function Call(const char* name) const
    {
        return reinterpret_cast<Function>(dlsym(m_handle, (std::string("TwoCopiesModule_") + name).c_str()));
    }

    void* m_handle = nullptr;
};

// A fresh folder for the copies of one test.
inline std::filesystem::path MakeCopiesFolder(const char* name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("orrin_" + std::string(name) + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    return folder;
}

} // namespace StandIn::Testing
