/*
 * Gives the window's views their text sizes, dimmed palettes, popovers, drop targets and a
 * validator for typed names. Fonts and tones are derived from what the application and the widget
 * already have, so they follow the desktop's theme. A popover is filled through its layout before
 * showBelowAnchor measures and places it, and deletes itself once it is hidden. Drops and refused
 * names are reported through functions handed to the constructors.
 */
#include "ui/widgets.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

namespace quorvel::ui {

void applyTextStyle(QWidget* widget, TextStyle style, bool semibold) {
    QFont font = QApplication::font();
    // A font that is sized in pixels reports a point size of -1, and 10 points stand in for it.
    // With a base of 10, title2 comes out at 16 points and tiny at 7.2.
    const double base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    double scale = 1.0;
    switch (style) {
        case TextStyle::title2: scale = 1.6; break;
        case TextStyle::title3: scale = 1.3; break;
        case TextStyle::headline:
            scale = 1.05;
            semibold = true;
            break;
        case TextStyle::body: scale = 1.0; break;
        case TextStyle::callout: scale = 0.95; break;
        case TextStyle::caption: scale = 0.88; break;
        case TextStyle::caption2: scale = 0.8; break;
        case TextStyle::tiny: scale = 0.72; break;
    }
    font.setPointSizeF(base * scale);
    if (semibold) font.setWeight(QFont::DemiBold);
    widget->setFont(font);
}

// Blends the text colour towards the window's background, so dimming works in dark palettes as in
// light ones. Black on white becomes grey 81 for secondary (255 * 0.32, cut to a whole number) and
// 127 for tertiary. The colours are read from the widget itself, so a second call dims the result
// of the first.
void applyTone(QWidget* widget, Tone tone) {
    if (tone == Tone::primary) return;
    QPalette palette = widget->palette();
    const QColor text = palette.color(QPalette::WindowText);
    const QColor background = palette.color(QPalette::Window);
    const double weight = tone == Tone::secondary ? 0.68 : 0.5;
    const auto mix = [&](int a, int b) { return static_cast<int>(a * weight + b * (1 - weight)); };
    const QColor dimmed(mix(text.red(), background.red()), mix(text.green(), background.green()),
                        mix(text.blue(), background.blue()));
    palette.setColor(QPalette::WindowText, dimmed);
    palette.setColor(QPalette::Text, dimmed);
    palette.setColor(QPalette::ButtonText, dimmed);
    widget->setPalette(palette);
}

void applyColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

QColor green() { return {52, 168, 83}; }
QColor orange() { return {230, 135, 20}; }
QColor red() { return {220, 60, 50}; }

QLabel* plainLabel(const std::string& text, TextStyle style, Tone tone) {
    auto* label = new QLabel(qt(text));
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, style);
    applyTone(label, tone);
    return label;
}

QString plainToolTip(const std::string& text) {
    if (text.empty()) return {};
    // The qt tag makes Qt treat the tooltip as rich text whatever the text holds, so the text must
    // be escaped; pre-wrap then keeps its line breaks, which rich text would fold into spaces.
    return "<qt style='white-space:pre-wrap'>" + qt(text).toHtmlEscaped() + "</qt>";
}

// Empties the layout from the front, going into nested layouts. Widgets go through deleteLater, so
// that a slot of one of them can rebuild the layout it sits in; they exist until control is back
// in the event loop.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        // For a nested layout the item is the layout itself, so this also frees `inner`, which
        // must not be deleted apart.
        delete item;
    }
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

Popover::Popover(QWidget* anchor) : QFrame(anchor, Qt::Popup), anchor_(anchor) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
}

PopoverList::PopoverList(QWidget* content) {
    setWidget(content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize PopoverList::sizeHint() const {
    // The entries wrap to the width that the popover gives the list, which is known before the list is laid out.
    int width = viewport()->width();
    // Within a popover's layout the width follows from the popover. A contents rectangle 340 wide
    // with margins of 10 leaves 320 for the entries.
    if (const QWidget* box = parentWidget(); box && box->layout()) {
        const QMargins margins = box->layout()->contentsMargins();
        width = box->contentsRect().width() - margins.left() - margins.right();
    }
    const QWidget* content = widget();
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    return {width, height + 2 * frameWidth()};
}

QSize PopoverList::minimumSizeHint() const {
    // A screen with little room still shows a few entries, and the scroll bar beside them.
    return {0, std::min(sizeHint().height(), 4 * fontMetrics().lineSpacing())};
}

// The popover's layout has to be filled before this call, as the height is taken from it. Places
// it under the anchor's left edge, or above the anchor if it does not fit below and there is more
// room above, and then pushes it into the screen.
void Popover::showBelowAnchor() {
    adjustSize();
    // Shown first, so that the frame that the window system puts around it is known where it is placed.
    show();
    QRect area(QPoint(), size());
    if (const QScreen* screen = anchor_->screen()) area = screen->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize framing(frame.left() + frame.right(), frame.top() + frame.bottom());
    // A window's size of its own is bounded to a part of the screen; a popover takes what its entries need, as far as
    // the screen has room, and its lists scroll for the rest.
    if (layout()) resize(width(), std::min(layout()->totalHeightForWidth(width()), area.height() - framing.height()));
    const QSize outer = size() + framing;
    const QPoint anchorTop = anchor_->mapToGlobal(QPoint());
    QPoint place = anchor_->mapToGlobal(QPoint(0, anchor_->height()));
    // QRect::bottom is the last row inside, hence the + 1. On a screen 1080 high, an anchor from
    // 980 to 1000 leaves 80 below and 980 above, so a popover 300 high goes to 680.
    const int roomBelow = area.bottom() + 1 - place.y();
    if (outer.height() > roomBelow && anchorTop.y() - area.top() > roomBelow)
        place.setY(anchorTop.y() - outer.height());
    // std::clamp requires that the upper bound does not lie below the lower one. A popover larger
    // than the area would break that, so the bound is raised and the popover starts at the left or
    // top edge.
    place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    // setGeometry places the window without its frame, while `place` is the corner of the frame,
    // so the frame's left and top are added.
    setGeometry(QRect(place + QPoint(frame.left(), frame.top()), size()));
}

// Hiding alone would leave the object alive; closing is what sets off WA_DeleteOnClose.
void Popover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    close();
}

TitledPopover titledPopover(QWidget* anchor, const QString& name, int width, int margin, int spacing,
                            const QString& title) {
    auto* popover = new Popover(anchor);
    popover->setObjectName(name);
    popover->setFixedWidth(width);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    auto* heading = new QLabel(title);
    applyTextStyle(heading, TextStyle::headline);
    column->addWidget(heading);
    return {popover, column};
}

InfoRow::InfoRow(const QString& symbol, const QString& text, const QColor& tint,
                 std::function<void(QVBoxLayout*)> buildPopover)
    : buildPopover_(std::move(buildPopover)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(6);
    for (const auto& [part, style] : {std::pair{symbol, TextStyle::caption}, std::pair{text, TextStyle::caption}}) {
        auto* label = new QLabel(part);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(part == text);
        applyTextStyle(label, style);
        applyColour(label, tint);
        row->addWidget(label, part == text ? 1 : 0);
    }
    auto* info = plainLabel("ℹ", TextStyle::caption2, Tone::tertiary);
    row->addWidget(info);
    setAccessibleName(text);
}

void InfoRow::mousePressEvent(QMouseEvent*) { open(); }

void InfoRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return open();
    QFrame::keyPressEvent(event);
}

// Belongs in a paintEvent, as a QPainter on a widget may only work there. The stroke is centred on
// its rectangle, so an inset below half the pen width would let the widget's edge cut the ring: a
// pen of 1.5 needs 0.75.
void paintFocusRing(QWidget& widget, double penWidth, double inset, double radius) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(widget.palette().color(QPalette::Highlight), penWidth));
    painter.drawRoundedRect(QRectF(widget.rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

void InfoRow::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // The row is a plain line of text, so it shows where the keyboard is itself.
    if (hasFocus()) paintFocusRing(*this, 1.5, 0.75, 3);
}

void InfoRow::open() {
    auto* popover = new Popover(this);
    popover->setObjectName("infoPopover");
    auto* content = new QVBoxLayout(popover);
    content->setContentsMargins(10, 10, 10, 10);
    content->setSpacing(6);
    popover->setFixedWidth(340);
    buildPopover_(content);
    popover->showBelowAnchor();
}

// Walks the layouts depth first, a widget before what its own layout holds. A null layout yields
// nothing, and spacers are passed over.
std::vector<QWidget*> tabStopsOf(QLayout* layout) {
    std::vector<QWidget*> stops;
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QLayout* inner = item->layout()) {
            const auto more = tabStopsOf(inner);
            stops.insert(stops.end(), more.begin(), more.end());
        } else if (QWidget* widget = item->widget()) {
            // Focus policies are bit sets: StrongFocus contains TabFocus, ClickFocus does not.
            if (widget->focusPolicy() & Qt::TabFocus) stops.push_back(widget);
            const auto more = tabStopsOf(widget->layout());
            stops.insert(stops.end(), more.begin(), more.end());
        }
    }
    return stops;
}

DropGroupBox::DropGroupBox(const QString& title, std::function<bool(const QList<QUrl>&)> onDrop)
    : QGroupBox(title), onDrop_(std::move(onDrop)) {
    setAcceptDrops(true);
}

// Qt sends a dropEvent only after the drag was accepted; one that carries no URLs is not.
void DropGroupBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// The callback says whether it took the files; if not, the drop is not accepted.
void DropGroupBox::dropEvent(QDropEvent* event) {
    if (onDrop_(event->mimeData()->urls())) event->acceptProposedAction();
}

DropZone::DropZone() {
    setMinimumHeight(240);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch();
    auto* tray = plainLabel("⤓", TextStyle::title2, Tone::secondary);
    QFont big = tray->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    tray->setFont(big);
    for (QLabel* label : {tray, plainLabel("Drop PTX or RPP file here", TextStyle::title3, Tone::secondary),
                          plainLabel("or use the Browse button below", TextStyle::caption, Tone::tertiary)}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    column->addStretch();
}

void DropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(0.3);
    QPen pen(colour, 1.5, Qt::CustomDashLine);
    // Dashes are measured in pen widths, so 4 means 6 pixels with a pen of 1.5.
    pen.setDashPattern({4, 4});
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

void ConvertButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (hasFocus()) paintFocusRing(*this, 2, 1.5, 4);
}

ScrollingMessage::ScrollingMessage(QLabel* message) : message_(message) {
    message->setWordWrap(true);
    setWidget(message);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize ScrollingMessage::sizeHint() const { return minimumSizeHint(); }

QSize ScrollingMessage::minimumSizeHint() const {
    const int width = std::max(message_->minimumWidth(), 340);
    const int room = screen() ? screen()->availableGeometry().height() / 2 : 350;
    // The scroll bar's width is added even when no bar is needed, so that its appearing does not
    // take width from the text. With 1080 rows available, the message gets its full height up to
    // 540.
    return {width + verticalScrollBar()->sizeHint().width(), std::min(message_->heightForWidth(width), room)};
}

// The field becomes the parent and deletes the validator. isStrict_ asks the member problemOf_, as
// the parameter has been moved from by then; problemOf_ must therefore stay declared before
// isStrict_.
NameValidator::NameValidator(QLineEdit* field, ProblemOf problemOf, std::function<void(const std::string&)> refused)
    : QValidator(field),
      problemOf_(std::move(problemOf)),
      refused_(std::move(refused)),
      isStrict_(!problemOf_(field->text().toStdString())) {}

// Invalid makes the line edit keep its former text, Intermediate lets the input stand without
// accepting it. Once a name was good, "a/b" is refused and reported, while ".." merely waits for
// more. Starting from a stored "a/b", slashes are tolerated until the first good name sets
// isStrict_ for good.
QValidator::State NameValidator::validate(QString& input, int&) const {
    const std::string name = input.toStdString();
    const auto problem = problemOf_(name);
    if (!problem) {
        isStrict_ = true;
        return Acceptable;
    }
    if (!isStrict_ || (name.find('/') == std::string::npos && name.find('\0') == std::string::npos))
        return Intermediate;
    refused_(*problem);
    return Invalid;
}

}  // namespace quorvel::ui
