#pragma once

#include <QString>

// How much of a service's own words a message quotes at most: any real
// explanation fits, and a box with a megabyte of text would take seconds to
// lay out.
inline constexpr qsizetype kServiceWordsLimit = 500;

// text as it is when it is no longer than the limit; else as much of its
// start as fits (never cutting a character or its combining marks) and "…".
QString quoted_service_words(const QString &text);
