// Deferred calls of member functions, handed to invokers, timers, menus and
// threads. A command is created with new and handed over with an ownership flag;
// a TCommand keeps a raw pointer to its target, which must outlive it.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace Orrin::Core {

class ICommand
{
public:
    virtual void Execute() = 0;
    virtual ~ICommand() = default;
};

template <typename A>
class TIArgCommand
{
public:
    using ArgumentType = A;
    virtual void Execute(A argument) = 0;
    virtual ~TIArgCommand() = default;
};

template <typename R>
class TIReturnCommand
{
public:
    virtual R Execute() = 0;
    virtual ~TIReturnCommand() = default;
};

template <typename A, typename R>
class TIArgReturnCommand
{
public:
    virtual R Execute(A argument) = 0;
    virtual ~TIArgReturnCommand() = default;
};

// A command that runs a function, for work a member function does not name.
class CFunctionCommand : public ICommand
{
public:
    explicit CFunctionCommand(std::function<void()> run) : m_run(std::move(run)) {}
    void Execute() override { m_run(); }

private:
    std::function<void()> m_run;
};

template <typename T>
class TCommand : public ICommand
{
public:
    using Method = void (T::*)();
    TCommand(Method method = nullptr, T* target = nullptr) : m_method(method), m_target(target) {}
    void Set(Method method, T* target) { m_method = method; m_target = target; }
    void Execute() override { (m_target->*m_method)(); }
    T* GetTarget() const { return m_target; }

private:
    Method m_method;
    T* m_target;
};

template <typename T>
class TConstCommand : public ICommand
{
public:
    using Method = void (T::*)() const;
    TConstCommand(Method method = nullptr, const T* target = nullptr) : m_method(method), m_target(target) {}
    void Set(Method method, const T* target) { m_method = method; m_target = target; }
    void Execute() override { (m_target->*m_method)(); }

private:
    Method m_method;
    const T* m_target;
};

template <typename T, typename A>
class TArgCommand : public TIArgCommand<A>
{
public:
    using Method = void (T::*)(A);
    TArgCommand(Method method = nullptr, T* target = nullptr) : m_method(method), m_target(target) {}
    void Set(Method method, T* target) { m_method = method; m_target = target; }
    void Execute(A argument) override
    {
        if (m_target && m_method)
            (m_target->*m_method)(argument);
    }

private:
    Method m_method;
    T* m_target;
};

template <typename T, typename A>
class TConstArgCommand : public TIArgCommand<A>
{
public:
    using Method = void (T::*)(A) const;
    TConstArgCommand(Method method = nullptr, const T* target = nullptr) : m_method(method), m_target(target) {}
    void Set(Method method, const T* target) { m_method = method; m_target = target; }
    void Execute(A argument) override { (m_target->*m_method)(argument); }

private:
    Method m_method;
    const T* m_target;
};

// An argument command run with a stored argument, as a plain command. The
// argument is kept by value even when the command takes a reference, so the
// wrapper never refers to a caller's temporary.
template <typename Cmd, typename A = typename Cmd::ArgumentType>
class TArgCommandWrapper : public ICommand
{
public:
    using Stored = std::remove_cvref_t<A>;

    TArgCommandWrapper(const Cmd& command, const Stored& argument) : m_command(command), m_argument(argument) {}
    void Execute() override { m_command.Execute(m_argument); }
    void SetArgument(const Stored& argument) { m_argument = argument; }
    Cmd& GetCommand() { return m_command; }

private:
    Cmd m_command;
    Stored m_argument;
};

template <typename T, typename R>
class TReturnCommand : public TIReturnCommand<R>
{
public:
    using Method = R (T::*)();
    TReturnCommand(Method method, T* target) : m_method(method), m_target(target) {}
    R Execute() override { return (m_target->*m_method)(); }

private:
    Method m_method;
    T* m_target;
};

template <typename T, typename A, typename R>
class TArgReturnCommand : public TIArgReturnCommand<A, R>
{
public:
    using Method = R (T::*)(A);
    TArgReturnCommand(Method method, T* target) : m_method(method), m_target(target) {}
    R Execute(A argument) override { return (m_target->*m_method)(argument); }

private:
    Method m_method;
    T* m_target;
};

// Installed where a hook of two arguments is required and nothing is to happen.
template <typename A, typename B>
inline void DoNothing(A, B) {}

} // namespace Orrin::Core
