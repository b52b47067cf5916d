#pragma once

#include "speech_engine.h"
#include "voice_info.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// One listing of the installed voices, prepared for the voice dialog, in the
// engine's order (Italian first). Kept small, since the process keeps it:
// the voices that are no other's variant in full, with their labels and
// folded search texts (the hundred-odd rows the dialog shows); a variant
// ("{base}+{variant}" with the base's languages, as espeak-ng names some
// thirteen thousand) only as the positions of its base and of its shared
// pieces, its VoiceInfo and label made when asked for. Each distinct piece
// of text is held once.
class VoiceListing {
public:
    VoiceListing() = default;
    // The voices the engine listed.
    explicit VoiceListing(const QList<VoiceInfo> &voices);
    // No voices, since the engine could not be asked: the failure says why.
    explicit VoiceListing(Failure<SpeechFailure> failure);

    // Whether the engine was asked and answered, or why not.
    const SpeechResult<void> &outcome() const { return m_outcome; }

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    VoiceInfo voice(qsizetype i) const;
    // "name (languages)", as voice_label() gives it.
    QString label(qsizetype i) const;
    // The position of the voice this one is a variant of, or -1.
    int parent(qsizetype i) const { return m_entries[i].is_variant() ? m_entries[i].base() : -1; }
    // Whether the folded text (fold_for_search) is part of the voice's name or
    // of one of its languages.
    bool matches(qsizetype i, const QString &folded) const;
    // Whether voice i has this id, without making the voice.
    bool has_id(qsizetype i, QStringView id) const;

    // The same voices, in the same order.
    bool operator==(const VoiceListing &other) const;

private:
    // A voice kept in full.
    struct Whole {
        VoiceInfo voice;
        QString label;
        QString folded_name;      // fold_for_search(name)
        QString folded_languages; // fold_for_search("\n" + languages joined by "\n")
        bool operator==(const Whole &other) const
        {
            return voice.id == other.voice.id && voice.name == other.voice.name &&
                   voice.languages == other.voice.languages;
        }
    };
    // Every voice, in eight bytes: a voice kept in full is its index in
    // m_whole; a variant is its base's position in the listing and the shape
    // of its name and id, which the thousands of variants of a few bases
    // share. A variant's name is its base's name, "+" and its suffix, its id
    // the name between two pieces (or one piece, for an id that does not hold
    // the name). Pieces index m_pieces.
    struct Entry {
        int ref = 0;    // whole: its index in m_whole; variant: -1 - its base's position
        int shape = -1; // variant: its index in m_shapes
        bool is_variant() const { return ref < 0; }
        int base() const { return -1 - ref; }
        bool operator==(const Entry &) const = default;
    };
    struct Shape {
        int suffix = -1;
        int id_before = -1;
        int id_after = -1;
        bool operator==(const Shape &) const = default;
        friend size_t qHash(const Shape &shape, size_t seed = 0)
        {
            return qHashMulti(seed, shape.suffix, shape.id_before, shape.id_after);
        }
    };

    const Whole &base_of(const Entry &entry) const { return m_whole[m_entries[entry.base()].ref]; }
    QString name_of(const Entry &entry) const;

    SpeechResult<void> m_outcome;
    QList<Whole> m_whole;
    QList<Entry> m_entries;
    QList<Shape> m_shapes;
    QStringList m_pieces;
    QStringList m_folded_pieces; // fold_for_search of each piece
};
