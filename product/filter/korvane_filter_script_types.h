// The names that CKorvaneFilter shares with its script implementations: the
// host block, the parameter descriptions, the implementation interface, the
// transport cache and the implementations themselves. CKorvaneFilter derives
// from this class, so each is named CKorvaneFilter::<Name>; keeping them here
// lets the filter embed the host block while each type lives in a file pair
// of its own.
#pragma once

namespace PluginsFilters {

class CKorvaneFilterScriptTypes
{
public:
    struct ScriptParamInfo;
    struct ScriptHostData;
    class TransportCache;
    class IDSPScriptImpl;
    class CASImpl;
    class CNativeImpl;
};

} // namespace PluginsFilters
