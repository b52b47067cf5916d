#pragma once

#include <QByteArray>
#include <QString>

// The key problems that Google's APIs (Cloud Translation, Speech-to-Text)
// report in their error bodies, each with what the user can do about it.

enum class GoogleKeyProblem {
    None,            // the answer says nothing about the key
    InvalidKey,      // API_KEY_INVALID
    ServiceDisabled, // SERVICE_DISABLED: the API is off in the key's project
    Billing,         // the project has no billing
    ServiceBlocked,  // API_KEY_SERVICE_BLOCKED: the key is limited to other APIs
    ReferrerBlocked, // API_KEY_HTTP_REFERRER_BLOCKED: the key is limited to web sites
    Quota,           // the key's quota or rate limit is used up
};

struct GoogleApiError {
    GoogleKeyProblem problem = GoogleKeyProblem::None;
    QString message; // the service's own text, verbatim; may be empty
    QString status;  // such as "PERMISSION_DENIED"
    QString link;    // the console page the answer names for the fix (https only)
};

// Reads an error answer: {"error":{"code","message","status","details":[...],
// "errors":[...]}}. A body that is not such JSON gives no message; a bare 429
// still counts as a used-up quota.
GoogleApiError read_google_api_error(int http_status, const QByteArray &body);

// One Italian sentence saying what to do, naming the setting that holds the
// key and, where the answer gives it, the console link; then the service's
// message after "Risposta del servizio: ", as quoted_service_words() gives it
// (verbatim unless it is long). A null string when the
// answer names no key problem. api_name is the API as the console lists it.
QString google_key_advice(const GoogleApiError &error, int http_status, const QString &key_setting,
                          const QString &api_name);
