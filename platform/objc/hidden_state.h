// For the other stand-ins: the C++ state behind an object of a built-in
// class (a CoreFoundation string, later a view or a window). Every object has
// one hidden slot for it, outside its instance variables, so the state stays
// with the object when object_setClass moves it to a run-time subclass, and is
// destroyed when the object is freed.
#pragma once

#include "platform/objc/runtime.h"

namespace StandIn::ObjC {

class HiddenState
{
public:
    HiddenState() = default;
    HiddenState(const HiddenState&) = delete;
    HiddenState& operator=(const HiddenState&) = delete;
    virtual ~HiddenState() = default;
};

// The object takes the state, destroying any it had. Set it while the object
// is being made, before other threads can see it.
void SetHiddenState(id object, HiddenState* state);
// Null for nil or an object without state.
HiddenState* GetHiddenState(id object);
// Takes the state away from the object without destroying it; the caller
// owns what is returned.
HiddenState* DetachHiddenState(id object);
// Takes a reference only while the object still has one: false once its last
// release has begun, when it must not be handed out again. For tables of
// live objects whose entries leave when the object is freed.
bool RetainIfAlive(id object);

// The registered class of that name, or a new one under `superclass` made and
// registered at once: how the stand-ins share their built-in classes whichever
// library asks first.
Class GetBuiltInClass(const char* name, Class superclass);

} // namespace StandIn::ObjC
