/*
 * Judges the whole text an edit would leave, in UTF-16 units; exactly the limit still passes.
 */
#include "text_length_validator.h"

TextLengthValidator::TextLengthValidator(int limit, QObject *parent)
    : QValidator(parent)
    , m_limit(limit)
{
}

QValidator::State TextLengthValidator::validate(QString &input, int &) const
{
    return input.size() > m_limit ? Invalid : Acceptable;
}
