// The client-id list (TRADUTTORE_TRANSLATE_CLIENT): every id kept is a
// trimmed item of the list made of letters, digits, ".", "_" and "-", once,
// in the order first given; every such item is kept.
#include "property.h"
#include "translation/google_translate_protocol.h"

namespace {

bool allowed(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'_' || c == u'-';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString list = QString::fromUtf8(input_bytes(data, size));
    const QStringList clients = parse_web_clients(list);

    for (const QString &id : clients) {
        require(!id.isEmpty(), "no id is empty");
        for (const QChar c : id)
            require(allowed(c), "an id holds only letters, digits, '.', '_' and '-'", shown(id));
        require(clients.count(id) == 1, "no id twice", shown(id));
    }
    // Every good item, in the order first given.
    QStringList good;
    for (const QString &item : list.split(u',')) {
        const QString id = item.trimmed();
        if (!id.isEmpty() && std::all_of(id.begin(), id.end(), allowed) && !good.contains(id))
            good.append(id);
    }
    require(clients == good, "every good item is kept, in order", shown(clients.join(u'|')));
    return 0;
}
