// SPDX-License-Identifier: GPL-3.0-or-later
#include "limits/value_box_marks.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include "panel/parameter_panel.h"

namespace kestrova {

// A frame laid over a value box: it takes no mouse events, so the box keeps its tooltip
// and its clicks, and follows the box's size.
class ValueBoxFrame : public QWidget {
 public:
  explicit ValueBoxFrame(QLineEdit* box) : QWidget(box) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    box->installEventFilter(this);
    setGeometry(box->rect());
    hide();
  }

  void SetState(LimitState state) {
    if (state == state_) return;
    state_ = state;
    setVisible(state != LimitState::kNoLimit);
    update();
  }
  LimitState State() const { return state_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) {
      setGeometry(static_cast<QWidget*>(parent())->rect());
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    if (state_ == LimitState::kNoLimit) return;
    QPainter painter(this);
    int width = 1;
    Qt::PenStyle style = Qt::SolidLine;
    switch (state_) {
      case LimitState::kYellow:
        width = 2;
        style = Qt::DashLine;
        break;
      case LimitState::kRed:
        width = 3;
        break;
      case LimitState::kStale:
        width = 2;
        style = Qt::DotLine;
        break;
      default:
        break;
    }
    QPen pen(LimitStateColour(state_), width, style, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = width / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
  }

 private:
  LimitState state_ = LimitState::kNoLimit;
};

namespace {
const LimitMark kNone;
}  // namespace

ValueBoxMarks::ValueBoxMarks(ParameterPanel& panel, QObject* parent)
    : QObject(parent), panel_(panel) {}

void ValueBoxMarks::Show(const LimitMarks& marks) {
  for (int i = 0; i < kParameterCount; ++i) {
    QLineEdit* box = panel_.ValueBox(i);
    // A box that shows nothing has nothing to mark.
    const LimitMark& mark = box->text().isEmpty() ? kNone : marks[static_cast<std::size_t>(i)];
    ValueBoxFrame*& frame = frames_[static_cast<std::size_t>(i)];
    if (!frame && mark.state != LimitState::kNoLimit) frame = new ValueBoxFrame(box);
    if (frame) frame->SetState(mark.state);
    box->setToolTip(mark.tip.isEmpty() ? box->text() : box->text() + '\n' + mark.tip);
  }
}

void ValueBoxMarks::Clear() {
  for (int i = 0; i < kParameterCount; ++i) {
    if (ValueBoxFrame* frame = frames_[static_cast<std::size_t>(i)]) {
      frame->SetState(LimitState::kNoLimit);
      panel_.ValueBox(i)->setToolTip(panel_.ValueBox(i)->text());
    }
  }
}

LimitState ValueBoxMarks::Shown(int index) const {
  const ValueBoxFrame* frame = frames_[static_cast<std::size_t>(index)];
  return frame ? frame->State() : LimitState::kNoLimit;
}

}  // namespace kestrova
