#pragma once

// One connection attempt that tells whether the internet could be reached.
class ConnectivityProbe {
public:
    virtual ~ConnectivityProbe() = default;
    // Blocks until the attempt succeeds or the system gives up.
    virtual bool reachable() = 0;
};
