#pragma once

#include "network_failure.h"

#include <optional>
#include <variant>

// The kind of a failure in a layer that talks to a service: the exchange
// itself failed (a NetworkFailure, as the HTTP client gave it), or the layer's
// own reason (Own, an enum with an Interrupted of its own). A stopped exchange
// is the layer's Interrupted, so that callers ask one question for a job that
// was asked to stop, wherever it was.
template <typename Own> class ServiceKind {
public:
    constexpr ServiceKind() = default;
    constexpr ServiceKind(Own own)
        : m_kind(own)
    {
    }
    constexpr ServiceKind(NetworkFailure network)
    {
        if (network == NetworkFailure::Interrupted)
            m_kind = Own::Interrupted;
        else
            m_kind = network;
    }

    // The exchange's failure, when it was one.
    constexpr std::optional<NetworkFailure> network() const
    {
        if (const NetworkFailure *failure = std::get_if<NetworkFailure>(&m_kind))
            return *failure;
        return std::nullopt;
    }
    // The layer's own reason, when it was one.
    constexpr std::optional<Own> own() const
    {
        if (const Own *reason = std::get_if<Own>(&m_kind))
            return *reason;
        return std::nullopt;
    }

    friend constexpr bool operator==(const ServiceKind &, const ServiceKind &) = default;
    friend constexpr bool operator==(const ServiceKind &kind, Own own) { return kind.own() == own; }
    friend constexpr bool operator==(const ServiceKind &kind, NetworkFailure network)
    {
        return kind == ServiceKind(network);
    }

private:
    std::variant<Own, NetworkFailure> m_kind{};
};
