#pragma once

#include <QColor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QUrl>
#include <QValidator>
#include <vector>

#include <functional>
#include <optional>
#include <string>

class QVBoxLayout;
class QLayout;
class QLineEdit;

// Small pieces that every view of the window shares: text styles that follow the palette, and popovers.

namespace quorvel::ui {

inline QString qt(const std::string& text) { return QString::fromStdString(text); }

/// Text sizes relative to the application's font, so that they scale with it.
enum class TextStyle { title2, title3, headline, body, callout, caption, caption2, tiny };
void applyTextStyle(QWidget* widget, TextStyle style, bool semibold = false);

/// Dimmer text that stays legible in light and dark palettes.
enum class Tone { primary, secondary, tertiary };
void applyTone(QWidget* widget, Tone tone);
void applyColour(QWidget* widget, const QColor& colour);

/// The fixed colours of states: they read on light and dark backgrounds alike.
QColor green();
QColor orange();
QColor red();

/// A label that shows its text as it is: file and track names never turn into markup.
QLabel* plainLabel(const std::string& text, TextStyle style = TextStyle::body, Tone tone = Tone::primary);

/// A tooltip that shows the text as it is, even when it looks like markup.
QString plainToolTip(const std::string& text);

/// Removes and deletes every item of a layout.
void clearLayout(QLayout* layout);

/// The widgets under `layout` that Tab stops at, in the order in which the layouts place them: top to bottom, and
/// left to right within a row.
std::vector<QWidget*> tabStopsOf(QLayout* layout);

/// A horizontal line.
QFrame* divider();

/// A list of entries in a popover: as tall as all its entries, as far as the screen has room, and scrolling beyond.
class PopoverList : public QScrollArea {
public:
    explicit PopoverList(QWidget* content);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

/// A window that closes when the user clicks elsewhere, shown under `anchor`, or above it when there is more room
/// there; never taller than the screen, whose lists scroll instead.
class Popover : public QFrame {
public:
    explicit Popover(QWidget* anchor);
    void showBelowAnchor();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* anchor_;
};

/// A popover of settings, with the column that holds them, which starts with the popover's title.
struct TitledPopover {
    Popover* popover;
    QVBoxLayout* column;
};
/// A popover under `anchor`, named so for the tests and `width` wide, whose column keeps `margin` around it and
/// `spacing` between its rows, and starts with `title` in the headline style.
TitledPopover titledPopover(QWidget* anchor, const QString& name, int width, int margin, int spacing,
                            const QString& title);

/// A flat button that opens a popover built afresh on each click.
class InfoRow : public QFrame {
public:
    InfoRow(const QString& symbol, const QString& text, const QColor& tint,
            std::function<void(QVBoxLayout* content)> buildPopover);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void open();
    std::function<void(QVBoxLayout*)> buildPopover_;
};

/// Draws a ring of the highlight colour inside `widget`, for a widget whose own look does not show the keyboard.
void paintFocusRing(QWidget& widget, double penWidth, double inset, double radius);

/// The "Input" group, the only drop target of the window.
class DropGroupBox : public QGroupBox {
public:
    DropGroupBox(const QString& title, std::function<bool(const QList<QUrl>&)> onDrop);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::function<bool(const QList<QUrl>&)> onDrop_;
};

/// The dashed box that invites a drop.
class DropZone : public QWidget {
public:
    DropZone();

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The Convert button. As the default button it is drawn highlighted with or without the keyboard, so it draws a ring
/// of its own when it has it.
class ConvertButton : public QPushButton {
protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The message of an alert, which scrolls beyond half the screen, so that the alert fits on it with its details shown.
class ScrollingMessage : public QScrollArea {
public:
    explicit ScrollingMessage(QLabel* message);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel* message_;
};

/// Takes no "/" at all, so that neither a key nor a paste can make a name a path. "." and ".." may stand while a
/// longer name is typed, but are never taken. A stored name that is a path, from a settings file edited by hand, may be
/// edited until it is one name.
class NameValidator : public QValidator {
public:
    using ProblemOf = std::function<std::optional<std::string>(const std::string&)>;

    NameValidator(QLineEdit* field, ProblemOf problemOf, std::function<void(const std::string&)> refused);
    State validate(QString& input, int& position) const override;

private:
    ProblemOf problemOf_;
    std::function<void(const std::string&)> refused_;
    mutable bool isStrict_;
};

}  // namespace quorvel::ui
