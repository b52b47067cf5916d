#pragma once

#include <QString>

// The Italian reason for the exception being handled; call it only inside a
// catch block. Every job's run() catches everything with it, so that nothing
// thrown leaves a thread.
QString unexpected_failure_reason();
