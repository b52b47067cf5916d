/*
 * Turns the engine's voice list into a compact store and answers questions from it. The
 * constructor walks the voices once, keeping some whole and reducing each variant to a base
 * position plus a shape, whose indexes point into shared text pieces. voice() and label() join the
 * pieces again, while matches() and has_id() test a variant without rebuilding its VoiceInfo.
 * Positions equal those in the list passed in.
 */
#include "voice_listing.h"

#include "voice_order.h"

#include <QHash>

namespace {

// A copy of its own: a text shared with the engine's full list would keep
// the memory page it sits on, among thousands of freed voices, for as long
// as the listing lives.
QString own_copy(const QString &text)
{
    return QString(text.constData(), text.size());
}

QStringList own_copy(const QStringList &texts)
{
    QStringList copies;
    copies.reserve(texts.size());
    for (const QString &text : texts)
        copies.append(own_copy(text));
    return copies;
}

} // namespace

// The lists stay empty, so size() is 0 and outcome() carries the reason.
VoiceListing::VoiceListing(Failure<SpeechFailure> failure)
    : m_outcome(std::move(failure))
{
}

VoiceListing::VoiceListing(const QList<VoiceInfo> &voices)
{
    // Every voice adds exactly one entry, in order, so an index from here is also a position in
    // m_entries. base_of() relies on that, and on the parent itself being kept whole.
    const QList<int> parents = variant_parents(voices);
    QHash<QString, int> piece_index;
    const auto piece = [&](const QString &text) {
        const auto found = piece_index.constFind(text);
        if (found != piece_index.constEnd())
            return *found;
        const int index = int(m_pieces.size());
        // m_pieces and m_folded_pieces grow in step, so one index serves both. The hash key is the
        // kept copy, not the engine's text.
        m_pieces.append(own_copy(text));
        m_folded_pieces.append(fold_for_search(text));
        piece_index.insert(m_pieces.back(), index);
        return index;
    };
    // One copy of each list of languages, shared by all voices that have it.
    QHash<QStringList, QStringList> languages_index;
    const auto shared_languages = [&](const QStringList &languages) {
        const auto found = languages_index.constFind(languages);
        if (found != languages_index.constEnd())
            return *found;
        const QStringList kept = own_copy(languages);
        languages_index.insert(kept, kept);
        return kept;
    };

    QHash<Shape, int> shape_index;
    const auto shape = [&](const Shape &pieces) {
        const auto found = shape_index.constFind(pieces);
        if (found != shape_index.constEnd())
            return *found;
        const int index = int(m_shapes.size());
        m_shapes.append(pieces);
        shape_index.insert(pieces, index);
        return index;
    };

    m_entries.reserve(voices.size());
    for (qsizetype i = 0; i < voices.size(); ++i) {
        const VoiceInfo &voice = voices[i];
        if (const int base = parents[i]; base >= 0) {
            Shape pieces;
            // With base "Italian" and variant "Italian+Anna", mid(8) skips the base name and the
            // plus sign and leaves "Anna".
            pieces.suffix = piece(voice.name.mid(voices[base].name.size() + 1));
            // The id "v:Italian+Anna/x" has the name at 2 and splits into "v:" and "/x". An id
            // ending with the name gets the empty piece as id_after, whose index is still 0 or
            // more; only -1 means that the id does not hold the name.
            if (const qsizetype at = voice.id.indexOf(voice.name); at >= 0) {
                pieces.id_before = piece(voice.id.left(at));
                pieces.id_after = piece(voice.id.mid(at + voice.name.size()));
            } else {
                pieces.id_before = piece(voice.id); // an id of the engine's own making
            }
            // Base 0 is stored as -1 and base 4 as -5, so the sign alone tells a variant from an
            // index in m_whole.
            m_entries.append(Entry{-1 - base, shape(pieces)});
            continue;
        }
        // A base, or a voice of its own.
        Whole whole;
        whole.voice = {own_copy(voice.id), own_copy(voice.name), shared_languages(voice.languages)};
        whole.label = voice_label(voice);
        whole.folded_name = fold_for_search(voice.name);
        // The leading break keeps a variant's suffix from running into the first language when
        // matches() joins the texts.
        whole.folded_languages = fold_for_search(u'\n' + voice.languages.join(u'\n'));
        // size() is the index that the append below is about to fill, so the entry has to come
        // first.
        m_entries.append(Entry{int(m_whole.size()), -1});
        m_whole.append(std::move(whole));
    }
    m_whole.squeeze();
    m_entries.squeeze();
    m_shapes.squeeze();
}

QString VoiceListing::name_of(const Entry &entry) const
{
    return base_of(entry).voice.name + u'+' + m_pieces[m_shapes[entry.shape].suffix];
}

VoiceInfo VoiceListing::voice(qsizetype i) const
{
    const Entry &entry = m_entries[i];
    if (!entry.is_variant())
        return m_whole[entry.ref].voice;
    const Shape &pieces = m_shapes[entry.shape];
    const QString name = name_of(entry);
    const QString id = pieces.id_after < 0
                           ? m_pieces[pieces.id_before]
                           : m_pieces[pieces.id_before] + name + m_pieces[pieces.id_after];
    return {id, name, base_of(entry).voice.languages};
}

QString VoiceListing::label(qsizetype i) const
{
    const Entry &entry = m_entries[i];
    if (!entry.is_variant())
        return m_whole[entry.ref].label;
    return voice_label(voice(i));
}

bool VoiceListing::matches(qsizetype i, const QString &folded) const
{
    if (folded.isEmpty())
        return true;
    const Entry &entry = m_entries[i];
    if (!entry.is_variant()) {
        const Whole &whole = m_whole[entry.ref];
        // A typed text holds no line break, so it never spans the two.
        return whole.folded_name.contains(folded) || whole.folded_languages.contains(folded);
    }
    // Folding keeps the blocks apart ("+" and "\n" are left as they are), so
    // the variant's text is the concatenation of its folded pieces.
    const Whole &base = base_of(entry);
    thread_local QString text;
    text.clear();
    // Joined rather than tested piece by piece, since a filter such as "n+a" crosses from base to
    // suffix in "italian+anna".
    text += base.folded_name;
    text += u'+';
    text += m_folded_pieces[m_shapes[entry.shape].suffix];
    text += base.folded_languages;
    return text.contains(folded);
}

bool VoiceListing::has_id(qsizetype i, QStringView id) const
{
    const Entry &entry = m_entries[i];
    if (!entry.is_variant())
        return m_whole[entry.ref].voice.id == id;
    const Shape &pieces = m_shapes[entry.shape];
    const QString &before = m_pieces[pieces.id_before];
    if (pieces.id_after < 0)
        return before == id;
    const QString &base = base_of(entry).voice.name;
    const QString &suffix = m_pieces[pieces.suffix];
    const QString &after = m_pieces[pieces.id_after];
    // Beyond being a quick refusal, equal lengths guarantee that the offsets below stay inside id,
    // which sliced() requires.
    if (id.size() != before.size() + base.size() + 1 + suffix.size() + after.size())
        return false;
    qsizetype at = 0;
    const auto next = [&](QStringView part) {
        const bool same = id.sliced(at, part.size()) == part;
        at += part.size();
        return same;
    };
    return next(before) && next(base) && next(u"+") && next(suffix) && next(after);
}

bool VoiceListing::operator==(const VoiceListing &other) const
{
    const bool same_outcome =
        m_outcome.ok() == other.m_outcome.ok() && m_outcome.message() == other.m_outcome.message();
    // Equal voice lists yield equal pieces and indexes, since the constructor numbers them in
    // order of first use. Folded pieces are left out because they derive from m_pieces.
    return same_outcome && m_entries == other.m_entries && m_shapes == other.m_shapes &&
           m_pieces == other.m_pieces && m_whole == other.m_whole;
}
