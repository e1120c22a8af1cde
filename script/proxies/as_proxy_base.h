// CASProxyBase: the root of the script proxies of model objects. A proxy is a
// small application object of the script namespace "Orn" that holds a pointer
// to one model object and turns the script's operators and methods into
// calls of that object's value protocol.
//
// Proxies are not counted one by one: every proxy belongs to a CASProxyTree,
// and the script's reference behaviours count the tree, so all proxies of a
// tree live and die together. A proxy is built in place at the start of a
// zero-filled block its tree owns and is never deleted on its own; the tree
// calls Disconnect and Destroy and then frees the block.
//
// Once disconnected, a proxy is dead: each operation raises the catchable
// script exception "Dead object access" in the running script and goes on
// with a neutral result (0.0, empty text, nothing written). Outside a script
// only the neutral result remains.
#pragma once

#include <angelscript.h>

#include "script/proxies/object_proxy_kind.h"

namespace Orrin::AppEngineAngelScript {

class CASProxyTree;

class CASProxyBase
{
public:
    // Appends the proxy to the tree's list.
    explicit CASProxyBase(CASProxyTree* tree);
    CASProxyBase(const CASProxyBase&) = delete;
    CASProxyBase& operator=(const CASProxyBase&) = delete;

    // Forgets the model object; there is no way back.
    virtual void Disconnect();
    // Last clean-up before the tree frees the proxy's memory.
    virtual void Destroy();

    EObjectProxyKind GetKind() const { return m_kind; }
    CASProxyTree* GetTree() const { return m_tree; }

    // The script's reference behaviours: they count the proxy's tree.
    void AddRef();
    void Release();

    // Registers the script type itself (`Object`, or the generated class
    // `className`) with its reference behaviours in `nameSpace`; a class
    // name also gets "Orn::Object@ opImplCast()". False only without engine.
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

protected:
    // Never deleted through a proxy pointer: its tree frees the block.
    ~CASProxyBase() = default;

    // "Dead object access" in the script running on this thread, if any.
    static void RaiseDeadObjectAccess();

    EObjectProxyKind m_kind = kObjectProxy;

private:
    CASProxyTree* m_tree; // not owned
};

} // namespace Orrin::AppEngineAngelScript
