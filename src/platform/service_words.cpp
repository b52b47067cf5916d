#include "service_words.h"

#include <QTextBoundaryFinder>
#include <algorithm>

QString quoted_service_words(const QString &text)
{
    if (text.size() <= kServiceWordsLimit)
        return text;
    // One character past the limit tells whether the limit itself is a boundary.
    const QString head = text.left(kServiceWordsLimit + 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, head);
    characters.setPosition(int(kServiceWordsLimit));
    if (!characters.isAtBoundary())
        characters.toPreviousBoundary();
    const qsizetype cut = std::max<qsizetype>(0, characters.position());
    return head.left(cut) + u'…';
}
