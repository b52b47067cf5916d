#pragma once

#include <QValidator>

// Refuses, as a whole, an edit that would make the text longer than limit:
// a paste that does not fit is not cut to fit.
class TextLengthValidator final : public QValidator {
public:
    TextLengthValidator(int limit, QObject *parent);
    State validate(QString &input, int &pos) const override;

private:
    int m_limit;
};
