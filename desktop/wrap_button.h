#pragma once
// A command button whose caption wraps onto more lines when it is wider than
// the button, as the designs expect of their tall buttons ("Enter Gear Drive
// and Fan Data" on two lines). A caption that still does not fit is narrowed.
// The caption itself stays one text: text() is what the design says.

#include <QPushButton>

namespace korvash {

class WrapButton : public QPushButton {
  Q_OBJECT

 public:
  explicit WrapButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont fittedFont(const QRect& area, const QString& caption) const;
};

}  // namespace korvash
