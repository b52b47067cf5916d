/*
 * Builds the Italian sentences for a text over the input's limit, passing their numbers through
 * format_count() so that they are grouped alike.
 */
#include "text_limits.h"

#include <QLocale>

QString format_count(qsizetype count)
{
    // The locale is fixed, so the user's regional settings do not change the grouping.
    return QLocale(QLocale::Italian, QLocale::Italy).toString(qlonglong(count));
}

QString input_refused_text()
{
    return QStringLiteral("Il campo di testo accetta al massimo ") + format_count(kInputTextLimit) +
           QStringLiteral(" caratteri: il testo non è stato inserito.");
}

QString file_refused_text(qsizetype count)
{
    return QStringLiteral("Il file contiene ") + format_count(count) +
           QStringLiteral(" caratteri, ma il campo di testo ne accetta al massimo ") +
           format_count(kInputTextLimit) + QStringLiteral(": il file non è stato caricato.");
}
