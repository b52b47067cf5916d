#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The fixed table of languages the user can choose, held by Italian display name.

// Display name -> code. Lookups match the whole name exactly.
using LanguageCodes = QHash<QString, QString>;

LanguageCodes make_language_codes();

// Display names in catalogue order (the chooser's items, never sorted).
QStringList make_language_names();

std::optional<QString> lookup_language_code(const LanguageCodes &codes, const QString &name);

// The display name of the first entry with this code, or a null string.
QString language_name_for_code(const QString &code);

// The catalogue code for a code as a service writes it ("zh-CN", "he",
// "zh-Hans", "pt-BR"), or a null string when the catalogue has no such language.
QString catalogue_code_for(const QString &service_code);
