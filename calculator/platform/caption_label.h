// A bold caption that stays bold at every scale.
#ifndef TESSEL_PLATFORM_CAPTION_LABEL_H
#define TESSEL_PLATFORM_CAPTION_LABEL_H

#include <QLabel>

namespace platform {

// A Song face often has no bold of its own. The toolkit's stand-in bold thickens each stroke by a
// pixel at ratio 1, but at a higher pixel ratio its glyphs are thickened by a sixty-fourth of the
// size only and read as regular. The text's outline carries the pixel's worth at any ratio, so
// above ratio 1 the caption is filled from its outline.
class CaptionLabel : public QLabel {
public:
    CaptionLabel(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform

#endif
