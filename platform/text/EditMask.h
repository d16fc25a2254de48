// The GUI library's edit-mask notation, headless. A mask such as "!999/99/99;0;_" has three
// fields separated by ';': the positions, whether the text keeps the literal characters ("0":
// no, "1" or missing: yes) and the character shown on screen for an empty position (default
// '_'). Position characters: "0" digit, "9" optional digit, "#" optional digit or sign,
// "L"/"l" letter (required/optional), "A"/"a" letter or digit, "C"/"c" any character; "\"
// makes the next character a literal, "_" stands for a literal blank, ">" and "<" switch to
// upper and lower case ("<>" back off), "!" is a flag: blank positions are trimmed from the
// front of the text (and a shorter text is right-aligned into the positions) instead of from
// its end. Every other character is a literal. An optional position also takes a typed blank.
// Skipped positions stand in the text as blanks.
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

class EditMask {
public:
    EditMask() = default;
    explicit EditMask(QStringView mask);

    QString source() const { return m_source; }
    bool isEmpty() const { return m_cells.isEmpty(); }
    int length() const { return int(m_cells.size()); }
    int inputCount() const;
    bool isInput(int pos) const;
    bool isOptional(int pos) const;
    QChar literal(int pos) const;
    bool keepLiterals() const { return m_keepLiterals; }
    bool trimLeading() const { return m_trimLeading; }
    QChar blank() const { return m_blank; }

    // Whether the character may stand at an input position (case conversion applied first).
    bool accepts(int pos, QChar c) const;
    // The character as it is stored at the position (">" and "<" applied).
    QChar convert(int pos, QChar c) const;
    // The first input position at or after pos, -1 when none.
    int nextInput(int pos) const;
    // The last input position before pos, -1 when none.
    int prevInput(int pos) const;

private:
    struct Cell {
        char kind = 0;  // 0 literal, else the position character
        QChar literal;
        int caseMode = 0;  // 0 none, 1 upper, 2 lower
    };
    QString m_source;
    QList<Cell> m_cells;
    bool m_keepLiterals = true;
    bool m_trimLeading = false;
    QChar m_blank = u'_';
};

// The content of an edit under a mask: one cell per position, a blank (' ') for an empty input
// position. Edits show display(), their text is text().
class MaskedText {
public:
    MaskedText() = default;
    explicit MaskedText(const EditMask& mask);

    const EditMask& mask() const { return m_mask; }
    // The screen form: literals in place, empty positions as the mask's blank character.
    QString display() const;
    // The text: the input positions (and the literals when the mask keeps them), trimmed of
    // blanks at the front with "!", else at the end.
    QString text() const;
    // Fills the positions from a text of the same form; extra characters are dropped.
    void setText(QStringView text);
    void clear();
    bool isEmpty() const;

    // Types a character with the caret at pos: it goes into the first input position at or
    // after pos; returns the new caret (the next input position, or the end), -1 when the
    // character does not fit there. Typing a literal over its own place steps past it.
    int type(int pos, QChar c);
    // Backspace with the caret at pos: blanks the input position before it; returns the caret.
    int backspace(int pos);
    // Blanks the input positions in [from, to).
    void erase(int from, int to);

private:
    EditMask m_mask;
    QString m_cells;
};
