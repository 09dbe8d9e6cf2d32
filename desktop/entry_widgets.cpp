#include "desktop/entry_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleOption>
#include <QVariant>
#include <QWidget>

#include "core/job/field_limits.h"
#include "desktop/qt_look.h"

namespace korvash {
namespace {

// Draws a check box with its caption on the left and the box at the right
// end of the control, the whole control taking the click. (A right-to-left
// layout would also reorder the caption's punctuation: "Reversing?" would read
// "?Reversing".) Qt's own drawing asks the base style for the positions, so the
// drawing is done here from the moved positions.
class CaptionLeftStyle : public QProxyStyle {
 public:
  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    const QRect indicator = QProxyStyle::subElementRect(SE_CheckBoxIndicator, option, widget);
    const int shift = indicator.width() + pixelMetric(PM_CheckBoxLabelSpacing, option, widget);
    switch (element) {
      case SE_CheckBoxIndicator:
        rect.moveRight(option->rect.right());
        break;
      case SE_CheckBoxContents:
        rect.setLeft(option->rect.left());
        rect.setRight(option->rect.right() - shift);
        break;
      case SE_CheckBoxFocusRect:
        rect.translate(-shift, 0);
        break;
      case SE_CheckBoxClickRect:
        rect = option->rect;
        break;
      default:
        break;
    }
    return rect;
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_CheckBox || !button) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    QStyleOptionButton part = *button;
    part.rect = subElementRect(SE_CheckBoxIndicator, button, widget);
    drawPrimitive(PE_IndicatorCheckBox, &part, painter, widget);
    part.rect = subElementRect(SE_CheckBoxContents, button, widget);
    drawControl(CE_CheckBoxLabel, &part, painter, widget);
    if (button->state & State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(*button);
      focus.rect = subElementRect(SE_CheckBoxFocusRect, button, widget);
      drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
  }
};

}  // namespace

void fillList(QComboBox* list, std::span<const std::string_view> entries) {
  list->clear();
  for (const std::string_view entry : entries) list->addItem(toQt(entry));
  list->setCurrentIndex(-1);
}

bool selectEntry(QComboBox* list, const std::string& text) {
  const int index = list->findText(toQt(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  list->setCurrentIndex(index);
  return index >= 0;
}

void makePlainEditable(QComboBox* box) {
  box->setCompleter(nullptr);
  box->setInsertPolicy(QComboBox::NoInsert);
}

std::string boxText(const QWidget* box) {
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->text().toStdString();
  if (const auto* combo = qobject_cast<const QComboBox*>(box)) return combo->currentText().toStdString();
  return {};
}

void setBoxText(QWidget* box, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(box)) line->setText(text);
  if (auto* combo = qobject_cast<QComboBox*>(box)) combo->setEditText(text);
}

void setFieldOpen(QWidget* field, bool open) {
  field->setEnabled(open);
  const QColor colour = open ? QApplication::palette().color(QPalette::Active, QPalette::Base) : look::kWindowGrey;
  QPalette palette = field->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, colour);
    // A list-only combo box draws its face with the button colour.
    palette.setColor(group, QPalette::Button, colour);
  }
  // Closed, the text is dark grey on the grey, not the faint default.
  for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
    palette.setColor(QPalette::Disabled, role, look::kGreyText);
  }
  field->setPalette(palette);
}

void showClosedFields(QWidget* window) {
  for (QWidget* field : window->findChildren<QWidget*>()) {
    if ((qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field)) && !field->isEnabled()) {
      setFieldOpen(field, false);
    }
  }
}

void limitTextLengths(QWidget* window) {
  for (QLineEdit* box : window->findChildren<QLineEdit*>()) box->setMaxLength(kLongestText);
}

void applyDesignedPointSizes(QWidget* window) {
  const auto apply = [](QWidget* widget) {
    const QVariant points = widget->property("pointSizeF");
    if (points.isValid()) look::setPointSize(widget, points.toDouble());
  };
  apply(window);
  for (QWidget* widget : window->findChildren<QWidget*>()) apply(widget);
}

void putCaptionLeft(QCheckBox* box) {
  // One style for every such box, alive as long as the application.
  static QProxyStyle* const style = [] {
    auto* made = new CaptionLeftStyle;
    made->setParent(qApp);
    return made;
  }();
  box->setStyle(style);
}

}  // namespace korvash
