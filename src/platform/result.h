#pragma once

#include <QString>
#include <QtGlobal>
#include <concepts>
#include <utility>
#include <variant>

// Why an operation gave no value: its kind, from the enum of the service
// family that failed, which is what callers decide on; and the complete
// Italian text for the user, without a prefix (the job that reports it adds
// one).
template <typename Kind> struct Failure {
    Failure() = default;
    Failure(Kind failure_kind, QString failure_message)
        : kind(failure_kind)
        , message(std::move(failure_message))
    {
    }
    // A failure of a kind nested in this one (a NetworkFailure in a layer's
    // ServiceKind): the same failure, seen as this layer's.
    template <typename Other>
    requires(!std::same_as<Other, Kind> && std::convertible_to<Other, Kind>)
        Failure(Failure<Other> other)
        : kind(other.kind)
        , message(std::move(other.message))
    {
    }
    Kind kind{};
    QString message;
};
template <typename Kind> Failure(Kind, QString) -> Failure<Kind>;

// A value, or the failure that left none: what every client, engine and file
// operation returns. Built from a T for success, from a Failure<Kind>
// otherwise.
template <typename T, typename Kind> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure<Kind> failure)
        : m_state(std::in_place_index<1>, std::move(failure))
    {
    }
    template <typename Other>
    requires(!std::same_as<Other, Kind> && std::convertible_to<Other, Kind>)
        Result(Failure<Other> failure)
        : Result(Failure<Kind>(std::move(failure)))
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

    // Only on failure.
    const Failure<Kind> &failure() const
    {
        Q_ASSERT(!ok());
        return std::get<1>(m_state);
    }
    Kind kind() const { return failure().kind; }
    // The failure's Italian text; empty on success, so a check can print it
    // either way.
    QString message() const { return ok() ? QString() : failure().message; }

private:
    std::variant<T, Failure<Kind>> m_state;
};

// Success carries nothing: a default-constructed Result, or `return {};`.
template <typename Kind> class [[nodiscard]] Result<void, Kind> {
public:
    Result() = default;
    Result(Failure<Kind> failure)
        : m_failure(std::move(failure))
        , m_failed(true)
    {
    }
    template <typename Other>
    requires(!std::same_as<Other, Kind> && std::convertible_to<Other, Kind>)
        Result(Failure<Other> failure)
        : Result(Failure<Kind>(std::move(failure)))
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }

    const Failure<Kind> &failure() const
    {
        Q_ASSERT(!ok());
        return m_failure;
    }
    Kind kind() const { return failure().kind; }
    QString message() const { return ok() ? QString() : m_failure.message; }

private:
    Failure<Kind> m_failure{};
    bool m_failed = false;
};
