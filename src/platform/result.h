#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <utility>
#include <variant>

// The reason an operation gave no value: an Italian text for the user,
// without a prefix (the job that reports it adds one), unless E says more.
template <typename E = QString> struct Failure {
    explicit Failure(E reason)
        : error(std::move(reason))
    {
    }
    E error;
};
template <typename E> Failure(E) -> Failure<E>;

// A value, or the reason there is none: what every client, engine and file
// operation returns. Built from a T for success, from a Failure otherwise.
template <typename T, typename E = QString> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    template <typename G>
    Result(Failure<G> failure)
        : m_state(std::in_place_index<1>, E(std::move(failure.error)))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const &
    {
        Q_ASSERT(ok());
        return std::get<0>(m_state);
    }
    T &&value() &&
    {
        Q_ASSERT(ok());
        return std::get<0>(std::move(m_state));
    }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

    // Empty on success, so a check can print it either way.
    const E &error() const
    {
        static const E none{};
        return ok() ? none : std::get<1>(m_state);
    }

private:
    std::variant<T, E> m_state;
};

// Success carries nothing: a default-constructed Result, or `return {};`.
template <typename E> class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <typename G>
    Result(Failure<G> failure)
        : m_error(E(std::move(failure.error)))
    {
    }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }

    const E &error() const
    {
        static const E none{};
        return ok() ? none : *m_error;
    }

private:
    std::optional<E> m_error;
};
