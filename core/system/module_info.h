// CModuleInfo: the loaded module (executable or shared library) that holds a
// given address, found through the dynamic linker: its load address and the
// path of its file. The plug-in finds its own binary this way, and from it
// its data folder.
#pragma once

namespace Orrin::System {

class CModuleInfo
{
public:
    // The module holding `address`; null means the module holding this
    // class's code, that is the binary the framework is linked into. An
    // address in no loaded module gives the host application's executable
    // path, and the base address stays the given address.
    explicit CModuleInfo(const void* address = nullptr);
    ~CModuleInfo();
    CModuleInfo(const CModuleInfo&) = delete;
    CModuleInfo& operator=(const CModuleInfo&) = delete;

    const void* GetBaseAddress() const { return m_baseAddress; }
    // The module's file path; "" when unknown.
    const char* GetPath() const { return m_path ? m_path : ""; }

private:
    void InitFromAddress(const void* address);

    const void* m_baseAddress = nullptr;
    char* m_path = nullptr;
};

} // namespace Orrin::System
