#include "caption_label.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace platform {

namespace {

bool FaceHasBold(const QFont& font) {
    const QString family = QFontInfo(font).family();
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(), [&family](const QString& style) {
        return QFontDatabase::weight(family, style) >= QFont::DemiBold;
    });
}

}  // namespace

CaptionLabel::CaptionLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {}

void CaptionLabel::paintEvent(QPaintEvent* event) {
    // At ratio 1 the glyphs' own thickening is right, and hinted sharper than an outline.
    if (!font().bold() || devicePixelRatioF() <= 1.0 || FaceHasBold(font())) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const QRectF area = contentsRect();
    // Where QLabel puts a single line: at the left, centred by the line height.
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    QPainterPath path;
    path.addText(QPointF(area.left(), baseline), font(), text());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                     foregroundRole()));
    painter.drawPath(path);
}

}  // namespace platform
