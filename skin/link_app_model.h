// What a skin action sees of the model while it links: the objects of the
// factory's look-up dictionary, and the model's thread invoker and timers,
// taken from the factory when made: it may link again after the factory went.
#pragma once

#include "datamodel/objects/app_model_connect.h"

namespace Orrin::AppEngine {

class CAppObjectsDictionary;
class CSkinModelFactory;

class CLinkAppModel : public IAppModelConnect
{
public:
    explicit CLinkAppModel(CSkinModelFactory& factory);

    Runtime::IDynamicObject* FindObject(const char* identifier) override;
    System::IThreadInvoker* GetThreadInvoker() override { return m_invoker; }
    System::ITimerProvider* GetTimerProvider() override { return m_timers; }

private:
    CAppObjectsDictionary* m_objects;
    System::IThreadInvoker* m_invoker;
    System::ITimerProvider* m_timers;
};

// The same seen from the declaration pass: every identifier looked up becomes
// required, and nothing is found.
class CPreProAppModel : public IAppModelConnect
{
public:
    explicit CPreProAppModel(CSkinModelFactory& factory) : m_factory(factory) {}

    Runtime::IDynamicObject* FindObject(const char* identifier) override;
    System::IThreadInvoker* GetThreadInvoker() override;
    System::ITimerProvider* GetTimerProvider() override;

private:
    CSkinModelFactory& m_factory;
};

} // namespace Orrin::AppEngine
