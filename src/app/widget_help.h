#pragma once

#include <QString>
#include <QWidget>

// A control's accessible name, tool tip (read as its description) and
// What's-This text, set together.
inline void describe(QWidget *widget, const QString &accessible_name, const QString &tool_tip,
                     const QString &whats_this)
{
    widget->setAccessibleName(accessible_name);
    widget->setToolTip(tool_tip);
    widget->setWhatsThis(whats_this);
}
