/*
 * Parses an input mask into a row of cells and keeps a text that follows it. Each cell is either a
 * literal or an input position with a kind and a case rule. The text holds one character per cell,
 * with a space for an input not filled in; the visible blank is put in only for display. Typing
 * asks the mask whether a character fits, stores it in converted case and returns the new caret
 * position. Loading a text skips those checks, so a stored value is shown as it is.
 */
#include "platform/text/EditMask.h"

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The mask's fields, split at ';' not escaped by '\'.
QList<QString> splitFields(QStringView mask) {
    // Starts with one empty field, so the first field exists even for an empty mask.
    QList<QString> fields{QString()};
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'\\' && i + 1 < mask.size()) {
            // The backslash stays in the field, because the constructor needs it to see that the
            // next character is a literal. 99\;99;0;_ gives the fields 99\;99 and 0 and _.
            fields.last() += c;
            fields.last() += mask[++i];
        } else if (c == u';') {
            fields.append(QString());
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

}  // namespace

EditMask::EditMask(QStringView mask) : m_source(mask.toString()) {
    const QList<QString> fields = splitFields(mask);
    // Anything but exactly "0" keeps the literals, an empty second field included.
    if (fields.size() > 1) m_keepLiterals = fields.at(1) != QStringLiteral("0");
    if (fields.size() > 2 && !fields.at(2).isEmpty()) m_blank = fields.at(2).at(0);
    const QString& positions = fields.at(0);
    // 0 leaves letters as typed, 1 makes them upper case, 2 lower case. It holds for the cells
    // that follow until the next mark.
    int caseMode = 0;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const QChar c = positions[i];
        Cell cell;
        switch (c.unicode()) {
            case u'!':
                m_trimLeading = true;
                // Continues the outer loop: marks such as this one make no cell and take no place
                // in the text.
                continue;
            case u'>':
                caseMode = 1;
                continue;
            case u'<':
                // The pair <> must be read as one mark, or it would switch to lower and then to
                // upper case. In >L<>L the first cell has mode 1, the second mode 0.
                if (i + 1 < positions.size() && positions[i + 1] == u'>') {
                    caseMode = 0;
                    ++i;
                } else {
                    caseMode = 2;
                }
                continue;
            case u'\\':
                if (i + 1 < positions.size())
                    cell.literal = positions[++i];
                else
                    cell.literal = c;
                break;
            case u'_':
                cell.literal = u' ';
                break;
            case u'0':
            case u'9':
            case u'#':
            case u'L':
            case u'l':
            case u'A':
            case u'a':
            case u'C':
            case u'c':
                cell.kind = char(c.unicode());
                break;
            default:
                cell.literal = c;
                break;
        }
        cell.caseMode = caseMode;
        m_cells.append(cell);
    }
}

int EditMask::inputCount() const {
    int n = 0;
    for (const Cell& c : m_cells) n += c.kind != 0;
    return n;
}

bool EditMask::isInput(int pos) const {
    return pos >= 0 && pos < m_cells.size() && m_cells.at(pos).kind != 0;
}

bool EditMask::isOptional(int pos) const {
    if (!isInput(pos)) return false;
    const char k = m_cells.at(pos).kind;
    return k == '9' || k == '#' || k == 'l' || k == 'a' || k == 'c';
}

QChar EditMask::literal(int pos) const {
    return pos >= 0 && pos < m_cells.size() ? m_cells.at(pos).literal : QChar();
}

QChar EditMask::convert(int pos, QChar c) const {
    if (pos < 0 || pos >= m_cells.size()) return c;
    switch (m_cells.at(pos).caseMode) {
        case 1:
            return c.toUpper();
        case 2:
            return c.toLower();
        default:
            return c;
    }
}

bool EditMask::accepts(int pos, QChar c) const {
    if (!isInput(pos)) return false;
    // Tested in the case it will be stored in, as type() converts it the same way.
    c = convert(pos, c);
    // A space means not filled in, so only optional cells take it. It must be tested before the
    // kinds, since a required C would otherwise accept it as printable.
    if (c == u' ') return isOptional(pos);
    switch (m_cells.at(pos).kind) {
        case '0':
        case '9':
            return isAsciiDigit(c);
        case '#':
            return isAsciiDigit(c) || c == u'+' || c == u'-';
        case 'L':
        case 'l':
            return isAsciiLetter(c);
        case 'A':
        case 'a':
            return isAsciiLetter(c) || isAsciiDigit(c);
        case 'C':
        case 'c':
            return c.isPrint();
        default:
            return false;
    }
}

int EditMask::nextInput(int pos) const {
    // Includes pos itself, while prevInput starts one before it, as a caret stands in front of its
    // cell. In 99/99 nextInput(2) is 3 and prevInput(3) is 1. Both give -1 when there is none.
    for (int i = qMax(pos, 0); i < m_cells.size(); ++i)
        if (m_cells.at(i).kind) return i;
    return -1;
}

int EditMask::prevInput(int pos) const {
    for (int i = qMin(pos, int(m_cells.size())) - 1; i >= 0; --i)
        if (m_cells.at(i).kind) return i;
    return -1;
}

MaskedText::MaskedText(const EditMask& mask) : m_mask(mask) {
    clear();
}

void MaskedText::clear() {
    // In place: a record shown is a clear and a set, and the cells keep their length.
    m_cells.resize(m_mask.length());
    for (int i = 0; i < m_mask.length(); ++i)
        m_cells[i] = m_mask.isInput(i) ? QChar(u' ') : m_mask.literal(i);
}

QString MaskedText::display() const {
    // Works on a copy; the cells keep their spaces, which text() and isEmpty() look for.
    QString s = m_cells;
    for (int i = 0; i < s.size(); ++i)
        if (m_mask.isInput(i) && s[i] == u' ') s[i] = m_mask.blank();
    return s;
}

QString MaskedText::text() const {
    QString s;
    s.reserve(m_cells.size());
    for (int i = 0; i < m_cells.size(); ++i)
        if (m_mask.keepLiterals() || m_mask.isInput(i)) s += m_cells[i];
    // Only one side is trimmed. In 99/99 with "12" filled in, the result is "12/" with literals
    // and "12" without; in a mask with ! the cells "  5" give "5".
    if (m_mask.trimLeading()) {
        qsizetype n = 0;
        while (n < s.size() && s[n] == u' ') ++n;
        return s.mid(n);
    }
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    return s.left(n);
}

bool MaskedText::isEmpty() const {
    for (int i = 0; i < m_cells.size(); ++i)
        if (m_mask.isInput(i) && m_cells[i] != u' ') return false;
    return true;
}

void MaskedText::setText(QStringView text) {
    clear();
    if (m_mask.keepLiterals()) {
        // Here the text lines up with the mask cell by cell; what it holds at a literal's place is
        // passed over, and missing characters stay blank.
        for (int i = 0; i < m_cells.size() && i < text.size(); ++i)
            if (m_mask.isInput(i)) m_cells[i] = text[i];
        return;
    }
    const int n = m_mask.inputCount();
    QString t = text.left(n).toString();
    // Filled to exactly one character per input cell, which the loop below relies on. For 99/99
    // the text "12" becomes "12/  ", or "  /12" when the mask has !.
    if (t.size() < n) {
        const QString pad(n - t.size(), u' ');
        t = m_mask.trimLeading() ? pad + t : t + pad;
    }
    int k = 0;
    for (int i = 0; i < m_cells.size(); ++i)
        if (m_mask.isInput(i)) m_cells[i] = t[k++];
}

int MaskedText::type(int pos, QChar c) {
    // Typing a literal while the caret is on it changes nothing and moves to the next input cell,
    // or to the end if there is none.
    if (pos >= 0 && pos < m_cells.size() && !m_mask.isInput(pos) && c == m_mask.literal(pos)) {
        const int next = m_mask.nextInput(pos + 1);
        return next < 0 ? int(m_cells.size()) : next;
    }
    const int p = m_mask.nextInput(pos);
    // The caret has already stepped past a literal: typing that literal is taken as done.
    if (p > 0 && !m_mask.isInput(p - 1) && c == m_mask.literal(p - 1) && !m_mask.accepts(p, c))
        return pos;
    // -1 means refused, with the text unchanged.
    if (p < 0 || !m_mask.accepts(p, c)) return -1;
    m_cells[p] = m_mask.convert(p, c);
    // Skips literals: in 99/99 a digit typed at 1 returns 3. A slash typed then is taken as done
    // and leaves the caret at 3.
    const int next = m_mask.nextInput(p + 1);
    return next < 0 ? int(m_cells.size()) : next;
}

int MaskedText::backspace(int pos) {
    const int p = m_mask.prevInput(pos);
    if (p < 0) return pos;
    // Blanks the cell without pulling later characters back. In 99/99 a backspace at 3 passes the
    // slash, clears cell 1 and returns 1.
    m_cells[p] = u' ';
    return p;
}

void MaskedText::erase(int from, int to) {
    // to is not included, and both ends are held within the cells. Literals in the range stay.
    for (int i = qMax(from, 0); i < to && i < m_cells.size(); ++i)
        if (m_mask.isInput(i)) m_cells[i] = u' ';
}
