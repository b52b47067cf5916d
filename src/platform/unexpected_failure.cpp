/*
 * Rethrows the exception in flight to sort it by type; with none in flight, the bare throw ends
 * the process.
 */
#include "unexpected_failure.h"

#include <exception>
#include <new>

QString unexpected_failure_reason()
{
    try {
        // bad_alloc derives from std::exception, so its handler must come first.
        throw;
    } catch (const std::bad_alloc &) {
        return QStringLiteral("memoria insufficiente per completare l'operazione.");
    } catch (const std::exception &e) {
        return QStringLiteral("errore imprevisto (") + QString::fromLocal8Bit(e.what()) +
               QStringLiteral(").");
    } catch (...) {
        return QStringLiteral("errore imprevisto.");
    }
}
