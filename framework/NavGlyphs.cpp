/*
 * Paints the navigator's icons on request instead of reading them from files. LoadNavGlyphResource
 * finds the name in a table, draw makes an image with a coloured half and a grey half, and
 * drawShape strokes the figure with whatever pen and brush the painter holds. Finished images stay
 * in a static cache, so a name is drawn once.
 */
#include "framework/NavGlyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

enum class Shape {
    Help,
    Add,
    Modify,
    Delete,
    Copy,
    OK,
    EnterQuery,
    ExecQuery,
    Prior,
    Next,
    First,
    Last,
    Cancel,
    Close
};

// The name must be in lower case, because the lookup lowers the requested name before comparing.
struct Entry {
    const char* name;
    Shape shape;
    QRgb color;
};

// Colours are 0xAARRGGBB and fully opaque. They are used for the normal half; the disabled half
// has its own fixed colours.
constexpr Entry kEntries[] = {
    {"bn_help", Shape::Help, 0xFF1E50B4},
    {"bn_add", Shape::Add, 0xFF1E8C32},
    {"bn_modify", Shape::Modify, 0xFFB47814},
    {"bn_delete", Shape::Delete, 0xFFC81E1E},
    {"bn_copyrecord", Shape::Copy, 0xFF2864A0},
    {"bn_ok", Shape::OK, 0xFF1E8C32},
    {"bn_enterquery", Shape::EnterQuery, 0xFF2864A0},
    {"bn_execquery", Shape::ExecQuery, 0xFF1E8C32},
    {"bn_prior", Shape::Prior, 0xFF1E50B4},
    {"bn_next", Shape::Next, 0xFF1E50B4},
    {"bn_first", Shape::First, 0xFF1E50B4},
    {"bn_last", Shape::Last, 0xFF1E50B4},
    {"bn_cancel", Shape::Cancel, 0xFFC81E1E},
    {"bn_close", Shape::Close, 0xFF643C1E},
};

// Works in a cell 16 pixels wide: x values are fixed, y values are offsets from the middle, so a
// taller cell moves the figure down without stretching it. With h = 16 the middle is 8, with h =
// 18 it is 9. Outline figures switch the brush off and do not restore it, so the caller must set
// the brush before each call.
void drawShape(QPainter& p, Shape shape, qreal h) {
    const qreal m = h / 2;  // vertical middle
    // A filled arrowhead with its upright side at x0 and its tip at x1. It points left when x1 is
    // smaller, as in triangle(11, 4), and right otherwise.
    auto triangle = [&](qreal x0, qreal x1) {
        p.drawPolygon(QPolygonF({QPointF(x0, m - 5), QPointF(x0, m + 5), QPointF(x1, m)}));
    };
    switch (shape) {
        case Shape::Help: {
            QPainterPath path;
            path.moveTo(5, m - 3);
            path.cubicTo(5, m - 8, 11, m - 8, 11, m - 4);
            path.cubicTo(11, m - 1, 8, m - 1, 8, m + 2);
            // Without this the open curve would be filled and lose its hook shape.
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            p.drawPoint(QPointF(8, m + 5));
            break;
        }
        case Shape::Add:
            p.drawLine(QPointF(8, m - 5), QPointF(8, m + 5));
            p.drawLine(QPointF(3, m), QPointF(13, m));
            break;
        case Shape::Modify:
            p.drawLine(QPointF(3, m + 5), QPointF(12, m - 4));
            p.drawLine(QPointF(3, m + 5), QPointF(6, m + 5));
            break;
        case Shape::Delete:
            p.drawLine(QPointF(4, m - 4), QPointF(12, m + 4));
            p.drawLine(QPointF(12, m - 4), QPointF(4, m + 4));
            break;
        case Shape::Copy:
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(2, m - 6, 8, 9));
            p.drawRect(QRectF(6, m - 3, 8, 9));
            break;
        case Shape::OK:
            p.drawPolyline(QPolygonF({QPointF(3, m), QPointF(7, m + 4), QPointF(13, m - 5)}));
            break;
        case Shape::EnterQuery:
        case Shape::ExecQuery:
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(2, m - 6, 8, 8));
            p.drawLine(QPointF(9, m + 1), QPointF(13, m + 5));
            // Both query figures share the lens and handle; running the query adds a small filled
            // arrowhead at the upper right.
            if (shape == Shape::ExecQuery) {
                // The brush was switched off for the lens, so it is set again from the pen to fill
                // the arrowhead.
                p.setBrush(p.pen().color());
                p.drawPolygon(
                    QPolygonF({QPointF(11, m - 7), QPointF(11, m - 1), QPointF(15, m - 4)}));
            }
            break;
        case Shape::Prior:
            triangle(11, 4);
            break;
        case Shape::Next:
            triangle(5, 12);
            break;
        case Shape::First:
            p.drawLine(QPointF(3, m - 5), QPointF(3, m + 5));
            triangle(12, 5);
            break;
        case Shape::Last:
            triangle(4, 11);
            p.drawLine(QPointF(13, m - 5), QPointF(13, m + 5));
            break;
        case Shape::Cancel:
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3, m - 5, 10, 10));
            p.drawLine(QPointF(5, m + 3), QPointF(11, m - 3));
            break;
        case Shape::Close:
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(3, m - 6, 7, 12));
            p.drawLine(QPointF(7, m), QPointF(14, m));
            p.drawLine(QPointF(11, m - 3), QPointF(14, m));
            p.drawLine(QPointF(11, m + 3), QPointF(14, m));
            break;
    }
}

QImage draw(const Entry& e) {
    const int h = e.shape == Shape::Help ? 18 : 16;
    QImage img(32, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int half = 0; half < 2; ++half) {
        // The right half is the disabled glyph: grey, with a light shadow as on the old bars.
        const QColor c = half == 0 ? QColor::fromRgba(e.color) : QColor(128, 128, 128);
        p.save();
        // The first pass paints at x = 0, the second at x = 16.
        p.translate(half * 16, 0);
        if (half == 1) {
            // The inner save keeps the one-pixel shift and the white colours to the shadow. The
            // shadow is painted first so that the grey figure lies on top of it.
            p.save();
            p.translate(1, 1);
            p.setPen(QPen(QColor(255, 255, 255), 2));
            p.setBrush(QColor(255, 255, 255));
            drawShape(p, e.shape, h);
            p.restore();
        }
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Set for each pass, as drawShape may have left the brush off.
        p.setBrush(c);
        drawShape(p, e.shape, h);
        p.restore();
    }
    return img;
}

}  // namespace

QImage LoadNavGlyphResource(const QString& name) {
    // Keyed by the lower-case name, so "BN_Help" and "bn_help" share one entry. QImage shares its
    // pixels, which makes returning a copy cheap.
    static QHash<QString, QImage> cache;
    const QString key = name.toLower();
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    for (const Entry& e : kEntries) {
        if (key == QLatin1String(e.name)) {
            const QImage img = draw(e);
            cache.insert(key, img);
            return img;
        }
    }
    // An unknown name gives a null image and is not cached; callers test for it with isNull.
    return {};
}
