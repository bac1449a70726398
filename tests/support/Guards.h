#pragma once
// Guards for what a test changes process-wide: each puts back what was there
// when it goes out of scope, also when an assertion ends the test early.

#include <QByteArray>

#include <optional>
#include <utility>

// An environment variable set (or, with nullopt, removed) for the guard's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedEnv() { set(m_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// Any value put in place for the guard's life: `slot` gets `value` now and its
// old value back at the end.
template <typename T>
class ScopedValue {
public:
    ScopedValue(T& slot, T value) : m_slot(slot), m_old(std::exchange(slot, std::move(value))) {}
    ~ScopedValue() { m_slot = std::move(m_old); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_slot;
    T m_old;
};
