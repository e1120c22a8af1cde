// CModuleInfo: the loaded module (executable or shared library) that holds a
// given address, found through the dynamic linker: its load address and the
// path of its file. The plug-in finds its own binary this way, and from it
// its data folder; every question of this kind goes through this class.
#pragma once

namespace Orrin::System {

class CModuleInfo
{
public:
    // The module holding `address`; null means the module holding this
    // class's code, that is the binary the framework is linked into.
    explicit CModuleInfo(const void* address = nullptr);
    ~CModuleInfo();
    CModuleInfo(const CModuleInfo&) = delete;
    CModuleInfo& operator=(const CModuleInfo&) = delete;

    // The base address becomes `address` and the path is dropped; when the
    // dynamic linker knows a module holding the address, they become that
    // module's load address and file path. Otherwise (null included) the path
    // is the host application's executable and the base address stays.
    void InitFromAddress(const void* address);
    // Describes the host application's executable (the base address null).
    void InitForExecutable() { InitFromAddress(nullptr); }

    const void* GetBaseAddress() const { return m_baseAddress; }
    // The module's file path; "" when unknown.
    const char* GetPath() const { return m_path ? m_path : ""; }
    // The path after its last "/"; "" when unknown.
    const char* GetFileName() const;

private:
    const void* m_baseAddress = nullptr;
    char* m_path = nullptr;
};

} // namespace Orrin::System
