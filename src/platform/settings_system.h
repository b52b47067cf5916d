#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>
#include <functional>

// What the settings storage asks of each system
// (src/platform/<os>/settings_system.cpp).

// A whole file of at most max_bytes, without waiting should it be a pipe or
// a device.
struct BoundedFile {
    enum class State { Read, Missing, NotRegular, TooLarge, Unreadable };
    State state = State::Unreadable;
    QByteArray content; // only when Read
};
BoundedFile read_file_bounded(const QString &path, qint64 max_bytes);

// Whether users other than its owner may read the file, where the system's
// file modes say so; false where its access lists decide instead.
bool readable_by_others(const QString &path);

// Takes the environment variables `wanted` names (given each name and value)
// out of the process environment, their strings wiped where the system
// lets them be, and gives their values by name: of two with one name, the
// first, the one getenv() gives.
QHash<QByteArray, QByteArray>
take_environment(const std::function<bool(QStringView name, QByteArrayView value)> &wanted);
