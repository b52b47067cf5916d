#pragma once

// What kind of failure left an exchange with a service without a whole HTTP
// answer. Declared here once: each layer that talks to a service nests it in
// its own kind (ServiceKind, service_kind.h) rather than repeating it.
enum class NetworkFailure {
    Network,     // no answer: refused, unreachable, TLS, proxy...
    Timeout,     // nothing flowed for the inactivity time
    Deadline,    // the exchange outlasted its deadline
    TooLarge,    // the body passed the cap
    CutOff,      // the connection ended before the answer did
    Redirect,    // a redirect to another origin, not followed
    Interrupted, // the thread was asked to stop
};
